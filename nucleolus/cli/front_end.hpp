// The command line of the nucleolus program over the library's public API: options, the
// run over the files, and the text and JSON output. main() only hands over argv and the
// console streams.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "nucleolus/nucleolus.hpp"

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
  api::FileOptions Read;
  bool Json = false;
  bool Exact = false;   // fractions in the text output
  bool Certify = true;
  api::Tuning Measurement;
  api::Concept Computed = api::Concept::Nucleolus;
  bool ConceptGiven = false;     // --concept named it: the output names it too
  // The toolbox, in place of a solve: --properties, --concept core-vertices, --plot FILE
  // of --plot-size pixels.
  bool Properties = false;
  bool CoreVertices = false;
  std::string Plot;
  int PlotWidth = 640, PlotHeight = 640;
  std::vector<std::vector<int>> Partition;  // --partition (owen)
  std::vector<std::pair<int, int>> Edges;   // --edges (myerson)
  std::vector<std::string> Point;           // --point ((pre)kernel check)
  int Jobs = 1;                  // worker processes (--jobs)
  std::string FilesFrom;         // a file list, one name a line ("-": standard input)
  bool Quiet = false;            // no progress line
};

// Parses argv. Returns -1 to go on, otherwise the exit status (0 after --help or
// --version, kExitUsage after a usage error, with its message on err).
int ParseCommandLine(int argc, const char* const* argv, ProgramOptions& options,
                     std::ostream& out, std::ostream& err);

// What one game's run produced, ready to print.
struct GameReport {
  const api::Game* Solved = nullptr;
  api::Solution Answer;
  bool NameConcept = false;  // the first text line names the concept
};

void WriteText(std::ostream& out, const GameReport& report, bool exact);
std::string JsonLine(const GameReport& report, const std::string& file);

// One file from reading to its printed answer; returns its exit status. progress: a
// progress line on err while it takes more than a second.
int RunFile(const ProgramOptions& options, const std::string& file, std::ostream& out,
            std::ostream& err, bool progress);
// The JSON line of a file that failed, and the message of an output that cannot be written.
std::string JsonErrorLine(const std::string& file, const std::string& message, int status);
std::string WriteFailure(int error);

// Reads, solves, certifies and prints every file; returns the exit status. progress:
// write a progress line on err while a game takes more than a second.
int RunFiles(const ProgramOptions& options, std::ostream& out, std::ostream& err, bool progress);

// A thread of the OpenMP runtime could not start (error: its errno): reports it for the
// file being run, with its JSON lines, and ends the process with kExitOutOfMemory. The
// process, not the library, owns this: the failing thread is inside the solve, which
// cannot unwind, so only the program that knows its files and streams can answer.
[[noreturn]] void ThreadStartFailed(int error);

// The whole program.
int RunProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace nucleolus
