#include "cli/front_end.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>

#include "concepts/concept_output.hpp"
#include "concepts/value_table.hpp"
#include "game_file.hpp"

namespace nucleolus {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kVersion = "nucleolus 1.0";
constexpr double kProgressDelaySeconds = 1.0;
constexpr double kProgressIntervalSeconds = 0.2;

std::string Significant(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value == 0 ? 0.0 : value);
  return text;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* KindName(GameKind kind) { return kind == GameKind::Voting ? "voting" : "general"; }

LeastCoreValue LeastCoreOf(const GameReport& report) {
  return LeastCoreFrom(report.Solution, report.Checked ? &report.Check : nullptr);
}

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, ProgramOptions& options,
                     std::ostream& out, std::ostream& err) {
  CLI::App app{"The nucleolus of cooperative games with transferable utility, over the imputation "
               "set (x(N) = v(N), x_i >= v({i})).",
               "nucleolus"};
  app.footer(
      "Game files: --general: v(N), then the values of the 2^n - 2 proper coalitions in the\n"
      "lexicographic order of their member lists ({1}, {1,2}, {1,2,3}, ..., {n}); with\n"
      "--order binary: v({1}), v({2}), v({1,2}), v({3}), ..., v(N). --voting: the quota, then\n"
      "one weight per player; a coalition wins (value 1) when its weight reaches the quota.\n"
      "\n"
      "Concepts (--concept): the LP-based ones (nucleolus, prenucleolus, per-capita, least-core)\n"
      "are certified as the nucleolus is; per-capita reads voting games of up to 28 players\n"
      "(their table of values). shapley and banzhaf are exact by construction; a voting game\n"
      "needs integer weights (or decimals that scale to a weight table of at most 6 GiB),\n"
      "else at most 28 players.\n"
      "\n"
      "Exit status: 0 solved (and certified), 1 a file it cannot use, 2 usage error,\n"
      "3 an answer not certified, 4 LP failure, 5 out of memory; with several files the\n"
      "largest of theirs.\n"
      "\n"
      "Example:\n"
      "  nucleolus --voting examples/karvos-4-3-2-2.txt\n"
      "  nucleolus --json --order binary game1.txt game2.txt\n");
  bool voting = false, general = false, noCertify = false;
  std::string order = "lex", library = "clp";
  CLI::Option* votingFlag = app.add_flag("--voting", voting, "voting games: quota and weights");
  CLI::Option* generalFlag =
      app.add_flag("--general", general, "general games: all coalition values (the default)");
  votingFlag->excludes(generalFlag);
  app.add_option("--order", order, "order of the coalition values of a general game")
      ->check(CLI::IsMember({"lex", "binary"}))
      ->excludes(votingFlag);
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
  app.add_option("--lp", library, "LP library")->check(CLI::IsMember({"clp", "glpk"}))->group("");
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
  options.Read.Order = order == "binary" ? ValueOrder::Binary : ValueOrder::Lex;
  options.Certify = !noCertify;
  options.Library = library == "glpk" ? LpLibrary::Glpk : LpLibrary::Clp;
  options.WarmStart = !cold;
  return -1;
}

void WriteText(std::ostream& out, const GameReport& report, bool exact) {
  if (report.NameConcept) out << "concept: " << ConceptName(report.Computed) << '\n';
  if (report.Computed == Concept::Shapley || report.Computed == Concept::Banzhaf) {
    WritePowerText(out, report.Power, exact);
    return;
  }
  const Result& r = report.Solution;
  if (report.Computed == Concept::LeastCore)
    WriteLeastCoreText(out, LeastCoreOf(report), exact && report.Checked);
  const bool fractions = exact && report.Checked && !report.Check.Payoffs.empty();
  for (std::size_t i = 0; i < r.Payoffs.size(); ++i) {
    out << "x_" << i + 1 << " = "
        << (fractions ? report.Check.Payoffs[i].get_str() : Significant(r.Payoffs[i])) << '\n';
  }
  out << "levels:";
  if (fractions && !report.Check.Levels.empty()) {
    for (const mpq_class& t : report.Check.Levels) out << ' ' << t.get_str();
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
  if (report.Computed == Concept::Shapley || report.Computed == Concept::Banzhaf) {
    AddPowerJson(j, report.Power);
    j["seconds"] = report.Seconds;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  if (report.Computed == Concept::LeastCore) AddLeastCoreJson(j, LeastCoreOf(report));
  j["nucleolus"] = r.Payoffs;
  j["payoffs"] = report.Checked && !report.Check.Payoffs.empty() ? NearestDoubles(report.Check.Payoffs)
                                                                 : r.Payoffs;
  j["levels"] = r.Levels;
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
    if (!report.Check.Payoffs.empty()) j["fractions"] = ExactArray(report.Check.Payoffs);
    j["certify_seconds"] = report.CertifySeconds;
  }
  // A path is any bytes: those that are no UTF-8 are replaced rather than refused.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int RunFiles(const ProgramOptions& options, std::ostream& out, std::ostream& err, bool progress) {
  int status = kExitSolved;
  const bool headers = options.Files.size() > 1 && !options.Json;
  for (const std::string& file : options.Files) {
    // No byte of a path reaches the terminal raw.
    const std::string shown = common::EscapeForMessage(file);
    try {
      const Game game = ReadGameFile(file, options.Read);
      GameReport report;
      report.Solved = &game;
      report.Computed = options.Computed;
      report.NameConcept = options.ConceptGiven;
      if (options.Computed == Concept::Shapley || options.Computed == Concept::Banzhaf) {
        const Clock::time_point start = Clock::now();
        report.Power = options.Computed == Concept::Shapley ? ShapleyValue(game) : BanzhafValue(game);
        report.Seconds = SecondsSince(start);
        if (options.Json) {
          out << JsonLine(report, file) << '\n';
        } else {
          if (headers) out << "==> " << shown << " <==\n";
          WriteText(out, report, options.Exact);
        }
        out << std::flush;
        continue;
      }
      // The per-capita nucleolus of a voting game runs on its table of values.
      std::optional<Game> table;
      if (options.Computed == Concept::PerCapita && game.Kind == GameKind::Voting)
        table = VotingAsGeneral(game);
      const Game& solved = table ? *table : game;
      Options solve;
      solve.Prenucleolus =
          options.Computed == Concept::Prenucleolus || options.Computed == Concept::LeastCore;
      solve.PerCapita = options.Computed == Concept::PerCapita;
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
      if (report.Solution.Status != SolveStatus::Solved) {
        err << "nucleolus: " << shown << ": " << report.Solution.Message << '\n';
        status = std::max(status, kExitLpFailed);
        continue;
      }
      if (report.Solution.OracleCutShort && !options.Certify) {
        err << "nucleolus: " << shown
            << ": warning: the oracle stopped at its work limit, so the answer is not proven\n";
      }
      if (options.Certify) {
        const Clock::time_point certifyStart = Clock::now();
        report.Check = Certify(solved, report.Solution.Fixed);
        report.CertifySeconds = SecondsSince(certifyStart);
        report.Checked = true;
        if (!report.Check.Certified) status = std::max(status, kExitNotCertified);
      }
      if (options.Json) {
        out << JsonLine(report, file) << '\n';
      } else {
        if (headers) out << "==> " << shown << " <==\n";
        WriteText(out, report, options.Exact);
      }
      out << std::flush;
    } catch (const GameReadError& e) {
      err << "nucleolus: " << e.what() << '\n';
      status = std::max(status, kExitBadFile);
    } catch (const std::bad_alloc&) {
      err << "nucleolus: " << shown << ": out of memory\n";
      status = std::max(status, kExitOutOfMemory);
    }
  }
  return status;
}

int RunProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  ProgramOptions options;
  const int parsed = ParseCommandLine(argc, argv, options, out, err);
  if (parsed >= 0) return parsed;
  return RunFiles(options, out, err, isatty(STDERR_FILENO) == 1);
}

}  // namespace nucleolus
