// A game as the nucleolus program holds it: doubles for the LPs and oracles, and what
// the exact certification needs to recover every number of the file exactly.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nucleolus {

enum class GameKind { General, Voting };

struct VotingRule;  // voting_rule.hpp

// Every number of the file as an exact rational. When each token has at most
// DecimalPlaces decimals and |token| * 10^DecimalPlaces < 2^50, the token equals
// round(double(token) * 10^DecimalPlaces) / 10^DecimalPlaces, so the doubles alone
// recover it and Rationals stays empty; otherwise Rationals holds every value, unless
// Shortest says that each number is the shortest decimal of its double (a float64 table,
// game/double_decimal.hpp): then that is made where it is needed, never for all 2^n.
struct ExactNumbers {
  int DecimalPlaces = 0;
  std::vector<mpq_class> Rationals;  // empty, or indexed like the doubles it backs
  bool Shortest = false;             // Rationals empty, each number its double's shortest decimal
};

struct Game {
  GameKind Kind = GameKind::General;
  int Players = 0;  // n
  std::string Source;  // the file name as given, "-" for standard input

  // General game: v(S) by bit mask (bit i = player i + 1), 2^n entries, Values[0] = 0.
  // Voting game: left empty (v(S) = 1 when the weight of S reaches the quota).
  std::vector<double> Values;
  ExactNumbers ExactValues;  // backs Values

  // Voting game: quota and weights [0..n-1] as read.
  double Quota = 0;
  std::vector<double> Weights;
  ExactNumbers ExactVoting;  // backs {Quota, Weights...}: index 0 the quota, i + 1 weight i
  bool IntegerWeights = false;  // quota and weights are integers that fit IntegerQuota's type
  std::int64_t IntegerQuota = 0;
  std::vector<std::int64_t> IntegerWeightValues;  // [0..n-1] when IntegerWeights
  // Voting game of several weighted rules: S wins when it passes Rule. Quota and Weights
  // are then empty and IntegerWeights false.
  std::shared_ptr<const VotingRule> Rule;
};

}  // namespace nucleolus
