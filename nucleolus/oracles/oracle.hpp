// The oracles of the constraint generation: given a point, the coalitions of largest
// excess v(S) - x(S) that the fixed coalitions do not already settle.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/coalition.hpp"

namespace nucleolus {

// The linear span of the coalitions (and player bounds) fixed so far, tested modulo a
// 61-bit prime: Directions are random vectors of the null space of the fixed rows mod p.
// S is settled (its payoff sum is fixed, so its excess is a constant) when every
// direction sums to 0 over S. A false "settled" has probability about 1/p per
// coalition; the exact certification catches it.
struct SettledSpace {
  static constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;
  int Players = 0;
  std::vector<std::vector<std::uint64_t>> Directions;  // each [0..n-1], entries < kPrime

  bool IsSettled(const Coalition& s) const;
};

struct Violation {
  Coalition Members;
  double Excess = 0;  // v(S) - x(S) at the queried point
};

struct OracleQuery {
  std::span<const double> Payoffs;  // x, [0..n-1]
  double Threshold = 0;             // report only coalitions with excess above this
  int MaxCount = 1;                 // at most this many, largest excess first
  const SettledSpace* Settled = nullptr;  // skip coalitions this settles; null: skip none
  bool PerCapita = false;  // the excess is (v(S) - x(S)) / |S| (the general oracle only)
};

// What an oracle did over all its queries so far.
struct OracleCounters {
  std::int64_t SettledPassedOver = 0;  // settled candidates it enumerated and skipped
  // Queries that stopped at the oracle's work limit: their answer may miss coalitions
  // above the threshold, so an empty answer from such a query proves nothing.
  std::int64_t CutShort = 0;
};

// Proper nonempty coalitions only (never the empty set or N).
class Oracle {
 public:
  virtual ~Oracle() = default;
  virtual std::vector<Violation> MostViolated(const OracleQuery& query) = 0;
  virtual OracleCounters Counters() const { return {}; }
  // Coalitions a round should ask for, where the oracle knows better than the sequence's
  // default; 0: the default.
  virtual int Batch() const { return 0; }
};

}  // namespace nucleolus
