// Speed and memory of dunmerel on generated games: reading, building, solving, peak
// memory (each game in a child process of its own), plus two reference figures for the
// largest size: one read-and-write pass over the tableau in use against a pivot, and a
// plain strtold loop over a game file against the program's own reading.
//
// Usage: dunmerel_bench [n ...]   (default: 10 15 18 20)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game_file.hpp"
#include "bench_support.hpp"
#include "read_game.hpp"
#include "solver.hpp"

namespace {

using namespace dunmerel_bench;

int Members(unsigned set) { return __builtin_popcount(set); }

// Values in the style of the published type-1 games: v(S) in [1, 100 |S|] for |S| >= 2,
// singletons 0, v(N) in [100 (n - 2), 100 n].
std::string WriteGeneralGame(const std::filesystem::path& dir, int n, unsigned seed) {
  std::mt19937_64 random(seed);
  const std::string path = (dir / ("general-n" + std::to_string(n) + ".txt")).string();
  std::ofstream file(path);
  file << std::uniform_int_distribution<int>(100 * (n - 2), 100 * n)(random) << '\n';
  for (unsigned members : dunmerel::CoalitionOrder(n)) {
    const int size = Members(members);
    file << (size < 2 ? 0 : std::uniform_int_distribution<int>(1, 100 * size)(random)) << '\n';
  }
  return path;
}

void ReadGameQuietly(const std::string& path, bool voting, common::DunmerelGame& game) {
  std::istringstream answers(std::string(voting ? "J" : "N") + "\n" + path + "\n");
  std::ostringstream prompts;
  common::ReadGame(answers, prompts, game);
}

// One game, in the calling (child) process; prints one table line.
void MeasureGame(const std::string& path, bool voting) {
  const auto t0 = Clock::now();
  common::DunmerelGame game;
  ReadGameQuietly(path, voting, game);
  const auto t1 = Clock::now();
  dunmerel::CoalitionTableau tableau;
  dunmerel::AllocateTableau(tableau, game.PlayerCount);
  dunmerel::BuildTableau(tableau, game);
  dunmerel::InitTableau(tableau, game);
  const auto t2 = Clock::now();
  std::ostringstream output;
  dunmerel::RunLpSequence(tableau, output);
  const auto t3 = Clock::now();
  const double solve = Seconds(t2, t3);
  std::printf("%-8s %2d %9.3f %9.3f %10.3f %7d %4d %10.3f %9.1f\n", voting ? "voting" : "general",
              game.PlayerCount, Seconds(t0, t1), Seconds(t1, t2), solve, tableau.PivotCount,
              tableau.LpCount, tableau.PivotCount ? 1e3 * solve / tableau.PivotCount : 0.0,
              PeakResidentKb() / 1024.0);
  std::fflush(stdout);
}

// A row of column q with a sound pivot entry, so that the timed pivots stay on finite values.
int SoundPivotRow(const dunmerel::CoalitionTableau& tableau, int q) {
  for (int i = 2; i <= tableau.TableauRowCount; ++i) {
    const long double entry = tableau.T(i, q);
    if (entry >= 0.5L || entry <= -0.5L) return i;
  }
  return 0;
}

// The pivot against the cheapest pass that still loads and stores every entry in use as a
// long double, and against a plain byte copy. Pivots and passes alternate, best of five.
void MeasurePivotAgainstPass(const std::string& path) {
  common::DunmerelGame game;
  ReadGameQuietly(path, false, game);
  dunmerel::CoalitionTableau tableau;
  dunmerel::AllocateTableau(tableau, game.PlayerCount);
  dunmerel::BuildTableau(tableau, game);
  dunmerel::InitTableau(tableau, game);
  const std::size_t used = static_cast<std::size_t>(tableau.TableauRowCount) * tableau.RowStride;
  long double* entries = tableau.Tableau.data();
  constexpr int kRounds = 5;

  double bestPass = 1e9;
  double bestPivot = 1e9;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = Clock::now();
    for (std::size_t k = 0; k < used; ++k) entries[k] = -entries[k];
    const auto t1 = Clock::now();
    const int q = 2 + r % (tableau.TableauColumnCount - 1);
    const int p = SoundPivotRow(tableau, q);
    const auto t2 = Clock::now();
    if (p != 0) dunmerel::Pivot(tableau, p, q);
    const auto t3 = Clock::now();
    bestPass = std::min(bestPass, Seconds(t0, t1));
    if (p != 0) bestPivot = std::min(bestPivot, Seconds(t2, t3));
  }
  double bestCopy = 1e9;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = Clock::now();
    std::memmove(entries + tableau.RowStride, entries, (used - tableau.RowStride) * sizeof(long double));
    bestCopy = std::min(bestCopy, Seconds(t0, Clock::now()));
  }
  std::printf("n = %d, %d rows x %d entries in use (%.1f MB):\n", game.PlayerCount,
              tableau.TableauRowCount, tableau.RowStride, used * sizeof(long double) / 1e6);
  std::printf("  read-write pass (x := -x, long double) %8.2f ms\n", 1e3 * bestPass);
  std::printf("  memmove of the same bytes              %8.2f ms\n", 1e3 * bestCopy);
  std::printf("  one Pivot (with the next ratio test)   %8.2f ms  (%.2f x the pass, %.2f x memmove)\n",
              1e3 * bestPivot, bestPivot / bestPass, bestPivot / bestCopy);
}

void MeasureReading(const std::string& path) {
  std::string text;
  {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream whole;
    whole << file.rdbuf();
    text = whole.str();
  }
  double bestLoop = 1e9;
  std::size_t count = 0;
  for (int r = 0; r < 3; ++r) {
    const auto t0 = Clock::now();
    std::ifstream file(path, std::ios::binary);
    std::ostringstream whole;
    whole << file.rdbuf();
    const std::string bytes = whole.str();
    std::vector<long double> numbers;
    const char* p = bytes.c_str();
    char* end;
    for (long double value = std::strtold(p, &end); end != p; value = std::strtold(p, &end)) {
      numbers.push_back(value);
      p = end;
    }
    count = numbers.size();
    bestLoop = std::min(bestLoop, Seconds(t0, Clock::now()));
  }
  double bestRead = 1e9;
  for (int r = 0; r < 3; ++r) {
    const auto t0 = Clock::now();
    common::DunmerelGame game;
    ReadGameQuietly(path, false, game);
    bestRead = std::min(bestRead, Seconds(t0, Clock::now()));
  }
  std::printf("reading %zu numbers (%.1f MB): strtold loop %.1f ms, ReadGame %.1f ms (%.2f x)\n",
              count, text.size() / 1e6, 1e3 * bestLoop, 1e3 * bestRead, bestRead / bestLoop);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {10, 15, 18, 20};

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dunmerel-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  std::printf("%-8s %2s %9s %9s %10s %7s %4s %10s %9s\n", "game", "n", "read s", "build s",
              "solve s", "pivots", "LPs", "ms/pivot", "peak MB");
  std::string largest;
  for (int n : sizes) {
    const std::string general = WriteGeneralGame(dir, n, 1000u + static_cast<unsigned>(n));
    const std::string voting = WriteVotingGame(dir, n, 2000u + static_cast<unsigned>(n));
    InChild([&] { MeasureGame(general, false); });
    InChild([&] { MeasureGame(voting, true); });
    largest = general;
  }
  if (!largest.empty()) {
    InChild([&] { MeasurePivotAgainstPass(largest); });
    InChild([&] { MeasureReading(largest); });
  }
  std::filesystem::remove_all(dir);
  return 0;
}
