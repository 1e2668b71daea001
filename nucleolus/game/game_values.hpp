// Coalition values of a game as the LPs use them. A voting coalition wins or loses by an
// exact comparison of its weight with the quota, so that a tie decided in the file's
// decimals is never lost to double rounding.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "game/coalition.hpp"
#include "game/game.hpp"

namespace nucleolus {

class CoalitionValues {
 public:
  explicit CoalitionValues(const Game& game);

  double Value(const Coalition& s) const;  // v(S); v(N) for the grand coalition
  double Grand() const;                    // v(N)
  double Singleton(int player) const;      // v({i}), the player's lower bound
  double Scale() const { return scale_; }  // the largest |value|, 1 when all are 0

 private:
  bool Wins(const Coalition& s) const;

  const Game& game_;
  double scale_ = 1;
  // Voting: the quota and weights as integers (the file's decimals scaled away), or
  // exact rationals when the decimals do not fit.
  bool scaledIntegers_ = false;
  __int128 quota_ = 0;
  std::vector<std::int64_t> weights_;
  mpq_class exactQuota_;
  std::vector<mpq_class> exactWeights_;
};

}  // namespace nucleolus
