// The Shapley value and the Banzhaf value, exact. General games by passes over the value
// table; voting games by counting swings in a weight table (integer weights, or decimal
// weights scaled to integers), or by listing the coalitions of a small game.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.hpp"

namespace nucleolus {

struct PowerValues {
  std::vector<mpq_class> Values;  // phi_i or beta_i, [0..n-1]
  // Voting games: per player, the coalitions S without i that lose while S u {i} wins
  // (with v(N) = 1 as everywhere), and the normalised Banzhaf index swings_i / sum.
  std::vector<mpz_class> Swings;
  std::vector<mpq_class> Normalised;
  std::string Method;  // how it was computed: "value table", "weight table", "coalition listing"
};

// A weighted voting game's weights and quota as integers with the same winning coalitions:
// the exact weights at their common denominator, divided by their common divisor (the quota
// rounded up). False when they do not fit 62 bits. One rule only (game.Rule unset).
bool IntegerVoting(const Game& game, std::vector<std::int64_t>& weights, std::int64_t& quota);

PowerValues ShapleyValue(const Game& game);
PowerValues BanzhafValue(const Game& game);

// Limits. A voting game is listed coalition by coalition up to this many players when
// its weights do not make a weight table of at most kMaxWeightTableBytes (every byte it
// takes: the table, the threads' copies and the counts that come out), or when listing
// costs less: about kListingWorkPerCoalition word operations a coalition.
inline constexpr int kPowerListPlayers = 28;
inline constexpr std::int64_t kMaxWeightTableBytes = std::int64_t{6} << 30;
inline constexpr std::int64_t kListingWorkPerCoalition = 4;
inline constexpr std::int64_t kSmallTableWork = std::int64_t{1} << 24;  // a table this cheap serves
// Word additions of a weight table, at most, as WeightTableWork counts them (every cell of the
// rows up to each player's place): 1000 players of weights up to 100 count 7e10 and take
// 12 s on one core, the sweeps touching only the cells their players reach.
inline constexpr std::int64_t kMaxWeightTableWork = std::int64_t{1'000'000'000'000};

// The pieces, for the tests and the bench.
// Per player i and size s: A[i][s] = sum of v(S) over S with i, |S| = s; T[s] over all S,
// in units of 1/Denominator. From a pass over every coalition.
struct SizeSums {
  int Players = 0;
  mpz_class Denominator = 1;
  std::vector<std::vector<mpz_class>> WithPlayer;  // [i][s], s = 0..n
  std::vector<mpz_class> All;                      // [s]
};
SizeSums SumsBySize(const Game& game);

// A voting game with weights >= 0 and 1 <= quota <= the total weight: per player, the
// coalitions it swings by their size, [i][s], s = 0..n-1; with bySize false only [i][0],
// each player's total. By the rule w(S) >= quota alone (v(N) = 1 is the caller's).
std::vector<std::vector<mpz_class>> SwingsByWeightTable(const std::vector<std::int64_t>& weights,
                                                        std::int64_t quota, bool bySize);
// The bytes its table takes (the threads' copies included), and the word additions that
// fill it; -1 beyond 2^62.
std::int64_t WeightTableBytes(const std::vector<std::int64_t>& weights, std::int64_t quota,
                              bool bySize);
std::int64_t WeightTableWork(const std::vector<std::int64_t>& weights, std::int64_t quota,
                             bool bySize);

}  // namespace nucleolus
