// Many files at once: the file list from a file or standard input (--files-from), and the
// run over them in worker processes (--jobs), printed in input order.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "front_end.hpp"

namespace nucleolus {

// Appends the file names of `from` ("-": standard input), one a line, to files; an empty
// line names no file. Returns false, with the message on err, when it cannot be read.
bool ReadFileList(const std::string& from, std::vector<std::string>& files, std::ostream& err);

// The cores this process may run on.
int UsableCores();

// Runs every file in options.Jobs worker processes forked from this one (which must not
// have started OpenMP's threads), each with its share of the cores as its OpenMP team
// unless OMP_NUM_THREADS says otherwise. The output of each file is printed whole, in
// input order; a file whose worker died is reported failed and the others go on. Returns
// the exit status as RunFiles does. progress: the batch's progress line on err.
int RunFilesInProcesses(const ProgramOptions& options, std::ostream& out, std::ostream& err,
                        bool progress);

}  // namespace nucleolus
