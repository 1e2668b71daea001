// dunmerel on one thread and on several: the same generated games solved with each thread
// count, each run in a child process of its own. Per run: seconds of the solve, pivots,
// LPs, ms per pivot, the time of one pass that loads and stores every entry in use with
// the same threads, a pivot against that pass, the build, peak memory, and a digest of the
// printed lines (equal digests: equal output).
//
// Usage: dunmerel_threads_bench [-t 1,2,4,8,all] [-k type1,voting,type4] [n ...]
//        (defaults: those thread counts and kinds, n = 18 20)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "read_game.hpp"
#include "row_blocks.hpp"
#include "solver.hpp"

namespace {

using namespace dunmerel_bench;

// type1: v(S) in [1, 100 |S|] for |S| >= 2, singletons 0, v(N) in [100 (n - 2), 100 n].
// type4: v(S) in [1, n] for |S| >= 2, singletons 0, v(N) in [1, n].
std::string WriteGeneralGame(const std::filesystem::path& dir, const std::string& kind, int n,
                             unsigned seed) {
  std::mt19937_64 random(seed);
  const std::string path = (dir / (kind + "-n" + std::to_string(n) + ".txt")).string();
  std::ofstream file(path);
  const bool type1 = kind == "type1";
  file << (type1 ? std::uniform_int_distribution<int>(100 * (n - 2), 100 * n)(random)
                 : std::uniform_int_distribution<int>(1, n)(random))
       << '\n';
  for (unsigned members : dunmerel::CoalitionOrder(n)) {
    const int size = __builtin_popcount(members);
    const int high = type1 ? 100 * size : n;
    file << (size < 2 ? 0 : std::uniform_int_distribution<int>(1, high)(random)) << '\n';
  }
  return path;
}

// Negates every entry of the rows in use, block by block as the solver's passes split them.
double PassSeconds(dunmerel::CoalitionTableau& tableau) {
  const int stride = tableau.RowStride;
  const auto start = Clock::now();
  dunmerel::ForEachRowBlock(tableau, 1, tableau.TableauRowCount, [&](int, int first, int last) {
    if (first > last) return;
    long double* entries = tableau.Row(first);
    const std::size_t count = static_cast<std::size_t>(last - first + 1) * stride;
    for (std::size_t k = 0; k < count; ++k) entries[k] = -entries[k];
  });
  return Seconds(start, Clock::now());
}

void MeasureRun(const std::string& kind, const std::string& path, int threads) {
  common::DunmerelGame game;
  {
    std::istringstream answers(std::string(kind == "voting" ? "J" : "N") + "\n" + path + "\n");
    std::ostringstream prompts;
    common::ReadGame(answers, prompts, game);
  }
  dunmerel::CoalitionTableau tableau;
  dunmerel::AllocateTableau(tableau, game.PlayerCount);
  dunmerel::SetThreadCount(tableau, threads);
  const auto t0 = Clock::now();
  dunmerel::BuildTableau(tableau, game);
  dunmerel::InitTableau(tableau, game);
  const double build = Seconds(t0, Clock::now());
  // An even number of negations leaves every entry as it was; the best of them counts.
  double pass = 1e9;
  for (int r = 0; r < 4; ++r) pass = std::min(pass, PassSeconds(tableau));

  std::ostringstream output;
  const auto t1 = Clock::now();
  dunmerel::RunLpSequence(tableau, output);
  const double solve = Seconds(t1, Clock::now());
  const double perPivot = tableau.PivotCount ? solve / tableau.PivotCount : 0.0;
  std::printf("%-7s %2d %7d %9.3f %7d %5d %9.2f %8.2f %10.2f %7.3f %7.1f  %016zx\n",
              kind.c_str(), game.PlayerCount, tableau.Threads, solve, tableau.PivotCount,
              tableau.LpCount, 1e3 * perPivot, 1e3 * pass, perPivot / pass, build,
              PeakResidentKb() / 1024.0, std::hash<std::string>{}(output.str()));
  std::fflush(stdout);
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream stream(list);
  for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> threadList = {"1", "2", "4", "8", "all"};
  std::vector<std::string> kinds = {"type1", "voting", "type4"};
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "-t" && a + 1 < argc) {
      threadList = Split(argv[++a]);
    } else if (arg == "-k" && a + 1 < argc) {
      kinds = Split(argv[++a]);
    } else {
      sizes.push_back(std::atoi(arg.c_str()));
    }
  }
  if (sizes.empty()) sizes = {18, 20};

  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("dunmerel-threads-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::printf("all = %d threads\n", dunmerel::DefaultThreadCount());
  std::printf("%-7s %2s %7s %9s %7s %5s %9s %8s %10s %7s %7s  %s\n", "game", "n", "threads",
              "solve s", "pivots", "LPs", "ms/pivot", "pass ms", "pivot/pass", "build s", "peak MB",
              "output digest");
  for (int n : sizes) {
    for (const std::string& kind : kinds) {
      const unsigned seed = (kind == "type1" ? 1000u : kind == "voting" ? 2000u : 4000u) +
                            static_cast<unsigned>(n);
      const std::string path = kind == "voting" ? WriteVotingGame(dir, n, seed)
                                                : WriteGeneralGame(dir, kind, n, seed);
      for (const std::string& t : threadList) {
        const int threads = t == "all" ? dunmerel::DefaultThreadCount() : std::atoi(t.c_str());
        InChild([&] { MeasureRun(kind, path, threads); });
      }
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
