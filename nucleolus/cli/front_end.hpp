// The command line of the nucleolus program: options, the run over the files, and the
// text and JSON output. main() only hands over argv and the console streams.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "concepts/concept.hpp"
#include "concepts/power_values.hpp"
#include "game/game.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {

// Exit statuses; with several files the largest of them.
inline constexpr int kExitSolved = 0;        // every game solved and certified (or not checked)
inline constexpr int kExitBadFile = 1;       // a file it cannot use
inline constexpr int kExitUsage = 2;         // a usage error
inline constexpr int kExitNotCertified = 3;  // an answer failed the certification
inline constexpr int kExitLpFailed = 4;      // the LP library failed
inline constexpr int kExitOutOfMemory = 5;   // out of memory (or a thread could not start)
inline constexpr int kExitWriteFailed = 6;   // the output could not be written

struct ProgramOptions {
  std::vector<std::string> Files;  // "-" is standard input
  ReadOptions Read;
  bool Json = false;
  bool Exact = false;   // fractions in the text output
  bool Certify = true;
  LpLibrary Library = LpLibrary::Clp;
  bool WarmStart = true;         // measurements only
  int OracleBatch = 0;           // measurements only; 0: the solver's choice
  Concept Computed = Concept::Nucleolus;
  bool ConceptGiven = false;     // --concept named it: the output names it too
};

// Parses argv. Returns -1 to go on, otherwise the exit status (0 after --help or
// --version, kExitUsage after a usage error, with its message on err).
int ParseCommandLine(int argc, const char* const* argv, ProgramOptions& options,
                     std::ostream& out, std::ostream& err);

// What one game's run produced, ready to print.
struct GameReport {
  const Game* Solved = nullptr;
  Result Solution;
  double Seconds = 0;
  bool Checked = false;  // the certification ran
  Certificate Check;
  double CertifySeconds = 0;
  Concept Computed = Concept::Nucleolus;
  bool NameConcept = false;  // the first text line names the concept
  PowerValues Power;         // Shapley, Banzhaf: no LP, no certification (exact by construction)
};

void WriteText(std::ostream& out, const GameReport& report, bool exact);
std::string JsonLine(const GameReport& report, const std::string& file);

// Reads, solves, certifies and prints every file; returns the exit status. progress:
// write a progress line on err while a game takes more than a second.
int RunFiles(const ProgramOptions& options, std::ostream& out, std::ostream& err, bool progress);

// A thread of the OpenMP runtime could not start (error: its errno): reports it for the
// file being run, with its JSON lines, and ends the process with kExitOutOfMemory.
[[noreturn]] void ThreadStartFailed(int error);

// The whole program.
int RunProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace nucleolus
