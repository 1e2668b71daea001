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

// Exit status of a run whose standard output could not be written.
inline constexpr int kOutputFailureStatus = 5;

// Runs a program body and turns the game-file exceptions into the promised output:
// a read failure prints its report and yields 1, a game outside the limits prints
// its message and yields 2. When `out` has failed by the end (a full disk, a closed
// stream), a message goes to `err` (standard error in the first form) and the result
// is kOutputFailureStatus.
int RunGuarded(std::ostream& out, const std::function<int()>& body);
int RunGuarded(std::ostream& out, std::ostream& err, const std::function<int()>& body);

}  // namespace common
