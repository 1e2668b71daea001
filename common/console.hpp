// Console pieces shared by both programs.
#pragma once

#include <functional>
#include <istream>
#include <ostream>

namespace common {

enum class Dialect { Karvos, Dunmerel };

inline constexpr const char* kEnterPrompt =
    "UM DAS PROGRAMM ZU BEENDEN, DRUECKEN SIE DIE ENTER-TASTE ";

// Writes the Enter prompt, flushes, reads one line and ignores it.
void WaitForEnter(std::istream& in, std::ostream& out);

// Runs a program body and turns the game-file exceptions into the promised output:
// a read failure prints its report and yields 1, a game outside the limits prints
// its message and yields 2.
int RunGuarded(std::ostream& out, const std::function<int()>& body);

}  // namespace common
