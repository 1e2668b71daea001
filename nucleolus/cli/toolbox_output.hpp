// The toolbox on the command line: --properties, --concept core-vertices and --plot,
// each in place of a solve's output.
#pragma once

#include <ostream>
#include <string>

#include "front_end.hpp"

namespace nucleolus {

// Whether the options ask for the toolbox rather than a solve.
bool WantsToolbox(const ProgramOptions& options);

// Prints the properties or the core's vertices of the game (text or a JSON line), or
// writes its picture; returns the exit status. Throws api::Error as a solve does.
int RunToolbox(const ProgramOptions& options, const api::Game& game, const std::string& file,
               std::ostream& out, std::ostream& err);

}  // namespace nucleolus
