#pragma once
#include <istream>
#include <ostream>
namespace dunmerel {
// The whole program: dialogue, game, solver, report, Enter prompt. Returns the exit status.
int RunProgram(std::istream& in, std::ostream& out);
}
