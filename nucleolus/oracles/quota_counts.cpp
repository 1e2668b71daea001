#include "oracles/quota_counts.hpp"

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "oracles/reach_bits.hpp"

namespace nucleolus {
namespace {

// Row p holds the weights 0..quota that types Order[p..T-1] can make; row T only 0.
struct SuffixTable {
  std::vector<int> Order;           // [position] the type there
  std::int64_t Words = 0;           // per row
  std::vector<std::uint64_t> Bits;  // [position * Words + word]

  bool Reach(int position, std::int64_t weight) const {
    return (Bits[position * Words + weight / 64] >> (weight % 64)) & 1;
  }
};

// The weight the draws make: Q, or W - Q when that is smaller (c weighs Q iff m - c weighs
// W - Q), so the tables take the smaller of the two.
std::int64_t DrawnWeight(const PlayerTypes& types) { return std::min(types.Quota, types.Total - types.Quota); }

SuffixTable BuildTable(const PlayerTypes& types, std::vector<int> order) {
  const int T = types.Count();
  const std::int64_t target = DrawnWeight(types);
  SuffixTable table;
  table.Order = std::move(order);
  table.Words = target / 64 + 1;
  table.Bits.assign(static_cast<std::size_t>(T + 1) * table.Words, 0);
  table.Bits[T * table.Words] = 1;
  for (int p = T - 1; p >= 0; --p) {
    std::uint64_t* row = &table.Bits[p * table.Words];
    std::copy_n(row + table.Words, table.Words, row);
    const std::int64_t w = types.Weight[table.Order[p]];
    if (w == 0) continue;
    // Counts 0..m as sums of pieces 1, 2, 4, ... and the rest: one shift per piece.
    std::int64_t left = types.Size[table.Order[p]];
    for (std::int64_t piece = 1; left > 0; piece *= 2) {
      const std::int64_t take = std::min(piece, left);
      left -= take;
      if (w > target / take) continue;  // past the target: nothing to keep
      OrShifted(row, table.Words, take * w);
    }
  }
  return table;
}

// One walk from the first position to the last; false only if the table is wrong.
bool Draw(const PlayerTypes& types, const SuffixTable& table, std::mt19937_64& random, Counts& c) {
  const int T = types.Count();
  const std::int64_t target = DrawnWeight(types);
  const double share = static_cast<double>(target) / static_cast<double>(types.Total);
  std::int64_t left = target, available = types.Total;
  c.assign(T, 0);
  for (int p = 0; p < T; ++p) {
    const int t = table.Order[p];
    const std::int64_t w = types.Weight[t];
    const int m = types.Size[t];
    const double fraction = w == 0 ? share : std::clamp(static_cast<double>(left) / static_cast<double>(available), 0.0, 1.0);
    available -= w * m;
    const int target = std::binomial_distribution<int>(m, fraction)(random);
    const auto fits = [&](int j) {
      return j >= 0 && j <= m && (w == 0 || j <= left / w) && table.Reach(p + 1, left - j * w);
    };
    int chosen = -1;
    const bool upFirst = random() & 1;
    for (int d = 0; d <= m && chosen < 0; ++d) {
      const int a = upFirst ? target + d : target - d, b = upFirst ? target - d : target + d;
      chosen = fits(a) ? a : fits(b) ? b : -1;
    }
    if (chosen < 0) return false;
    c[t] = chosen;
    left -= chosen * w;
  }
  return left == 0;
}

}  // namespace

std::int64_t QuotaTableBits(const PlayerTypes& types) {
  const std::int64_t rows = types.Count() + 1;
  const std::int64_t target = std::max<std::int64_t>(DrawnWeight(types), 0);
  if (target + 1 > kMaxQuotaTableBits / rows) return kMaxQuotaTableBits + 1;
  return rows * (target + 1);
}

std::optional<std::vector<Counts>> DrawQuotaCounts(const PlayerTypes& types, int tables, int perTable,
                                                   std::uint64_t seed) {
  std::vector<Counts> drawn;
  if (types.Quota > types.Total) return drawn;
  if (QuotaTableBits(types) > kMaxQuotaTableBits) return std::nullopt;
  const bool complements = DrawnWeight(types) < types.Quota;
  std::mt19937_64 random(seed);
  std::set<Counts> seen;
  std::vector<int> order(types.Count());
  std::iota(order.begin(), order.end(), 0);
  Counts c;
  for (int k = 0; k < tables; ++k) {
    std::shuffle(order.begin(), order.end(), random);
    const SuffixTable table = BuildTable(types, order);
    if (!table.Reach(0, DrawnWeight(types))) return drawn;  // no coalition weighs the quota
    int found = 0;
    // Few count vectors of that weight repeat: the attempts end all the same.
    for (int attempt = 0; attempt < 4 * perTable && found < perTable; ++attempt) {
      if (!Draw(types, table, random, c)) continue;
      if (complements)
        for (int t = 0; t < types.Count(); ++t) c[t] = types.Size[t] - c[t];
      if (!types.Proper(c) || !seen.insert(c).second) continue;
      drawn.push_back(c);
      ++found;
    }
  }
  return drawn;
}

}  // namespace nucleolus
