// The general oracle's pass: nanoseconds per coalition on one thread and on all, beside a
// plain read of the value array (the memory-speed floor).
//   build/nucleolus_oracle_bench [n...]        (default 20 24 26)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "oracles/general_oracle.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double MedianSeconds(int runs, F&& f) {
  std::vector<double> t;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    f();
    t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Directions of a space where N and a few coalitions are fixed; built directly rather than
// by elimination: d sums to 0 over N when its last entry cancels the others.
nucleolus::SettledSpace SomeDirections(int n, int count, std::mt19937_64& rng) {
  constexpr std::uint64_t p = nucleolus::SettledSpace::kPrime;
  nucleolus::SettledSpace s;
  s.Players = n;
  std::uniform_int_distribution<std::uint64_t> any(0, p - 1);
  for (int d = 0; d < count; ++d) {
    std::vector<std::uint64_t> v(n);
    std::uint64_t sum = 0;
    for (int i = 0; i + 1 < n; ++i) {
      v[i] = any(rng);
      sum = (sum + v[i]) % p;
    }
    v[n - 1] = (p - sum) % p;
    s.Directions.push_back(v);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {20, 24, 26};
  const int allThreads = omp_get_max_threads();
  std::printf("%3s %7s %10s %10s %10s %10s %9s\n", "n", "threads", "read ns", "pass ns",
              "top100 ns", "settled ns", "pass GB/s");
  for (int n : sizes) {
    std::mt19937_64 rng(n);
    nucleolus::Game game;
    game.Players = n;
    game.Values.assign(std::size_t{1} << n, 0.0);
    for (std::size_t m = 1; m < game.Values.size(); ++m)
      game.Values[m] = std::uniform_int_distribution<int>(1, 100 * std::popcount(m))(rng);
    std::vector<double> x(n, 100.0 * n / n);  // near a least-core point of type-1 games
    const auto oracle = nucleolus::MakeGeneralOracle(game);
    const nucleolus::SettledSpace settled = SomeDirections(n, n / 2, rng);
    const double coalitions = static_cast<double>(game.Values.size());
    for (int threads : {1, allThreads}) {
      omp_set_num_threads(threads);
      const int runs = n >= 26 && threads == 1 ? 3 : 7;
      double sink = 0;
      const double read = MedianSeconds(runs, [&] {
        double s = 0;
        const double* v = game.Values.data();
        const std::size_t size = game.Values.size();
#pragma omp parallel for simd reduction(+ : s) schedule(static)
        for (std::size_t m = 0; m < size; ++m) s += v[m];
        sink += s;
      });
      // Nothing above the threshold: the pass alone.
      const double pass = MedianSeconds(runs, [&] { oracle->MostViolated({x, 1e300, 100, nullptr}); });
      // The 100 largest of all: the cut rises as the heaps fill.
      const double top = MedianSeconds(runs, [&] { oracle->MostViolated({x, -1e300, 100, nullptr}); });
      // A later LP: settled test on every candidate above a threshold near the top.
      const double withSettled =
          MedianSeconds(runs, [&] { oracle->MostViolated({x, 0.0, 1000, &settled}); });
      // The oracle gives each thread at least 2^18 coalitions.
      const int used = std::min<long>(threads, std::max<long>(1, (1L << n) >> 18));
      std::printf("%3d %7d %10.3f %10.3f %10.3f %10.3f %9.1f%s\n", n, used, 1e9 * read / coalitions,
                  1e9 * pass / coalitions, 1e9 * top / coalitions, 1e9 * withSettled / coalitions,
                  8 * coalitions / pass / 1e9, sink == 0.5 ? " " : "");
    }
  }
}
