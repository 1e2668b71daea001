// Running a built program as a user would: answers on standard input, whole output back.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  std::string output;  // standard output (standard error is not captured)
  int exitStatus = -1;
};

// Runs `binary` with `input` on its standard input. A run that takes longer than
// timeoutSeconds is killed and reported with exit status 124.
ProgramRun RunProgram(const std::string& binary, const std::string& input, int timeoutSeconds = 120);
// The same with command-line arguments.
ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& input, int timeoutSeconds = 120);

// A command line run under /bin/sh: its standard output, standard error and exit status
// (-1 when it did not exit normally).
struct ShellRun {
  std::string Out, Err;
  int Status = -1;
};
ShellRun RunShell(const std::string& command);

// `text` quoted for /bin/sh.
std::string ShellQuote(const std::string& text);

// Replaces the clock-dependent values of the run report (start and stop date/time,
// time spent) by fixed placeholders, so whole outputs can be compared.
std::string MaskClockLines(const std::string& output);

// The printed payoffs, "Nuk[i]=..." (karvos), "Nu[i] = ..." (dunmerel) or the veto
// form "Nu[i]= ...", as printed decimal strings in player order.
std::vector<std::string> PrintedNucleolus(const std::string& output);

// `text` with every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// Whole file as a string; throws std::runtime_error when it cannot be read.
std::string ReadTextFile(const std::string& path);

// Writes `text` to a fresh file in the test's temporary directory and returns its path.
std::string WriteTempFile(const std::string& name, const std::string& text);

}  // namespace testsupport
