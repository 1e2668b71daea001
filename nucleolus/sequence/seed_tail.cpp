#include "sequence/seed_tail.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "oracles/reach_bits.hpp"

namespace nucleolus {
namespace {

// Draws made from one shuffle of the players (one tail) before the next shuffle.
constexpr int kDrawsPerTail = 32;
// Attempts per wanted coalition before the search gives up.
constexpr int kAttemptsPerDraw = 8;

// reach[k]: the weights that tail players k.. can make, as bits up to `top`.
struct TailTable {
  std::vector<int> Players;           // the tail, in order
  std::int64_t Top = 0;               // the tail's total weight
  std::int64_t Words = 0;             // words per row
  std::vector<std::uint64_t> Reach;   // (Players.size() + 1) rows of Words

  const std::uint64_t* Row(std::size_t k) const { return Reach.data() + k * Words; }
  bool Has(std::size_t k, std::int64_t r) const {
    return r >= 0 && r <= Top && ((Row(k)[r / 64] >> (r % 64)) & 1);
  }
};

TailTable BuildTail(const std::vector<std::int64_t>& weights, std::vector<int> players) {
  TailTable t;
  t.Players = std::move(players);
  for (int i : t.Players) t.Top += weights[i];
  t.Words = t.Top / 64 + 1;
  const std::size_t m = t.Players.size();
  t.Reach.assign((m + 1) * t.Words, 0);
  t.Reach[m * t.Words] = 1;
  for (std::size_t k = m; k-- > 0;) {
    const std::uint64_t* from = t.Reach.data() + (k + 1) * t.Words;
    std::uint64_t* to = t.Reach.data() + k * t.Words;
    std::copy_n(from, t.Words, to);
    OrShifted(to, t.Words, weights[t.Players[k]]);
  }
  return t;
}

}  // namespace

std::vector<Coalition> ExactQuotaCoalitions(const std::vector<std::int64_t>& weights, std::int64_t quota, int count,
                                            double tableBits, std::mt19937_64& random) {
  const int n = static_cast<int>(weights.size());
  std::int64_t total = 0;
  for (std::int64_t w : weights) total += w;
  if (quota <= 0 || quota > total || count <= 0) return {};
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  const double p = static_cast<double>(quota) / static_cast<double>(total);
  std::bernoulli_distribution take(p);
  std::set<Coalition> drawn;
  int attempts = count * kAttemptsPerDraw;
  while (static_cast<int>(drawn.size()) < count && attempts > 0) {
    std::shuffle(order.begin(), order.end(), random);
    // The tail grows until its 2^m subsets outnumber its weights many times over (its middle
    // weights are then all reachable) or its table reaches the size limit.
    std::int64_t tailWeight = 0;
    int m = 0;
    while (m < n && m < 62) {
      const std::int64_t next = tailWeight + weights[order[n - 1 - m]];
      if (static_cast<double>(m + 2) * static_cast<double>(next + 64) > tableBits) break;
      tailWeight = next;
      ++m;
      if (std::ldexp(1.0, m) >= 64.0 * static_cast<double>(tailWeight + 1)) break;
    }
    if (m == 0) return {};
    const TailTable tail = BuildTail(weights, std::vector<int>(order.end() - m, order.end()));
    const std::int64_t mid = tail.Top / 2, spread = std::max<std::int64_t>(tail.Top / 8, 1);
    for (int draw = 0; draw < kDrawsPerTail && attempts > 0 && static_cast<int>(drawn.size()) < count; ++draw) {
      --attempts;
      // The head: each player with probability p while the deficit stays above the tail's
      // middle less the spread, then filled up to within the spread of it.
      Coalition s(n);
      std::int64_t left = quota;
      const std::int64_t floor = mid - spread;
      for (int k = 0; k < n - m; ++k) {
        const std::int64_t w = weights[order[k]];
        if (left - w >= floor && take(random)) {
          s.Add(order[k]);
          left -= w;
        }
      }
      for (int k = 0; k < n - m && left > mid + spread; ++k) {
        const std::int64_t w = weights[order[k]];
        if (!s.Has(order[k]) && left - w >= floor) {
          s.Add(order[k]);
          left -= w;
        }
      }
      // A weight the tail cannot make: one head player in or out may leave one it can.
      for (int k = 0; k < n - m && !tail.Has(0, left); ++k) {
        const std::int64_t w = weights[order[k]];
        const std::int64_t moved = s.Has(order[k]) ? left + w : left - w;
        if (moved < 0 || !tail.Has(0, moved)) continue;
        if (s.Has(order[k])) s.Remove(order[k]);
        else s.Add(order[k]);
        left = moved;
      }
      if (!tail.Has(0, left)) continue;
      for (std::size_t k = 0; k < tail.Players.size(); ++k) {
        const std::int64_t w = weights[tail.Players[k]];
        const bool in = tail.Has(k + 1, left - w), out = tail.Has(k + 1, left);
        if (in && (!out || take(random))) {
          s.Add(tail.Players[k]);
          left -= w;
        }
      }
      drawn.insert(std::move(s));
    }
  }
  std::vector<Coalition> out(drawn.begin(), drawn.end());
  std::shuffle(out.begin(), out.end(), random);
  return out;
}

}  // namespace nucleolus
