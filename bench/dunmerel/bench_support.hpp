// What the dunmerel benchmarks share: clocks, peak memory, a generated voting game, a run in
// a child process (so each game's peak memory is its own).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace dunmerel_bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

inline long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Weights 1..100, quota just above half the total weight.
inline std::string WriteVotingGame(const std::filesystem::path& dir, int n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<int> weights(static_cast<std::size_t>(n));
  long total = 0;
  for (int& w : weights) total += w = std::uniform_int_distribution<int>(1, 100)(random);
  const std::string path = (dir / ("voting-n" + std::to_string(n) + ".txt")).string();
  std::ofstream file(path);
  file << total / 2 + 1;
  for (int w : weights) file << ' ' << w;
  file << '\n';
  return path;
}

template <class Body>
void InChild(Body body) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    body();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  (child failed)\n");
}

}  // namespace dunmerel_bench
