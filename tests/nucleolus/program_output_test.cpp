// The nucleolus program's output where it is easy to get wrong: numbers printed from the
// certified fractions, tiny voting games, writes that fail, threads that cannot start, and
// one JSON line for every file, the failed ones included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "run_program.hpp"

namespace {

enum class Output { Captured, Full, Closed };

using testsupport::ShellRun;
using testsupport::ShellQuote;

// Runs the program through the shell, so that `prefix` can set limits and the environment.
ShellRun RunShell(const std::vector<std::string>& args, const std::string& input, Output output,
             const std::string& prefix = "") {
  static int serial = 0;
  const std::string in = testsupport::WriteTempFile("in-" + std::to_string(++serial), input);
  std::string command = prefix + " exec timeout -s KILL 120 " + ShellQuote(NUCLEOLUS_BINARY);
  for (const std::string& a : args) command += ' ' + ShellQuote(a);
  command += " < " + ShellQuote(in);
  if (output == Output::Full) command += " > /dev/full";
  if (output == Output::Closed) command += " >&-";
  return testsupport::RunShell(command);
}

// A 20-player general game in bit order, large enough for the parallel passes.
const std::string& TwentyPlayers() {
  static const std::string path = [] {
    std::ostringstream text;
    const unsigned count = (1u << 20) - 1;
    for (unsigned mask = 1; mask <= count; ++mask)
      text << (mask == count ? 2000u : (mask * 2654435761u >> 28) * __builtin_popcount(mask)) << ' ';
    return testsupport::WriteTempFile("twenty-players.txt", text.str());
  }();
  return path;
}

struct Case {
  const char* Name;
  std::vector<std::string> Args;
  std::string Input;
  Output Where = Output::Captured;
  std::string Prefix;       // shell words before the program
  int Status = 0;
  std::string Out;          // the whole standard output, when not empty
  std::string ErrContains;  // a part of standard error, when not empty
};

TEST(ProgramOutput, Table) {
  const std::string xTwenty = "general game, 2 players\nx_1 = 5e-321\nx_2 = 5e-321\nlevels: -5e-321\nLPs: 1\ncertified\n";
  const std::string one = "x_1 = 1\nlevels:\nLPs: 0\ncertified\n";
  const auto voter = [&](const char* quota) { return "voting game, 1 player, quota " + std::string(quota) + "\n" + one; };
  const std::string threads = "ulimit -v 60000; OMP_NUM_THREADS=64";
  std::vector<Case> cases = {
      // The only imputation is (1, 1, 1), which the LP's point misses in the scale of 1e20.
      {"certified point, far apart values", {"-"}, "3 1 0 0 1 1e20 1", Output::Captured, "", 0,
       "general game, 3 players\nx_1 = 1\nx_2 = 1\nx_3 = 1\nlevels: 1e+20 0 -2\nLPs: 2\ncertified\n", ""},
      {"subnormal payoffs", {"-"}, "1e-320 0 0", Output::Captured, "", 0, xTwenty, ""},
      {"a fraction the LP rounds below", {"-"}, "120 1 70 8 0 30 1", Output::Captured, "", 0,
       "general game, 3 players\nx_1 = 45.5\nx_2 = 49\nx_3 = 25.5\nlevels: -24.5 -44.5\nLPs: 2\ncertified\n", ""},
      {"JSON of the same", {"--json", "-"}, "120 1 70 8 0 30 1", Output::Captured, "", 0, "", ""},
      {"the LP's point says so", {"--no-certify", "-"}, "120 1 70 8 0 30 1", Output::Captured, "", 0,
       "general game, 3 players\nx_1 = 45.5\nx_2 = 49\nx_3 = 25.5\nlevels: -24.5 -44.5\nLPs: 2\nnot certified (--no-certify)\n", ""},
      {"one voter, real weights", {"--voting", "-"}, "1.5 3", Output::Captured, "", 0, voter("1.5"), ""},
      {"one voter short of the quota", {"--voting", "-"}, "2 1.5", Output::Captured, "", 0, voter("2"), ""},
      {"one voter, fractions below 1", {"--voting", "-"}, "0.5 0.25", Output::Captured, "", 0, voter("0.5"), ""},
      {"one voter, integers", {"--voting", "--prenucleolus", "-"}, "3 1", Output::Captured, "", 0, voter("3"), ""},
      {"one player, general", {"-"}, "7.25", Output::Captured, "", 0,
       "general game, 1 player\nx_1 = 7.25\nlevels:\nLPs: 0\ncertified\n", ""},
      // A file that reads as either kind says which it was read as; a count that fits only
      // the other kind says so.
      {"a voting file read as a general game", {"--no-certify", "-"}, "3 1 1 1 1 1 1",
       Output::Captured, "", 0,
       "general game, 3 players\nx_1 = 1\nx_2 = 1\nx_3 = 1\nlevels: 0\nLPs: 1\nnot certified (--no-certify)\n", ""},
      {"the same read as a voting game", {"--voting", "--exact", "-"}, "3 1 1 1 1 1 1 1/3",
       Output::Captured, "", 0,
       "voting game, 7 players, quota 3\nx_1 = 1/6\nx_2 = 1/6\nx_3 = 1/6\nx_4 = 1/6\nx_5 = 1/6\n"
       "x_6 = 1/6\nx_7 = 0\nlevels: 1/2\nLPs: 2\ncertified\n", ""},
      {"a quota that is a decimal", {"--voting", "-"}, "2.5 1 2 1/3", Output::Captured, "", 0, "",
       ""},
      {"a voting file without --voting", {"-"}, "6 4 3 2", Output::Captured, "", 1, "",
       "4 numbers; a general game has 2^n - 1 numbers (1, 3, 7, 15, 31, ...); as a voting game "
       "this is a quota and 3 weights: use --voting"},
      {"one number with --voting", {"--voting", "-"}, "6", Output::Captured, "", 1, "",
       "as a general game this is v(N) of 1 player: leave out --voting"},
             // Additive games are answered by one exact pass, no LP; a value off by 1e-15 is not.
      {"additive game of fractions", {"--order", "binary", "-"}, "1/3 1/7 10/21 0 1/3 1/7 10/21",
       Output::Captured, "", 0, "general game, 3 players\nx_1 = 0.3333333333\nx_2 = 0.1428571429\nx_3 = 0\nlevels: 0\nLPs: 0\ncertified\n", ""},
      {"all but additive", {"--order", "binary", "-"}, "1 2 3 3 4 5 6.000000000000001", Output::Captured, "", 0,
       "general game, 3 players\nx_1 = 1\nx_2 = 2\nx_3 = 3\nlevels: -3.333333333e-16\nLPs: 1\ncertified\n", ""},
      {"a thread count past the cores", {"-"}, "1 0 0", Output::Captured, "OMP_NUM_THREADS=100000", 0,
       "general game, 2 players\nx_1 = 0.5\nx_2 = 0.5\nlevels: -0.5\nLPs: 1\ncertified\n", "note: OMP_NUM_THREADS asks for 100000 threads; using "},
      // The runtime reads its wait policy as it is loaded: the program starts again with it set.
      {"threads that wait passively", {"-"}, "1 0 0", Output::Captured, "OMP_DISPLAY_ENV=verbose", 0,
       "general game, 2 players\nx_1 = 0.5\nx_2 = 0.5\nlevels: -0.5\nLPs: 1\ncertified\n", "GOMP_SPINCOUNT = '0'"},
      {"full device, text", {"-"}, "1 0 0", Output::Full, "", 6, "", "nucleolus: cannot write the output: "},
      {"full device, JSON", {"--json", "-"}, "1 0 0", Output::Full, "", 6, "", "cannot write the output"},
      {"full device, several files", {"-", "-"}, "1 0 0", Output::Full, "", 6, "", "cannot write the output"},
      {"full device, --help", {"--help"}, "", Output::Full, "", 6, "", "cannot write the output"},
      {"closed output, text", {"-"}, "1 0 0", Output::Closed, "", 6, "", "standard output is closed"},
      {"closed output, JSON", {"--json", "-"}, "1 0 0", Output::Closed, "", 6, "", "standard output is closed"},
      // Threads that could not start under the limit: the team is sized to what it leaves.
      {"an address limit that leaves room for few threads", {"--order", "binary", TwentyPlayers()}, "",
       Output::Captured, threads, 0, "", "note: OMP_NUM_THREADS asks for 64 threads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
#if defined(__SANITIZE_ADDRESS__)
    if (!c.Prefix.empty()) continue;  // the sanitizer's shadow memory needs no address limit
#endif
    const ShellRun run = RunShell(c.Args, c.Input, c.Where, c.Prefix);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    if (!c.Out.empty()) {
      EXPECT_EQ(run.Out, c.Out);
    }
    if (!c.ErrContains.empty()) {
      EXPECT_NE(run.Err.find(c.ErrContains), std::string::npos) << run.Err;
    }
    EXPECT_EQ(run.Err.find("libgomp"), std::string::npos) << run.Err;
    if (c.Status == 0 && c.ErrContains.empty()) {
      EXPECT_EQ(run.Err, "");
    }
    if (std::string(c.Name) == "a quota that is a decimal") {
      EXPECT_EQ(run.Out.rfind("voting game, 3 players, quota 2.5\n", 0), 0u) << run.Out;
    }
    if (c.Args[0] == "--json" && c.Status == 0) {
      const nlohmann::json j = nlohmann::json::parse(run.Out);
      EXPECT_EQ(j["game"], "general game, 3 players");
      EXPECT_EQ(j["nucleolus"], nlohmann::json::parse("[45.5, 49.0, 25.5]"));
      EXPECT_EQ(j["levels"], nlohmann::json::parse("[-24.5, -44.5]"));
      EXPECT_EQ(j["fractions"], nlohmann::json::parse(R"(["91/2", 49, "51/2"])"));
      EXPECT_EQ(j["level_fractions"], nlohmann::json::parse(R"(["-49/2", "-89/2"])"));
    }
  }
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Levels closer than the LP's tolerance: the float structure is refused, the exact path
// certifies, and the line says which path gave the answer.
TEST(ProgramOutput, JsonNamesTheExactPath) {
  const ShellRun run = RunShell({"--json", "--order", "binary", "-"},
                                "0 0 0.00074 0 4500000 0.0009 20000", Output::Captured);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json j = nlohmann::json::parse(run.Out);
  EXPECT_EQ(j["certified"], true);
  EXPECT_EQ(j["exact_path"], true);
  EXPECT_EQ(j["fractions"], nlohmann::json::parse(R"(["124999999/12500", 0, "125000001/12500"])"));
  EXPECT_EQ(j["nucleolus"], nlohmann::json::parse("[9999.99992, 0.0, 10000.00008]"));
}

// A script reading the lines can tell which file failed, how, and with which status.
TEST(ProgramOutput, OneJsonLinePerFile) {
  const std::string good = testsupport::WriteTempFile("good.txt", "1 0 0");
  const std::string bad = testsupport::WriteTempFile("bad.txt", "1 2 x");
  const std::string voting = testsupport::WriteTempFile("alone.txt", "2 3 3 1");
  const ShellRun run = RunShell({"--json", good, "/nonexistent/g.txt", bad, "-"}, "1 0 0", Output::Captured);
  EXPECT_EQ(run.Status, 1);
  const std::vector<nlohmann::json> lines = JsonLines(run.Out);
  ASSERT_EQ(lines.size(), 4u) << run.Out;
  EXPECT_EQ(lines[0]["file"], good);
  EXPECT_EQ(lines[0]["certified"], true);
  EXPECT_FALSE(lines[0].contains("error"));
  EXPECT_EQ(lines[1]["file"], "/nonexistent/g.txt");
  EXPECT_EQ(lines[1]["status"], 1);
  EXPECT_EQ(lines[1]["error"].get<std::string>().rfind("cannot open: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2]["file"], bad);
  EXPECT_EQ(lines[2]["error"], "\"x\" (number 3) is not a number");
  EXPECT_EQ(lines[2]["status"], 1);
  EXPECT_EQ(lines[3]["file"], "-");
  EXPECT_EQ(lines[3]["nucleolus"], nlohmann::json::parse("[0.5, 0.5]"));
  // The message still reaches standard error, with the file's name.
  EXPECT_NE(run.Err.find("nucleolus: /nonexistent/g.txt: cannot open"), std::string::npos) << run.Err;

  const ShellRun refused = RunShell({"--json", "--voting", voting}, "", Output::Captured);
  EXPECT_EQ(refused.Status, 1);
  const std::vector<nlohmann::json> one = JsonLines(refused.Out);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["error"].get<std::string>().rfind("no imputation", 0), 0u) << one[0];

#if !defined(__SANITIZE_ADDRESS__)
  // Under an address limit with room for few threads the team shrinks to fit, rather than
  // a thread failing to start: the first is solved, the second refused as before.
  const ShellRun limited = RunShell({"--json", "--order", "binary", TwentyPlayers(), good}, "", Output::Captured,
                               "ulimit -v 60000; OMP_NUM_THREADS=64");
  EXPECT_EQ(limited.Status, 1) << limited.Err;
  const std::vector<nlohmann::json> both = JsonLines(limited.Out);
  ASSERT_EQ(both.size(), 2u) << limited.Out;
  EXPECT_EQ(both[0]["file"], TwentyPlayers());
  EXPECT_TRUE(both[0]["certified"].get<bool>());
  EXPECT_EQ(both[1]["file"], good);
  EXPECT_EQ(both[1]["status"], 1);
#endif
}

// A 20-player game of int64s past 2^53 as .npy: each value is held as a rational, and its
// certification works on big integers in parallel passes, where GMP allocates. (Doubles
// no longer do: each stands for its shortest decimal, made only where needed.)
const std::string& TwentyPlayerLargeIntegers() {
  static const std::string path = [] {
    const std::uint64_t count = (std::uint64_t{1} << 20) - 1;
    std::string header = "{'descr': '<i8', 'fortran_order': False, 'shape': (" + std::to_string(count) + ",), }";
    header.resize(117, ' ');
    header += '\n';
    std::string bytes = std::string("\x93NUMPY\x01\x00\x76\x00", 10) + header;
    std::uint64_t state = 12345;
    constexpr std::int64_t kUnit = 10'000'000'000'000'000;  // 10^16
    for (std::uint64_t mask = 1; mask <= count; ++mask) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const int size = __builtin_popcountll(mask);
      const std::int64_t v = mask == count ? 2 * 100 * kUnit
                             : size == 1   ? 0
                                           : size * kUnit + static_cast<std::int64_t>((state >> 11) % kUnit);
      bytes.append(reinterpret_cast<const char*>(&v), 8);
    }
    return testsupport::WriteTempFile("twenty-large-integers.npy", bytes);
  }();
  return path;
}

// Under address-space limits from too small to enough, every run either solves or ends
// with status 5 and its message: no abort from an exception inside a parallel region or
// from GMP's allocator, whichever allocation the limit makes fail.
TEST(ProgramOutput, OutOfMemoryEndsWithStatusFive) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs no address limit";
#endif
  std::string weights;
  std::uint64_t state = 7;
  long long total = 0;
  for (int i = 0; i < 250; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const int w = 1 + static_cast<int>((state >> 33) % 100);
    total += w;
    weights += ' ' + std::to_string(w);
  }
  const std::string voters = testsupport::WriteTempFile("shapley-250.txt", std::to_string(total / 2 + 1) + weights);
  struct Sweep {
    const char* Name;
    std::vector<std::string> Args;
    std::vector<int> LimitsMb;
  };
  const Sweep sweeps[] = {
      {"general integers past 2^53", {TwentyPlayerLargeIntegers()}, {120, 180, 240, 300, 1000}},
      {"Shapley of 250 voters", {"--voting", "--concept", "shapley", voters}, {50, 60, 65, 70, 80, 1000}},
  };
  for (const Sweep& sweep : sweeps) {
    int outOfMemory = 0;
    for (const int mb : sweep.LimitsMb) {
      SCOPED_TRACE(std::string(sweep.Name) + " under " + std::to_string(mb) + " MB");
      const ShellRun run =
          RunShell(sweep.Args, "", Output::Captured, "ulimit -v " + std::to_string(mb * 1000) + ";");
      EXPECT_TRUE(run.Status == 0 || run.Status == 5) << run.Status << run.Err;
      if (run.Status == 5) {
        ++outOfMemory;
        EXPECT_NE(run.Err.find("out of memory"), std::string::npos) << run.Err;
      }
      for (const char* crash : {"terminate", "GNU MP", "libgomp", "Abort"})
        EXPECT_EQ(run.Err.find(crash), std::string::npos) << run.Err;
      if (mb == sweep.LimitsMb.back()) {
        EXPECT_EQ(run.Status, 0) << run.Err;
      }
    }
    EXPECT_GT(outOfMemory, 0) << sweep.Name << ": no limit was small enough";
  }
}

}  // namespace
