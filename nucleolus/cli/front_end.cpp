#include "front_end.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "concept_options.hpp"
#include "game_file.hpp"
#include "toolbox_output.hpp"
#include "jobs.hpp"
#include "progress.hpp"

namespace nucleolus {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kVersion = "nucleolus " NUCLEOLUS_VERSION;
// A solve that ends sooner than this shows no progress line at all.
constexpr double kProgressDelaySeconds = 1.0;
// Least time between two redraws of the progress line, so at most five a second.
constexpr double kProgressIntervalSeconds = 0.2;

// Used for text answers and the progress line; the JSON output takes the doubles themselves.
std::string Significant(double value) { return api::DecimalText(value, 10); }

// These two concepts have an output layout of their own, without levels, LP counts or a
// certificate, so both writers branch on this early and return.
bool IsPower(api::Concept c) { return c == api::Concept::Shapley || c == api::Concept::Banzhaf; }

// A certified answer is printed from its fractions, so the doubles shown are theirs.
bool PrintsCertified(const api::Solution& s) {
  // The size test makes this false when the fractions are absent or incomplete, and JsonLine then
  // leaves out level_fractions.
  return s.Checked && s.Certified && s.Fractions.size() == s.Payoffs.size();
}

// Exact numbers in JSON: an integer that fits a long as a number, else "p/q" (or "p").
nlohmann::ordered_json ExactArray(const std::vector<std::string>& exact) {
  // Created as an array outright, so an empty input gives [] and not null.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const std::string& x : exact) {
    long integer = 0;
    const char* end = x.data() + x.size();
    // from_chars stops at the first character it cannot use: "8/3" yields 8 with ptr at the slash,
    // so the test for the end sends it to the string branch. An integer too large for a long sets
    // ec and also stays a string, with its digits intact.
    const std::from_chars_result r = std::from_chars(x.data(), end, integer);
    if (r.ec == std::errc() && r.ptr == end) {
      array.push_back(integer);
    } else {
      array.push_back(x);
    }
  }
  return array;
}

// The indent of -1 keeps the object on a single line, which the format of one object per line
// depends on.
std::string Dump(const nlohmann::ordered_json& j) {
  // A path is any bytes: those that are no UTF-8 are replaced rather than refused.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The file name goes in as given, not in the escaped form used for messages, so a reader can match
// it with its own list.
std::string JsonErrorLine(const std::string& file, const std::string& message, int status) {
  nlohmann::ordered_json j;
  j["file"] = file;
  j["error"] = message;
  j["status"] = status;
  return Dump(j);
}

namespace {

// The run in progress, for a failure that cannot unwind to RunFiles.
struct RunInProgress {
  // The three pointers borrow the arguments of RunFiles and hold only while it runs.
  const ProgramOptions* Options = nullptr;
  std::ostream* Out = nullptr;
  std::ostream* Err = nullptr;
  std::size_t File = 0;  // index of the file being run
  // Largest status of the files finished so far; the file being run is not in it yet.
  int Status = kExitSolved;
};
// Points to a local of RunFiles, which sets it before its loop and clears it before returning.
RunInProgress* running = nullptr;

std::vector<std::string> ConceptNamesAndToolbox() {
  std::vector<std::string> names = api::ConceptNames();
  names.push_back("core-vertices");
  return names;
}

bool ParsePlotSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, width);
  const auto h = std::from_chars(text.data() + x + 1, end, height);
  return w.ec == std::errc() && w.ptr == text.data() + x && h.ec == std::errc() && h.ptr == end &&
         width >= 16 && width <= 8000 && height >= 16 && height <= 8000;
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
      "--order binary: v({1}), v({2}), v({1,2}), v({3}), ..., v(N); with --order size: by\n"
      "size, then by member list: v({1}), ..., v({n}), v({1,2}), v({1,3}), ..., v(N).\n"
      "--voting: the quota, then one weight per player; a coalition wins (value 1) when its\n"
      "weight reaches the quota. Numbers are integers, decimals (1.5, 2e-3) or fractions (8/3).\n"
      "JSON (--format json or a .json name): {\"players\": 3, \"values\": {\"1,2\": 60, ...,\n"
      "\"1,2,3\": 100}} (coalitions not named have value 0) or {\"quota\": 51, \"weights\":\n"
      "[...]}, or such rules combined, nested: {\"all\": [rule, ...]}, {\"any\": [rule, ...]};\n"
      "numbers as JSON numbers or strings (\"8/3\"), read exactly. NumPy (--format npy\n"
      "or a .npy name): a 1-D '<f8' or '<i8' array of the 2^n - 1 values, in bit order unless\n"
      "--order says otherwise. Limits: 28 players in a general game, 1000000 in a voting game\n"
      "(past 10000 solved over its players of equal weight, within 2^28 count table cells),\n"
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
      "more than 30 players where every exact check runs out of room (docs/how-it-works.md).\n"
      "\n"
      "Example:\n"
      "  nucleolus --voting examples/karvos-4-3-2-2.txt\n"
      "  nucleolus --json examples/dunmerel-general.txt examples/eu-council.json\n"
      "  find games -name '*.json' | nucleolus --json --jobs 8 --files-from -\n");
  bool voting = false, general = false, noCertify = false, prenucleolus = false;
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
  CLI::Option* prenucleolusFlag = app.add_flag("--prenucleolus", prenucleolus,
                                               "the prenucleolus: no lower bounds x_i >= v({i})");
  std::string conceptName = "nucleolus";
  CLI::Option* conceptOption =
      app.add_option("--concept", conceptName,
                     "what to compute: nucleolus (the default), prenucleolus (as --prenucleolus), "
                     "per-capita (the per-capita nucleolus; voting games up to 28 players), "
                     "least-core (its value and the prenucleolus as its point), shapley, banzhaf "
                     "(exact values; voting games: the swings and the normalised Banzhaf index "
                     "too), prekernel, kernel (the (pre)nucleolus, or the check of --point), tau, "
                     "gately, modiclus (up to 10 players), equal-division, cis, ensc, owen (with "
                     "--partition), myerson (with --edges); voting games: deegan-packel, "
                     "public-good, johnston, coleman-prevent, coleman-initiate; core-vertices (the "
                     "core's vertices, exact; up to 10 players)")
          ->check(CLI::IsMember(ConceptNamesAndToolbox()));
  app.add_flag("--properties", options.Properties,
               "print the game's properties (superadditive, convex, balanced, ...) with witnesses");
  std::string plotSize = "640x640";
  app.add_option("--plot", options.Plot,
                 "draw the game (3 or 4 players) to FILE.png or FILE.svg, by the Python module")
      ->check([](const std::string& f) {
        const auto ends = [&](const char* e) { return f.size() > 4 && f.compare(f.size() - 4, 4, e) == 0; };
        return ends(".png") || ends(".svg") ? std::string() : std::string("--plot writes a .png or .svg file");
      });
  app.add_option("--plot-size", plotSize, "the picture's size in pixels, WxH (default 640x640)");
  std::string partition, edges, point;
  CLI::Option* partitionOption =
      app.add_option("--partition", partition, "owen: the coalition structure, e.g. 1,2/3,4");
  CLI::Option* edgesOption =
      app.add_option("--edges", edges, "myerson: the graph's edges, e.g. 1-2,2-3");
  CLI::Option* pointOption =
      app.add_option("--point", point, "prekernel, kernel: check this point, e.g. 1/2,1/4,1/4");
  // For measurements, so not in --help.
  bool cold = false;
  const std::vector<std::string> libraries =
      api::LpLibraryBuilt(api::LpLibrary::Glpk) ? std::vector<std::string>{"clp", "glpk"} : std::vector<std::string>{"clp"};
  app.add_option("--lp", library, "LP library")->check(CLI::IsMember(libraries))->group("");
  app.add_flag("--cold-lp", cold, "every LP solve from a fresh basis")->group("");
  app.add_option("--batch", options.Measurement.OracleBatch, "coalitions per oracle round")
      ->check(CLI::Range(0, 100000))
      ->group("");
  app.add_option("--jobs,-j", options.Jobs, "solve the files in N processes (output in input order)")
      ->type_name("N")
      ->check(CLI::Range(1, 4096));
  app.add_option("--files-from", options.FilesFrom,
                 "also the files named in FILE_LIST, one a line; - reads standard input")
      ->type_name("FILE_LIST");
  app.add_flag("--quiet,-q", options.Quiet, "no progress line on a terminal");
  app.set_version_flag("--version", kVersion);
  app.add_option("FILE", options.Files, "game files; - reads standard input");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? kExitSolved : kExitUsage;
  }
  if (options.Files.empty() && options.FilesFrom.empty()) {
    err << "FILE is required\nRun with --help for more information.\n";
    return kExitUsage;
  }
  const auto namesInput = [&] {
    return std::find(options.Files.begin(), options.Files.end(), "-") != options.Files.end();
  };
  if (options.FilesFrom == "-" && namesInput()) {
    err << "--files-from - reads standard input, so no file can be -\n"
        << "Run with --help for more information.\n";
    return kExitUsage;
  }
  if (conceptName == "core-vertices") {
    options.CoreVertices = true;
    conceptName = "nucleolus";
  }
  if (!ParsePlotSize(plotSize, options.PlotWidth, options.PlotHeight) ||
      (!options.Plot.empty() && options.Files.size() != 1) ||
      (options.Properties + options.CoreVertices + !options.Plot.empty() > 1)) {
    err << "--plot-size is WxH pixels (16 to 8000 each); --plot draws one file; --properties, "
           "--concept core-vertices and --plot go one at a time\nRun with --help for more information.\n";
    return kExitUsage;
  }
  if (conceptOption->count() > 0 && !options.CoreVertices) {
    options.Computed = *api::ConceptByName(conceptName);
    options.ConceptGiven = true;
    if (prenucleolusFlag->count() > 0 && options.Computed != api::Concept::Prenucleolus) {
      err << "--prenucleolus is the concept prenucleolus, not " << conceptName << "\n"
          << "Run with --help for more information.\n";
      return kExitUsage;
    }
  } else if (prenucleolus) {
    options.Computed = api::Concept::Prenucleolus;
  }
  // Each of these belongs to one concept, and is parsed strictly.
  const auto misused = [&](const char* option, const std::string& message) {
    err << option << ": " << message << "\nRun with --help for more information.\n";
    return kExitUsage;
  };
  std::string fault;
  if (partitionOption->count() > 0) {
    if (options.Computed != api::Concept::Owen)
      return misused("--partition", "is for --concept owen");
    const auto blocks = ParsePartition(partition, fault);
    if (!blocks) return misused("--partition", fault);
    options.Partition = *blocks;
  } else if (options.Computed == api::Concept::Owen) {
    return misused("--concept owen", "needs --partition");
  }
  if (edgesOption->count() > 0) {
    if (options.Computed != api::Concept::Myerson)
      return misused("--edges", "is for --concept myerson");
    const auto parsed = ParseEdges(edges, fault);
    if (!parsed) return misused("--edges", fault);
    options.Edges = *parsed;
  } else if (options.Computed == api::Concept::Myerson) {
    return misused("--concept myerson", "needs --edges");
  }
  if (pointOption->count() > 0) {
    if (options.Computed != api::Concept::Prekernel && options.Computed != api::Concept::Kernel)
      return misused("--point", "is for --concept prekernel or kernel");
    const auto parsed = ParsePoint(point, fault);
    if (!parsed) return misused("--point", fault);
    options.Point = *parsed;
  }
  // Only the concepts on the imputations refuse a game without imputations.
  options.Read.NeedsImputations = api::NeedsImputations(options.Computed) && !WantsToolbox(options);
  options.Read.Voting = voting;
  if (!order.empty()) {
    options.Read.Values = order == "binary" ? api::Order::Binary : order == "size" ? api::Order::Size : api::Order::Lex;
  }
  options.Read.Written = format == "text"   ? api::Format::Text
                         : format == "json" ? api::Format::Json
                         : format == "npy"  ? api::Format::Npy
                                            : api::Format::Auto;
  options.Certify = !noCertify;
  options.Measurement.Library = library == "glpk" ? api::LpLibrary::Glpk : api::LpLibrary::Clp;
  options.Measurement.WarmStart = !cold;
  return -1;
}

namespace {

// Shapley or Banzhaf: x_i lines, for a voting game the swings and the normalised
// Banzhaf index, and how the values were counted.
void WritePowerText(std::ostream& out, const api::Solution& s, bool exact) {
  // With exact set, the fractions are read by the index of the payoffs without a length test, so
  // an answer of these concepts must carry one fraction per payoff. Players are numbered from 1 in
  // the output and from 0 in the vectors.
  for (std::size_t i = 0; i < s.Payoffs.size(); ++i)
    out << "x_" << i + 1 << " = " << (exact ? s.Fractions[i] : Significant(s.Payoffs[i])) << '\n';
  // The normalised index is printed only along with the swings, so an answer without swings goes
  // straight to the method line.
  if (!s.Swings.empty()) {
    out << "swings:";
    for (const std::string& k : s.Swings) out << ' ' << k;
    out << "\nnormalised Banzhaf index:";
    for (std::size_t i = 0; i < s.NormalisedBanzhaf.size(); ++i)
      out << ' ' << (exact ? s.NormalisedBanzhafFractions[i] : Significant(s.NormalisedBanzhaf[i]));
    out << '\n';
  }
  out << "exact, by the " << s.Method << '\n';
}

void WriteLeastCoreText(std::ostream& out, const api::Solution& s, bool exact) {
  // Without an epsilon the other least-core fields are not read; the caller still prints the
  // payoffs and levels afterwards.
  if (!s.EpsilonKnown) {
    out << "epsilon: none (one player, no proper coalition)\ncore: not empty\n";
    return;
  }
  // Falls back to the decimal value when no fraction is at hand, even if exact output was asked
  // for.
  out << "epsilon: " << (exact && !s.EpsilonFraction.empty() ? s.EpsilonFraction : Significant(s.Epsilon))
      << '\n';
  out << "core: " << (s.CoreEmpty ? "empty" : "not empty") << '\n';
}

}  // namespace

void WriteText(std::ostream& out, const GameReport& report, bool exact) {
  const api::Solution& s = report.Answer;
  // What was read comes first: a file that reads as either kind shows which it was taken as.
  if (report.Solved != nullptr) out << report.Solved->Description() << '\n';
  if (report.NameConcept) out << "concept: " << api::ConceptName(s.Computed) << '\n';
  if (IsPower(s.Computed)) {
    WritePowerText(out, s, exact);
    return;
  }
  if (IsMoreExactValue(s)) {
    for (std::size_t i = 0; i < s.Payoffs.size(); ++i)
      out << "x_" << i + 1 << " = " << (exact ? s.Fractions[i] : Significant(s.Payoffs[i])) << '\n';
    WriteMoreExactText(out, s);
    WriteSurplusText(out, s);
    return;
  }
  if (s.Computed == api::Concept::LeastCore) WriteLeastCoreText(out, s, exact && s.Checked);
  // Payoffs and Levels are the certified point's, rounded, when it is certified.
  const bool fractions = exact && s.Checked && !s.Fractions.empty();
  for (std::size_t i = 0; i < s.Payoffs.size(); ++i)
    out << "x_" << i + 1 << " = " << (fractions ? s.Fractions[i] : Significant(s.Payoffs[i])) << '\n';
  out << "levels:";
  if (fractions && !s.LevelFractions.empty()) {
    for (const std::string& t : s.LevelFractions) out << ' ' << t;
  } else {
    for (double t : s.Levels) out << ' ' << Significant(t);
  }
  out << '\n' << "LPs: " << s.Lps << '\n';
  if (!s.Checked) {
    out << "not certified (--no-certify)\n";
  } else if (s.Certified) {
    out << "certified\n";
  } else {
    out << "NOT certified: " << s.Reason << '\n';
  }
  WriteSurplusText(out, s);
}

std::string JsonLine(const GameReport& report, const std::string& file) {
  const api::Solution& s = report.Answer;
  nlohmann::ordered_json j;
  j["file"] = file;
  j["kind"] = report.Solved->IsVoting() ? "voting" : "general";
  j["players"] = report.Solved->Players();
  j["game"] = report.Solved->Description();
  j["concept"] = api::ConceptName(s.Computed);
  if (IsPower(s.Computed) || IsMoreExactValue(s)) {
    j["payoffs"] = s.Payoffs;
    j["fractions"] = ExactArray(s.Fractions);
    if (!s.Swings.empty()) {
      j["swings"] = ExactArray(s.Swings);
      j["normalised_banzhaf"] = s.NormalisedBanzhaf;
      j["normalised_banzhaf_fractions"] = ExactArray(s.NormalisedBanzhafFractions);
    }
    j["method"] = s.Method;
    AddMoreJson(j, s);
    j["seconds"] = s.Seconds;
    return Dump(j);
  }
  if (s.Computed == api::Concept::LeastCore) {
    if (!s.EpsilonKnown) {
      j["epsilon"] = nullptr;
      j["core_empty"] = false;
    } else {
      j["epsilon"] = s.Epsilon;
      if (!s.EpsilonFraction.empty()) j["epsilon_exact"] = s.EpsilonFraction;
      j["core_empty"] = s.CoreEmpty;
    }
  }
  j["nucleolus"] = s.Payoffs;
  j["payoffs"] = j["nucleolus"];
  j["levels"] = s.Levels;
  j["lps"] = s.Lps;
  j["seconds"] = s.Seconds;
  j["rounds"] = s.Rounds;
  j["generated_rows"] = s.GeneratedRows;
  j["lp_seconds"] = s.LpSeconds;
  j["oracle_seconds"] = s.OracleSeconds;
  j["simplex_iterations"] = s.SimplexIterations;
  if (s.OracleCutShort) j["oracle_cut_short"] = true;
  if (s.Checked) {
    j["certified"] = s.Certified;
    if (!s.Certified) j["reason"] = s.Reason;
    if (!s.Fractions.empty()) j["fractions"] = ExactArray(s.Fractions);
    if (PrintsCertified(s)) j["level_fractions"] = ExactArray(s.LevelFractions);
    if (s.ExactPath) j["exact_path"] = true;  // the float structure was refused
    j["certify_seconds"] = s.CertifySeconds;
  }
  AddMoreJson(j, s);
  return Dump(j);
}

namespace {

// The part of a reader's message after the file's name, which the JSON line has apart.
// A path in a message: escaped, and past kShownPathBytes cut with "...".
std::string ShownPath(const std::string& path) {
  constexpr std::size_t kShownPathBytes = 200;
  if (path.size() <= kShownPathBytes) return common::EscapeForMessage(path);
  return common::EscapeForMessage(std::string_view(path).substr(0, kShownPathBytes)) + "...";
}

// The part of a reader's message after the file's name, which the JSON line has apart.
std::string WithoutSource(const std::string& message, const std::string& shown) {
  // RunFile prints the name itself, so a reader's "a.txt: bad number" becomes "bad number" when
  // shown is "a.txt". A message that does not begin with exactly that prefix passes through whole.
  const std::string prefix = shown + ": ";
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

// Takes the errno seen after the failed write. Zero means no reason is known, and the message then
// ends without one.
std::string WriteFailure(int error) {
  return std::string("nucleolus: cannot write the output") +
         (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + '\n';
}

int RunFile(const ProgramOptions& options, const std::string& file, std::ostream& out,
            std::ostream& err, bool progress) {
  // No byte of a path reaches the terminal raw, and a long one is cut: the library's
  // messages begin with the whole path (escaped), which `escaped` takes off.
  const std::string escaped = common::EscapeForMessage(file);
  const std::string shown = ShownPath(file);
  bool progressShown = false;
  const auto clearProgress = [&] {
    if (progressShown) err << "\r\x1b[K" << std::flush;
    progressShown = false;
  };
  const auto failed = [&](const std::string& message, int status) {
    clearProgress();
    err << "nucleolus: " << shown << ": " << message << '\n';
    if (options.Json) out << JsonErrorLine(file, message, status) << '\n';
    return status;
  };
  try {
    const api::Game game = api::Game::FromFile(file, options.Read);
    if (WantsToolbox(options)) {
      if (options.Files.size() > 1 && !options.Json) out << "==> " << shown << " <==\n";
      return RunToolbox(options, game, file, out, err);
    }
    api::Options solve;
    solve.Computed = options.Computed;
    solve.Certify = options.Certify;
    solve.Measurement = options.Measurement;
    solve.Partition = options.Partition;
    solve.Edges = options.Edges;
    solve.Point = options.Point;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    if (progress) {
      solve.OnProgress = [&](const api::Progress& p) {
        if (p.Certifying) return clearProgress();
        const Clock::time_point now = Clock::now();
        if (std::chrono::duration<double>(now - start).count() < kProgressDelaySeconds) return;
        if (std::chrono::duration<double>(now - lastProgress).count() < kProgressIntervalSeconds)
          return;
        lastProgress = now;
        progressShown = true;
        err << "\r\x1b[K" << shown << ": LP " << p.Lp + 1 << ", round " << p.Rounds << ", rank "
            << p.Rank << "/"
            << game.Players() << ", " << p.Rows << " rows, level " << Significant(p.Level)
            << std::flush;
      };
    }
    GameReport report;
    report.Solved = &game;
    report.NameConcept = options.ConceptGiven;
    report.Answer = api::Solve(game, solve);
    clearProgress();
    const api::Solution& s = report.Answer;
    if (s.OracleCutShort && !s.Checked) {
      err << "nucleolus: " << shown
          << ": warning: the oracle stopped at its work limit, so the answer is not proven\n";
    }
    if (options.Json) {
      out << JsonLine(report, file) << '\n';
    } else {
      if (options.Files.size() > 1) out << "==> " << shown << " <==\n";
      WriteText(out, report, options.Exact);
    }
    return s.Checked && !s.Certified ? kExitNotCertified : kExitSolved;
  } catch (const api::SolveError& e) {
    return failed(WithoutSource(e.what(), escaped), kExitLpFailed);
  } catch (const api::Error& e) {  // a game it cannot use
    return failed(WithoutSource(e.what(), escaped), kExitBadFile);
  } catch (const std::bad_alloc&) {
    return failed("out of memory", kExitOutOfMemory);
  } catch (const std::length_error& e) {  // a container past its largest size
    return failed(std::string("out of memory (") + e.what() + ")", kExitOutOfMemory);
  } catch (const std::system_error& e) {  // a thread or another resource refused
    return failed(std::string("out of resources (") + e.what() + ")", kExitOutOfMemory);
  }
}

int RunFiles(const ProgramOptions& options, std::ostream& out, std::ostream& err, bool progress) {
  RunInProgress run;
  run.Options = &options;
  run.Out = &out;
  run.Err = &err;
  running = &run;
  BatchProgress line(err, options.Files.size(), progress && options.Files.size() > 1);
  for (run.File = 0; run.File < options.Files.size(); ++run.File) {
    errno = 0;
    line.Clear();  // the file's output, if any, takes its place
    run.Status = std::max(run.Status, RunFile(options, options.Files[run.File], out, err, progress));
    out << std::flush;
    if (!out) {
      // Nothing more can reach the reader, so the other files are not run.
      err << WriteFailure(errno);
      run.Status = std::max(run.Status, kExitWriteFailed);
      break;
    }
    line.Done(run.File + 1);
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
    err << "nucleolus: " << ShownPath(options.Files[running->File]) << ": " << message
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
  if (!options.FilesFrom.empty()) {
    if (!ReadFileList(options.FilesFrom, options.Files, err)) return kExitBadFile;
    if (options.FilesFrom == "-" &&
        std::find(options.Files.begin(), options.Files.end(), "-") != options.Files.end()) {
      err << "nucleolus: the file list on standard input names -, which it has read\n";
      return kExitUsage;
    }
  }
  const bool progress = isatty(STDERR_FILENO) == 1 && !options.Quiet;
  if (options.Jobs > 1 && options.Files.size() > 1)
    return RunFilesInProcesses(options, out, err, progress);
  return RunFiles(options, out, err, progress);
}

}  // namespace nucleolus
