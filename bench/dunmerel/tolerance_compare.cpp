// Both tolerance rules of dunmerel side by side, in-process: the published games (against
// their published nucleoli) and generated games (against each other).
//
// Usage:
//   dunmerel_tolerance_compare published DATA_DIR [TABLE_FILE] [-jN] [NAME_REGEX]
//   dunmerel_tolerance_compare generated [COUNT] [-jN]
//   dunmerel_tolerance_compare write-degenerate DIR [PER_SIZE]
//
// write-degenerate writes type-4 style games (v(S) in [1, n], many ties) with 12 to 15
// players as DIR/games/t4n{n}j{k}.txt, for an exact reference to fill DIR/expected/ and
// the published mode to compare.
//
// One line per game: the verdict of each rule against the published values (ok/WRONG/-),
// whether the two outputs are identical (Nu lines, LP and pivot counts), and pivots, LPs
// and solve seconds of each rule. Then sums per group (type and n). Games are spread over
// N child processes; for clean times use -j1.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "read_game.hpp"
#include "solver.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// PublishedJobs and GeneratedJobs fill this with brace lists in field order, so a reordered or
// inserted field changes what those lists mean. Name and group must not contain whitespace,
// because Summarise splits the finished table line on it.
struct GameJob {
  std::string name;          // shown in the table
  std::string path;          // game file
  bool voting = false;       // voting-game layout
  std::string expectedPath;  // published nucleolus; empty for none
  std::string group;         // rows summed together
};

// Everything here except seconds takes part in the comparison of the two rules. Timings differ
// from run to run and are only reported.
struct RuleRun {
  std::string output;  // what the solver printed
  int pivots = 0;
  int lps = 0;
  double seconds = 0.0;
  bool noBound = false;
};

// Each call works on a fresh tableau, so the second rule cannot start from entries the first one
// has pivoted. The rule is set before the tableau is built. The clock starts after allocation and
// covers building, initialising and the whole LP sequence.
RuleRun Solve(const common::DunmerelGame& game, dunmerel::ToleranceRule rule) {
  dunmerel::CoalitionTableau tableau;
  dunmerel::AllocateTableau(tableau, game.PlayerCount);
  tableau.Rule = rule;
  const auto t0 = Clock::now();
  dunmerel::BuildTableau(tableau, game);
  dunmerel::InitTableau(tableau, game);
  std::ostringstream out;
  dunmerel::RunLpSequence(tableau, out);
  RuleRun run;
  run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  run.output = out.str();
  run.pivots = tableau.PivotCount;
  run.lps = tableau.LpCount;
  run.noBound = tableau.Outcome == dunmerel::SolveOutcome::NoBound;
  return run;
}

// Returns the values in the order they were printed; the index in the brackets is matched but not
// used. For example, "Nu[3] =   -12.5" yields -12.5. The pattern is static, so a process that
// checks many games compiles it once.
std::vector<long double> Printed(const std::string& output) {
  static const std::regex line(R"(Nu\[\d+\] = *(-?[0-9.]+))");
  std::vector<long double> values;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it) {
    values.push_back(std::strtold((*it)[1].str().c_str(), nullptr));
  }
  return values;
}

// A file that cannot be opened gives an empty list, which Verdict reports as "-" and not as an
// error. A token that is not a number is stored as 0, so it still counts towards the length.
std::vector<long double> ReadValues(const std::string& path) {
  std::ifstream file(path);
  std::vector<long double> values;
  std::string token;
  while (file >> token) values.push_back(std::strtold(token.c_str(), nullptr));
  return values;
}

// Within half a unit of the eighth decimal; a published value on a rounding tie at the
// ninth decimal may round either way.
const char* Verdict(const RuleRun& run, const std::vector<long double>& expected) {
  if (expected.empty()) return "-";
  const std::vector<long double> printed = Printed(run.output);
  // The lengths must agree before the loop, which uses one index for both lists.
  if (printed.size() != expected.size()) return "WRONG";
  for (std::size_t j = 0; j < printed.size(); ++j) {
    // The extra 1e-12 lets an exact tie pass despite rounding in the subtraction: 1.00000000
    // against 1.000000005 is ok, while 1.00000000 against 1.00000001 is WRONG.
    if (std::fabs(printed[j] - expected[j]) > 0.5e-8L + 1e-12L) return "WRONG";
  }
  return "ok";
}

// The answers stream stands in for the dialogue: the first line picks the voting (J) or general
// (N) layout, the second names the file. The game is read once and passed to both solves as const.
std::string MeasureLine(const GameJob& job) {
  common::DunmerelGame game;
  std::istringstream answers(std::string(job.voting ? "J" : "N") + "\n" + job.path + "\n");
  std::ostringstream prompts;
  common::ReadGame(answers, prompts, game);
  const RuleRun literal = Solve(game, dunmerel::ToleranceRule::Literal);
  const RuleRun sound = Solve(game, dunmerel::ToleranceRule::Sound);
  const std::vector<long double> expected =
      job.expectedPath.empty() ? std::vector<long double>{} : ReadValues(job.expectedPath);
  // noBound is compared but has no column of its own, so a line can say DIFF although its pivot
  // and LP counts agree.
  const bool same = literal.output == sound.output && literal.pivots == sound.pivots &&
                    literal.lps == sound.lps && literal.noBound == sound.noBound;
  char line[512];
  // Summarise reads these twelve columns back with sscanf, so the order and number of fields must
  // change in both places. The widths are minimums: a longer name shifts the columns but still
  // parses.
  std::snprintf(line, sizeof line, "%-22s %-8s %2d %-5s %-5s %-4s %8d %4d %9.3f %8d %4d %9.3f\n",
                job.name.c_str(), job.group.c_str(), game.PlayerCount, Verdict(literal, expected),
                Verdict(sound, expected), same ? "same" : "DIFF", literal.pivots, literal.lps,
                literal.seconds, sound.pivots, sound.lps, sound.seconds);
  return line;
}

// Runs the jobs in `workers` child processes (round robin) and returns the lines in
// job order.
std::vector<std::string> MeasureAll(const std::vector<GameJob>& jobs, int workers) {
  // The process id is taken before the forks, so all children write to the same directory while
  // another run of the program gets its own.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dunmerel-tolerances-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    // Without this, a child would start with its own copy of any text still waiting in the buffer.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      // With 3 workers and 8 jobs, worker 1 takes jobs 1, 4 and 7. The step must be at least 1,
      // which main ensures by raising smaller -j values to 1.
      for (std::size_t k = static_cast<std::size_t>(w); k < jobs.size();
           k += static_cast<std::size_t>(workers)) {
        // The file name is the job's index, which is how the parent restores job order. The
        // temporary stream is closed at the end of this statement, so the line is on disk before
        // _exit, which runs no destructors.
        std::ofstream((dir / std::to_string(k)).string()) << MeasureLine(jobs[k]);
      }
      // Ends the child here, so that it neither goes on forking in the parent's loop nor runs the
      // parent's exit handlers.
      _exit(0);
    }
    children.push_back(child);
  }
  // The exit statuses are dropped because a dead child shows up below: the job it was on and its
  // later ones leave an empty file or none.
  for (pid_t child : children) waitpid(child, nullptr, 0);
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    std::ifstream file((dir / std::to_string(k)).string());
    std::string line;
    std::getline(file, line);
    // The "(failed)" text has too few fields for Summarise, which reports such a line as
    // unreadable and leaves it out of the sums.
    lines.push_back(line.empty() ? jobs[k].name + " (failed)" : line);
  }
  std::filesystem::remove_all(dir);
  return lines;
}

struct GroupSum {
  int games = 0, literalWrong = 0, soundWrong = 0, changed = 0;
  long literalPivots = 0, soundPivots = 0;
  double literalSeconds = 0.0, soundSeconds = 0.0;
};

// The full table goes to the given stream; stdout gets only the lines with a WRONG or DIFF, then
// the sums per group.
void Summarise(const std::vector<std::string>& lines, std::FILE* table) {
  const char* header =
      "game                   group     n lit   sound same  lit.piv  LPs   lit.s   snd.piv  LPs   "
      "snd.s\n";
  std::fputs(header, table);
  std::map<std::string, GroupSum> groups;
  GroupSum total;
  for (const std::string& line : lines) {
    std::fprintf(table, "%s\n", line.c_str());
    // The sscanf widths below are one less than these sizes, leaving room for the terminating
    // zero.
    char name[64], group[64], lit[8], snd[8], same[8];
    int n = 0, litPiv = 0, litLp = 0, sndPiv = 0, sndLp = 0;
    double litS = 0, sndS = 0;
    if (std::sscanf(line.c_str(), "%63s %63s %d %7s %7s %7s %d %d %lf %d %d %lf", name, group, &n,
                    lit, snd, same, &litPiv, &litLp, &litS, &sndPiv, &sndLp, &sndS) != 12) {
      std::printf("unreadable: %s\n", line.c_str());
      continue;
    }
    // Each line is added to its own group, created with zero sums on first use, and to the total.
    // The total stays outside the map until the loop is over.
    for (GroupSum* sum : {&groups[group], &total}) {
      sum->games += 1;
      sum->literalWrong += std::string(lit) == "WRONG";
      sum->soundWrong += std::string(snd) == "WRONG";
      sum->changed += std::string(same) == "DIFF";
      sum->literalPivots += litPiv;
      sum->soundPivots += sndPiv;
      sum->literalSeconds += litS;
      sum->soundSeconds += sndS;
    }
    if (std::string(lit) == "WRONG" || std::string(snd) == "WRONG" || std::string(same) == "DIFF") {
      std::printf("%s\n", line.c_str());
    }
  }
  std::printf("\n%-10s %5s %9s %9s %7s %12s %12s %9s %9s\n", "group", "games", "lit.wrong",
              "snd.wrong", "changed", "lit.pivots", "snd.pivots", "lit.s", "snd.s");
  // The map iterates in name order, so "all" is printed ahead of the groups whose names start with
  // t, v or w.
  groups["all"] = total;
  for (const auto& [name, sum] : groups) {
    std::printf("%-10s %5d %9d %9d %7d %12ld %12ld %9.2f %9.2f\n", name.c_str(), sum.games,
                sum.literalWrong, sum.soundWrong, sum.changed, sum.literalPivots, sum.soundPivots,
                sum.literalSeconds, sum.soundSeconds);
  }
}

// General games are found by listing the directory, voting games by probing four fixed sizes.
// Expected files are not checked here; if one is absent the game still runs and gets the verdict
// "-".
std::vector<GameJob> PublishedJobs(const std::string& data, const std::string& filter) {
  std::vector<GameJob> jobs;
  const std::regex name(R"(t(\d)n(\d+)j\d+)");
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(data + "/games")) {
    stems.push_back(entry.path().stem().string());
  }
  // Directory order is unspecified, so sorting makes the table repeatable. The order is textual:
  // t1n10j1 comes before t1n7j1.
  std::sort(stems.begin(), stems.end());
  std::smatch m;
  for (const std::string& stem : stems) {
    if (!std::regex_match(stem, m, name)) continue;
    std::string group = m[0].str();
    // Cuts the stem before its game number: "t1n10j3" becomes "t1n10". The match above guarantees
    // that there is a 'j'.
    group.resize(group.find('j'));
    jobs.push_back({stem, data + "/games/" + stem + ".txt", false,
                    data + "/expected/" + stem + ".txt", group});
  }
  for (const char* n : {"7", "10", "15", "20"}) {
    if (!std::filesystem::exists(data + "/wvg/t5n" + n + ".txt")) continue;
    jobs.push_back({std::string("wvg/t5n") + n, data + "/wvg/t5n" + n + ".txt", true,
                    data + "/expected/t5n" + n + "j1.txt", "wvg"});
  }
  if (!filter.empty()) {
    const std::regex keep(filter);
    // The filter may match anywhere in the name, including the "wvg/" prefix, so "n10" keeps both
    // t1n10j3 and wvg/t5n10.
    std::erase_if(jobs, [&](const GameJob& job) { return !std::regex_search(job.name, keep); });
  }
  return jobs;
}

// General games in the style of the four published types, and voting games with
// integer and with fractional weights; n from 3 to 12, fixed seeds.
std::vector<GameJob> GeneratedJobs(const std::filesystem::path& dir, int count) {
  std::vector<GameJob> jobs;
  for (int k = 0; k < count; ++k) {
    // The seed depends on k alone, so game k stays the same whatever the count, and a larger count
    // only adds games. The draws come in a fixed sequence, so adding or moving one changes the
    // rest of that game.
    std::mt19937_64 random(7919u * static_cast<unsigned>(k) + 17u);
    const int n = 3 + static_cast<int>(random() % 10);
    const int kind = k % 6;
    const std::string name =
        "gen" + std::to_string(k) + "_k" + std::to_string(kind) + "_n" + std::to_string(n);
    const std::string path = (dir / (name + ".txt")).string();
    std::ofstream file(path);
    auto uniform = [&](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    if (kind >= 4) {
      std::vector<double> weights(static_cast<std::size_t>(n));
      double total = 0;
      for (double& w : weights) {
        // Fractional weights are multiples of 1/8 up to 50, such as 49.875. They are exact in
        // binary and fit the stream's default six digits, so the file holds exactly the weights
        // that were summed.
        w = kind == 4 ? uniform(0, 12) : uniform(1, 400) / 8.0;
        total += w;
      }
      // The quota is the first integer above the drawn share: a total of 60 at 50 percent gives
      // 31.
      file << std::floor(total * uniform(40, 80) / 100.0) + 1;
      for (double w : weights) file << ' ' << w;
      file << '\n';
      jobs.push_back({name, path, true, "", kind == 4 ? "vote-int" : "vote-frac"});
      continue;
    }
    std::vector<dunmerel::PlayerSet> order = dunmerel::CoalitionOrder(n);
    auto value = [&](int size) -> int {
      if (size < 2) return 0;
      switch (kind) {
        case 0:
          return uniform(1, 100 * size);
        case 1:
          return uniform(1, 50 * n);
        case 2:
          // With n = 5, coalitions of three or more players are worth 1 nine times out of ten, and
          // pairs are worth 0.
          return size >= n - 2 ? (uniform(1, 10) <= 9) : 0;
        default:
          return uniform(1, n);
      }
    };
    const int grand = kind == 0 ? uniform(100 * (n - 2), 100 * n) : kind == 2 ? 1 : value(n);
    file << grand << '\n';
    // Values carry no labels in the file, so their position alone ties them to a coalition; they
    // must follow CoalitionOrder, after the grand coalition's value.
    for (dunmerel::PlayerSet s : order) file << value(__builtin_popcount(s)) << '\n';
    jobs.push_back({name, path, false, "", "type" + std::to_string(kind + 1)});
  }
  return jobs;
}

// The names, such as t4n12j1, fit the pattern in PublishedJobs, so DIR can be passed to the
// published mode as it is. The expected directory is created but left empty.
void WriteDegenerateGames(const std::filesystem::path& dir, int perSize) {
  std::filesystem::create_directories(dir / "games");
  std::filesystem::create_directories(dir / "expected");
  for (int n = 12; n <= 15; ++n) {
    const std::vector<dunmerel::PlayerSet> order = dunmerel::CoalitionOrder(n);
    for (int k = 1; k <= perSize; ++k) {
      // Size and number together give the seed, for example 12003 for n = 12 and k = 3, so a
      // larger perSize leaves the earlier files unchanged.
      std::mt19937_64 random(1000u * static_cast<unsigned>(n) + static_cast<unsigned>(k));
      auto uniform = [&] { return std::uniform_int_distribution<int>(1, n)(random); };
      std::ofstream file(dir / "games" /
                         ("t4n" + std::to_string(n) + "j" + std::to_string(k) + ".txt"));
      file << uniform() << '\n';
      for (dunmerel::PlayerSet s : order)
        file << (__builtin_popcount(s) < 2 ? 0 : uniform()) << '\n';
    }
  }
}

}  // namespace

// The exit status is 2 for a usage error and otherwise 0, even when verdicts are WRONG; the result
// has to be read from the output.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: %s published DATA_DIR [TABLE_FILE] [-jN] [REGEX] | generated [COUNT] [-jN] | "
        "write-degenerate DIR [PER_SIZE]\n",
        argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  int workers = 1;
  std::vector<std::string> rest;
  for (int a = 2; a < argc; ++a) {
    const std::string arg = argv[a];
    // -jN may stand anywhere after the mode and does not count as a positional argument. A missing
    // or non-numeric N becomes 1.
    if (arg.rfind("-j", 0) == 0) {
      workers = std::max(1, std::atoi(arg.c_str() + 2));
    } else {
      rest.push_back(arg);
    }
  }

  std::vector<GameJob> jobs;
  std::string tablePath;
  std::filesystem::path generatedDir;
  if (mode == "published" && !rest.empty()) {
    // Arguments are told apart by position only, so a name filter needs a table file in front of
    // it.
    if (rest.size() > 1) tablePath = rest[1];
    jobs = PublishedJobs(rest[0], rest.size() > 2 ? rest[2] : "");
  } else if (mode == "write-degenerate" && !rest.empty()) {
    WriteDegenerateGames(rest[0], rest.size() > 1 ? std::atoi(rest[1].c_str()) : 25);
    return 0;
  } else if (mode == "generated") {
    generatedDir =
        std::filesystem::temp_directory_path() / ("dunmerel-generated-" + std::to_string(getpid()));
    std::filesystem::create_directories(generatedDir);
    jobs = GeneratedJobs(generatedDir, rest.empty() ? 600 : std::atoi(rest[0].c_str()));
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }

  const std::vector<std::string> lines = MeasureAll(jobs, workers);
  // Without a table path the full table is discarded. If the stream cannot be opened, the table
  // goes to stdout instead.
  std::FILE* table =
      tablePath.empty() ? std::fopen("/dev/null", "w") : std::fopen(tablePath.c_str(), "w");
  std::printf("games whose verdict is WRONG or whose output changed:\n");
  Summarise(lines, table ? table : stdout);
  if (table) std::fclose(table);
  // Only the generated mode sets this path, so published data is never removed. The games must
  // stay until MeasureAll has returned, since its children read them.
  if (!generatedDir.empty()) std::filesystem::remove_all(generatedDir);
  return 0;
}
