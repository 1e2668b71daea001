// Generated games for the benchmark: the general games of the published data set's four
// types and weighted voting games.
#pragma once

#include <bit>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nucleolus_bench {

// The published games of types 1, 2 and 4 come from this 15-bit linear congruential
// generator (a C runtime's rand() after srand(seed)), drawing v(S) = lo + rand() % (hi - lo + 1)
// over the masks in increasing order, singletons skipped (value 0); v(N) is drawn first for
// type 1 and last for types 2 and 4. Type 3's draw could not be recovered; its games here
// follow the stated rule with the same generator.
class Rand15 {
 public:
  explicit Rand15(std::uint32_t seed) : state_(seed) {}
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7fff);
  }
  int Between(int lo, int hi) { return lo + Next() % (hi - lo + 1); }

 private:
  std::uint32_t state_;
};

// v(S) by mask, 2^n entries, Values[0] = 0.
inline std::vector<double> GeneralGame(int type, int n, std::uint32_t seed) {
  Rand15 rng(seed);
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  std::vector<double> v(grand + 1, 0.0);
  if (type == 1) v[grand] = rng.Between(100 * (n - 2), 100 * n);
  for (std::uint64_t mask = 1; mask < grand; ++mask) {
    const int size = std::popcount(mask);
    if (size == 1) continue;
    switch (type) {
      case 1: v[mask] = rng.Between(1, 100 * size); break;
      case 2: v[mask] = rng.Between(1, 50 * n); break;
      case 3:
        if (size >= n - 2) v[mask] = rng.Next() % 10 < 9 ? 1 : 0;
        break;
      default: v[mask] = rng.Between(1, n); break;
    }
  }
  if (type == 2) v[grand] = rng.Between(1, 50 * n);
  if (type == 3) v[grand] = 1;
  if (type == 4) v[grand] = rng.Between(1, n);
  return v;
}

// The published instance's seed, from the data set's seeds.tsv, when it has one.
inline std::optional<std::uint32_t> PublishedSeed(const std::string& dataDir, int type, int n, int instance) {
  std::ifstream in(dataDir + "/seeds.tsv");
  std::string header;
  std::getline(in, header);
  for (int t, m, j; in >> t >> m >> j;) {
    std::uint32_t seed;
    in >> seed;
    if (t == type && m == n && j == instance) return seed;
  }
  return std::nullopt;
}

struct VotingGame {
  long long Quota = 0;
  std::vector<long long> Weights;
};

// Weights uniform in [1, maxWeight], the quota just above half the total.
inline VotingGame RandomVotingGame(int n, int maxWeight, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> weight(1, maxWeight);
  VotingGame g;
  long long total = 0;
  for (int i = 0; i < n; ++i) {
    g.Weights.push_back(weight(rng));
    total += g.Weights.back();
  }
  g.Quota = total / 2 + 1;
  return g;
}

}  // namespace nucleolus_bench
