// Players of equal weight as one type. Two players of equal weight are symmetric (swapping
// them maps every coalition to one of equal value), and the nucleolus, being unique and
// invariant under the symmetries of the game, pays them equally. So the nucleolus lies in
// the payoffs constant on types, and a coalition's excess there depends only on its count
// vector c (c_t members of type t, 0 <= c_t <= m_t): e(c) = v(c) - sum_t c_t y_t.
//
// Count vectors are listed by decreasing excess with the tables of voting_weight_dp over
// types instead of classes of one query (types never change), filled in O(states) per type
// by a sliding-window minimum, since a count's cost k y_t is linear in k.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/game.hpp"

namespace nucleolus {

using Counts = std::vector<std::int32_t>;  // [type]

struct PlayerTypes {
  std::int64_t Quota = 0;                // Q >= 1, with the weights divided by their gcd
  std::vector<std::int64_t> Weight;      // [type], strictly decreasing, >= 0
  std::vector<int> Size;                 // [type] m_t >= 1
  std::vector<std::vector<int>> Members; // [type] its players, ascending
  std::vector<int> TypeOf;               // [player]
  std::int64_t Total = 0;                // sum m_t w_t
  int Count() const { return static_cast<int>(Weight.size()); }
  int Players() const { return static_cast<int>(TypeOf.size()); }
  bool Wins(const Counts& c) const;      // c's weight reaches Q (v(N) = 1 is the caller's)
  bool Proper(const Counts& c) const;    // neither the empty set nor N
};

// The types of a voting game whose exact weights are >= 0 with a quota > 0 (decimals and
// fractions scaled to integers), when Q and the weights fit 62 bits; otherwise nullopt.
std::optional<PlayerTypes> MakePlayerTypes(const Game& game);

// Cells (per number type) the two count tables of these types need.
std::int64_t CountTableCells(const PlayerTypes& types);
// The count tables at most, in doubles 2 GiB: twice the weight tables' cap, since one such
// table stands for every player of a type (10,000 players of 20 weights from 1..1000 at a
// quota of two thirds need 140 million cells). The check keeps its 128-bit tables within
// kVotingMaxTableCells (2 GiB of them) and past it lists by doubles with exact excesses.
inline constexpr std::int64_t kTypedMaxTableCells = std::int64_t{256} << 20;

// Count vectors listed one by one where the tables would not fit, up to this many.
inline constexpr std::int64_t kMaxEnumeratedCounts = std::int64_t{1} << 20;
// prod_t (m_t + 1), capped just past kMaxEnumeratedCounts.
std::int64_t CountVectors(const PlayerTypes& types);
bool CountsEnumerable(const PlayerTypes& types);

// The null space modulo p = 2^61 - 1 of the count vectors fixed so far (with m). A count
// vector is settled when it is orthogonal to the whole basis: exact mod p, and a false
// "settled" (probability about 1/p) is caught by the certification.
struct CountSpace {
  int Types = 0;
  std::vector<std::vector<std::uint64_t>> Basis;  // each [type]

  explicit CountSpace(int types = 0);
  int Rank() const { return Types - static_cast<int>(Basis.size()); }
  bool Add(const Counts& c);           // false when c was already in the row space
  bool AddUnit(int type);
  bool IsSettled(const Counts& c) const;
};

struct CountViolation {
  Counts Members;
  double Excess = 0;
};

// Count vectors of largest excess at y (one payoff per type), proper and not settled,
// excess above threshold, at most maxCount, largest first. cutShort is set when the query
// passed over its limit of settled candidates before it was done.
class CountOracle {
 public:
  explicit CountOracle(const PlayerTypes& types);
  ~CountOracle();
  std::vector<CountViolation> MostViolated(const std::vector<double>& y, double threshold,
                                           int maxCount, const CountSpace* settled, bool& cutShort);
  std::int64_t SettledPassedOver() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace nucleolus
