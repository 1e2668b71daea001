// Voting games of weights uniform in [1, max] with the quota a share of their total: the
// large-weight and past-1000-players benches draw the same way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace nucleolus_bench {

struct UniformVotingCase {
  int Players;
  std::int64_t MaxWeight;
  int QuotaNum, QuotaDen;  // quota = floor(total * num / den) + 1
  double Target;           // seconds the whole certified run should take, 0: none
};

// Writes the game drawn from seed as a --voting text file and returns its quota.
inline std::int64_t WriteUniformVotingGame(const std::filesystem::path& file, const UniformVotingCase& c,
                                           std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::int64_t> weight(1, c.MaxWeight);
  std::vector<std::int64_t> w(c.Players);
  std::int64_t total = 0;
  for (std::int64_t& x : w) total += (x = weight(rng));
  const std::int64_t quota = static_cast<std::int64_t>(static_cast<__int128>(total) * c.QuotaNum / c.QuotaDen) + 1;
  std::ofstream out(file);
  out << quota << "\n";
  for (std::int64_t x : w) out << x << "\n";
  return quota;
}

}  // namespace nucleolus_bench
