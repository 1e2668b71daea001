#include "cli/front_end.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "concepts/concept_output.hpp"
#include "concepts/concept_run.hpp"
#include "game/rounding.hpp"
#include "game_file.hpp"

namespace nucleolus {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kVersion = "nucleolus 1.0";
constexpr double kProgressDelaySeconds = 1.0;
constexpr double kProgressIntervalSeconds = 0.2;

std::string Significant(double value) { return DecimalText(value, 10); }

// A certified answer is printed from its fractions, so the doubles shown are theirs.
bool PrintsCertified(const GameReport& report) {
  return report.Checked && report.Check.Certified &&
         report.Check.Payoffs.size() == report.Solution.Payoffs.size();
}

std::vector<double> Nearest(const std::vector<mpq_class>& exact) {
  std::vector<double> out;
  out.reserve(exact.size());
  for (const mpq_class& q : exact) out.push_back(NearestDouble(q));
  return out;
}

nlohmann::ordered_json Fractions(const std::vector<mpq_class>& exact) {
  nlohmann::ordered_json fractions = nlohmann::ordered_json::array();
  for (const mpq_class& x : exact) {
    if (x.get_den() == 1 && x.get_num().fits_slong_p()) {
      fractions.push_back(x.get_num().get_si());
    } else {
      fractions.push_back(x.get_str());
    }
  }
  return fractions;
}

LeastCoreValue LeastCoreOf(const GameReport& report) {
  return LeastCoreFrom(report.Solution, report.Checked ? &report.Check : nullptr);
}

std::string Dump(const nlohmann::ordered_json& j) {
  // A path is any bytes: those that are no UTF-8 are replaced rather than refused.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonErrorLine(const std::string& file, const std::string& message, int status) {
  nlohmann::ordered_json j;
  j["file"] = file;
  j["error"] = message;
  j["status"] = status;
  return Dump(j);
}

// The run in progress, for a failure that cannot unwind to RunFiles.
struct RunInProgress {
  const ProgramOptions* Options = nullptr;
  std::ostream* Out = nullptr;
  std::ostream* Err = nullptr;
  std::size_t File = 0;  // index of the file being run
  int Status = kExitSolved;
};
RunInProgress* running = nullptr;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* KindName(GameKind kind) { return kind == GameKind::Voting ? "voting" : "general"; }

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, ProgramOptions& options,
                     std::ostream& out, std::ostream& err) {
  CLI::App app{"The nucleolus of cooperative games with transferable utility, over the imputation "
               "set (x(N) = v(N), x_i >= v({i})).",
               "nucleolus"};
  app.footer(
      "Game files: --general: v(N), then the values of the 2^n - 2 proper coalitions in the\n"
      "lexicographic order of their member lists ({1}, {1,2}, {1,2,3}, ..., {n}); with\n"
      "--order binary: v({1}), v({2}), v({1,2}), v({3}), ..., v(N); with --order size: by\n"
      "size, then by member list: v({1}), ..., v({n}), v({1,2}), v({1,3}), ..., v(N).\n"
      "--voting: the quota, then one weight per player; a coalition wins (value 1) when its\n"
      "weight reaches the quota. Numbers are integers, decimals (1.5, 2e-3) or fractions (8/3).\n"
      "JSON (--format json or a .json name): {\"players\": 3, \"values\": {\"1,2\": 60, ...,\n"
      "\"1,2,3\": 100}} (coalitions not named have value 0) or {\"quota\": 51, \"weights\":\n"
      "[...]}, or such rules combined, nested: {\"all\": [rule, ...]}, {\"any\": [rule, ...]};\n"
      "numbers as JSON numbers or strings (\"8/3\"), read exactly. NumPy (--format npy\n"
      "or a .npy name): a 1-D '<f8' or '<i8' array of the 2^n - 1 values, in bit order unless\n"
      "--order says otherwise. Limits: 28 players in a general game, 10000 in a voting game,\n"
      "4096 characters in a number; a file past them is refused as soon as that shows.\n"
      "\n"
      "Concepts (--concept): the LP-based ones (nucleolus, prenucleolus, per-capita, least-core)\n"
      "are certified as the nucleolus is; per-capita reads voting games of up to 28 players\n"
      "(their table of values). shapley and banzhaf are exact by construction; a voting game\n"
      "needs integer weights (or decimals that scale to a weight table of at most 6 GiB),\n"
      "else at most 28 players.\n"
      "\n"
      "Exit status: 0 solved (and certified), 1 a file it cannot use, 2 usage error,\n"
      "3 an answer not certified, 4 LP failure, 5 out of memory, 6 the output could not be\n"
      "written; with several files the largest of theirs. With --json every file has its\n"
      "line; one that failed has {\"file\", \"error\", \"status\"}. A float answer that fails its\n"
      "certificate is solved again in exact arithmetic; status 3 remains for voting games of\n"
      "more than 30 players that need it, and for many players of 3 or more distinct weights.\n"
      "\n"
      "Example:\n"
      "  nucleolus --voting examples/karvos-4-3-2-2.txt\n"
      "  nucleolus --json --order binary game1.txt game2.txt\n");
  bool voting = false, general = false, noCertify = false;
  std::string order, format = "auto", library = "clp";
  CLI::Option* votingFlag = app.add_flag("--voting", voting, "voting games: quota and weights");
  CLI::Option* generalFlag =
      app.add_flag("--general", general, "general games: all coalition values (the default)");
  votingFlag->excludes(generalFlag);
  app.add_option("--order", order, "order of the coalition values of a general game")
      ->check(CLI::IsMember({"lex", "binary", "size"}))
      ->excludes(votingFlag);
  app.add_option("--format", format, "file format (default: by the extension, .json or .npy, else text)")
      ->check(CLI::IsMember({"auto", "text", "json", "npy"}));
  app.add_flag("--json", options.Json, "one JSON object per game and line");
  CLI::Option* exactFlag =
      app.add_flag("--exact", options.Exact, "print the payoffs and levels as exact fractions");
  app.add_flag("--no-certify", noCertify, "skip the exact certification")->excludes(exactFlag);
  CLI::Option* prenucleolusFlag = app.add_flag("--prenucleolus", options.Read.Prenucleolus,
                                               "the prenucleolus: no lower bounds x_i >= v({i})");
  std::string conceptName = "nucleolus";
  CLI::Option* conceptOption =
      app.add_option("--concept", conceptName,
                     "what to compute: nucleolus (the default), prenucleolus (as --prenucleolus), "
                     "per-capita (the per-capita nucleolus; voting games up to 28 players), "
                     "least-core (its value and the prenucleolus as its point), shapley, banzhaf "
                     "(exact values; voting games: the swings and the normalised Banzhaf index too)")
          ->check(CLI::IsMember(ConceptNames()));
  // For measurements, so not in --help.
  bool cold = false;
  const std::vector<std::string> libraries =
      kGlpkBuilt ? std::vector<std::string>{"clp", "glpk"} : std::vector<std::string>{"clp"};
  app.add_option("--lp", library, "LP library")->check(CLI::IsMember(libraries))->group("");
  app.add_flag("--cold-lp", cold, "every LP solve from a fresh basis")->group("");
  app.add_option("--batch", options.OracleBatch, "coalitions per oracle round")
      ->check(CLI::Range(0, 100000))
      ->group("");
  app.set_version_flag("--version", kVersion);
  app.add_option("FILE", options.Files, "game files; - reads standard input")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? kExitSolved : kExitUsage;
  }
  if (conceptOption->count() > 0) {
    options.Computed = *ConceptByName(conceptName);
    options.ConceptGiven = true;
    if (prenucleolusFlag->count() > 0 && options.Computed != Concept::Prenucleolus) {
      err << "--prenucleolus is the concept prenucleolus, not " << conceptName << "\n"
          << "Run with --help for more information.\n";
      return kExitUsage;
    }
  } else if (options.Read.Prenucleolus) {
    options.Computed = Concept::Prenucleolus;
  }
  // Only the concepts on the imputations refuse a game without imputations.
  options.Read.Prenucleolus = !NeedsImputations(options.Computed);
  options.Read.Kind = voting ? GameKind::Voting : GameKind::General;
  if (!order.empty()) {
    options.Read.Order = order == "binary" ? ValueOrder::Binary : order == "size" ? ValueOrder::Size : ValueOrder::Lex;
  }
  options.Read.Format = format == "text"   ? FileFormat::Text
                        : format == "json" ? FileFormat::Json
                        : format == "npy"  ? FileFormat::Npy
                                           : FileFormat::Auto;
  options.Certify = !noCertify;
  options.Library = library == "glpk" ? LpLibrary::Glpk : LpLibrary::Clp;
  options.WarmStart = !cold;
  return -1;
}

void WriteText(std::ostream& out, const GameReport& report, bool exact) {
  if (report.NameConcept) out << "concept: " << ConceptName(report.Computed) << '\n';
  if (IsPowerConcept(report.Computed)) {
    WritePowerText(out, report.Power, exact);
    return;
  }
  const Result& r = report.Solution;
  if (report.Computed == Concept::LeastCore)
    WriteLeastCoreText(out, LeastCoreOf(report), exact && report.Checked);
  const bool fractions = exact && report.Checked && !report.Check.Payoffs.empty();
  const bool certified = PrintsCertified(report);
  for (std::size_t i = 0; i < r.Payoffs.size(); ++i) {
    out << "x_" << i + 1 << " = ";
    if (fractions) out << report.Check.Payoffs[i].get_str();
    else if (certified) out << Significant(NearestDouble(report.Check.Payoffs[i]));
    else out << Significant(r.Payoffs[i]);
    out << '\n';
  }
  out << "levels:";
  if (fractions && !report.Check.Levels.empty()) {
    for (const mpq_class& t : report.Check.Levels) out << ' ' << t.get_str();
  } else if (certified) {
    for (const mpq_class& t : report.Check.Levels) out << ' ' << Significant(NearestDouble(t));
  } else {
    for (double t : r.Levels) out << ' ' << Significant(t);
  }
  out << '\n' << "LPs: " << r.LpCount << '\n';
  if (!report.Checked) {
    out << "not certified (--no-certify)\n";
  } else if (report.Check.Certified) {
    out << "certified\n";
  } else {
    out << "NOT certified: " << report.Check.Reason << '\n';
  }
}

std::string JsonLine(const GameReport& report, const std::string& file) {
  const Result& r = report.Solution;
  nlohmann::ordered_json j;
  j["file"] = file;
  j["kind"] = KindName(report.Solved->Kind);
  j["players"] = report.Solved->Players;
  j["concept"] = ConceptName(report.Computed);
  if (IsPowerConcept(report.Computed)) {
    AddPowerJson(j, report.Power);
    j["seconds"] = report.Seconds;
    return Dump(j);
  }
  if (report.Computed == Concept::LeastCore) AddLeastCoreJson(j, LeastCoreOf(report));
  const bool certified = PrintsCertified(report);
  j["nucleolus"] = certified ? Nearest(report.Check.Payoffs) : r.Payoffs;
  j["payoffs"] = j["nucleolus"];
  j["levels"] = certified ? Nearest(report.Check.Levels) : r.Levels;
  j["lps"] = r.LpCount;
  j["seconds"] = report.Seconds;
  j["rounds"] = r.Rounds;
  j["generated_rows"] = r.GeneratedRows;
  j["lp_seconds"] = r.LpSeconds;
  j["oracle_seconds"] = r.OracleSeconds;
  j["simplex_iterations"] = r.Iterations;
  if (r.OracleCutShort) j["oracle_cut_short"] = true;
  if (report.Checked) {
    j["certified"] = report.Check.Certified;
    if (!report.Check.Certified) j["reason"] = report.Check.Reason;
    if (!report.Check.Payoffs.empty()) j["fractions"] = Fractions(report.Check.Payoffs);
    if (certified) j["level_fractions"] = Fractions(report.Check.Levels);
    if (report.Check.ExactPath) j["exact_path"] = true;  // the float structure was refused
    j["certify_seconds"] = report.CertifySeconds;
  }
  return Dump(j);
}

namespace {

// The part of a reader's message after the file's name, which the JSON line has apart.
std::string WithoutSource(const std::string& message, const std::string& shown) {
  const std::string prefix = shown + ": ";
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

std::string WriteFailure(int error) {
  return std::string("nucleolus: cannot write the output") +
         (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + '\n';
}

// One game from reading to its printed answer; returns its exit status.
int RunFile(const ProgramOptions& options, const std::string& file, std::ostream& out,
            std::ostream& err, bool progress) {
  // No byte of a path reaches the terminal raw.
  const std::string shown = common::EscapeForMessage(file);
  const auto failed = [&](const std::string& message, int status) {
    err << "nucleolus: " << shown << ": " << message << '\n';
    if (options.Json) out << JsonErrorLine(file, message, status) << '\n';
    return status;
  };
  try {
    const Game game = ReadGameFile(file, options.Read);
    GameReport report;
    report.Solved = &game;
    report.Computed = options.Computed;
    report.NameConcept = options.ConceptGiven;
    if (IsPowerConcept(options.Computed)) {
      const Clock::time_point start = Clock::now();
      report.Power = PowerValuesOf(options.Computed, game);
      report.Seconds = SecondsSince(start);
      if (options.Json) {
        out << JsonLine(report, file) << '\n';
      } else {
        if (options.Files.size() > 1) out << "==> " << shown << " <==\n";
        WriteText(out, report, options.Exact);
      }
      return kExitSolved;
    }
    const std::optional<Game> table = SequenceTable(options.Computed, game);
    const Game& solved = table ? *table : game;
    Options solve;
    SetSequenceOptions(options.Computed, solve);
    solve.Library = options.Library;
    solve.WarmStart = options.WarmStart;
    solve.OracleBatch = options.OracleBatch;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    bool progressShown = false;
    if (progress) {
      solve.Progress = [&](const SolveProgress& p) {
        const Clock::time_point now = Clock::now();
        if (std::chrono::duration<double>(now - start).count() < kProgressDelaySeconds) return;
        if (std::chrono::duration<double>(now - lastProgress).count() < kProgressIntervalSeconds)
          return;
        lastProgress = now;
        progressShown = true;
        err << "\r\x1b[K" << shown << ": LP " << p.Lp + 1 << ", rank " << p.Rank << "/"
            << game.Players << ", " << p.Rows << " rows, level " << Significant(p.Level)
            << std::flush;
      };
    }
    report.Solution = Solve(solved, solve);
    report.Seconds = SecondsSince(start);
    if (progressShown) err << "\r\x1b[K" << std::flush;
    if (report.Solution.Status != SolveStatus::Solved)
      return failed(report.Solution.Message, kExitLpFailed);
    if (report.Solution.OracleCutShort && !options.Certify) {
      err << "nucleolus: " << shown
          << ": warning: the oracle stopped at its work limit, so the answer is not proven\n";
    }
    int status = kExitSolved;
    if (options.Certify) {
      const Clock::time_point certifyStart = Clock::now();
      report.Check = Certify(solved, report.Solution.Fixed);
      report.CertifySeconds = SecondsSince(certifyStart);
      report.Checked = true;
      if (!report.Check.Certified) status = kExitNotCertified;
    }
    if (options.Json) {
      out << JsonLine(report, file) << '\n';
    } else {
      if (options.Files.size() > 1) out << "==> " << shown << " <==\n";
      WriteText(out, report, options.Exact);
    }
    return status;
  } catch (const GameReadError& e) {
    return failed(WithoutSource(e.what(), shown), kExitBadFile);
  } catch (const std::bad_alloc&) {
    return failed("out of memory", kExitOutOfMemory);
  } catch (const std::length_error& e) {  // a container past its largest size
    return failed(std::string("out of memory (") + e.what() + ")", kExitOutOfMemory);
  } catch (const std::system_error& e) {  // a thread or another resource refused
    return failed(std::string("out of resources (") + e.what() + ")", kExitOutOfMemory);
  }
}

}  // namespace

int RunFiles(const ProgramOptions& options, std::ostream& out, std::ostream& err, bool progress) {
  RunInProgress run;
  run.Options = &options;
  run.Out = &out;
  run.Err = &err;
  running = &run;
  for (run.File = 0; run.File < options.Files.size(); ++run.File) {
    errno = 0;
    run.Status = std::max(run.Status, RunFile(options, options.Files[run.File], out, err, progress));
    out << std::flush;
    if (!out) {
      // Nothing more can reach the reader, so the other files are not run.
      err << WriteFailure(errno);
      run.Status = std::max(run.Status, kExitWriteFailed);
      break;
    }
  }
  running = nullptr;
  return run.Status;
}

void ThreadStartFailed(int error) {
  // The solve is inside an OpenMP region that cannot go on; only this thread may still
  // write. Nothing here may throw.
  try {
    if (running == nullptr) {
      std::fputs("nucleolus: out of memory: a thread could not start\n", stderr);
      std::_Exit(kExitOutOfMemory);
    }
    const ProgramOptions& options = *running->Options;
    std::ostream& out = *running->Out;
    std::ostream& err = *running->Err;
    const std::string message = std::string("out of memory: a thread could not start (") +
                                std::strerror(error) + "); fewer threads (OMP_NUM_THREADS) need less memory";
    err << "nucleolus: " << common::EscapeForMessage(options.Files[running->File]) << ": " << message
        << '\n';
    if (options.Json) {
      out << JsonErrorLine(options.Files[running->File], message, kExitOutOfMemory) << '\n';
      for (std::size_t f = running->File + 1; f < options.Files.size(); ++f) {
        out << JsonErrorLine(options.Files[f], "not run: the run ended at an earlier file",
                             kExitOutOfMemory)
            << '\n';
      }
    }
    out << std::flush;
    if (!out) {
      err << WriteFailure(errno);
      std::_Exit(kExitWriteFailed);
    }
    err << std::flush;
  } catch (...) {
  }
  std::_Exit(std::max(running != nullptr ? running->Status : 0, kExitOutOfMemory));
}

int RunProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  ProgramOptions options;
  errno = 0;
  const int parsed = ParseCommandLine(argc, argv, options, out, err);
  if (parsed >= 0) {
    out << std::flush;  // --help and --version
    if (!out) {
      err << WriteFailure(errno);
      return kExitWriteFailed;
    }
    return parsed;
  }
  return RunFiles(options, out, err, isatty(STDERR_FILENO) == 1);
}

}  // namespace nucleolus
