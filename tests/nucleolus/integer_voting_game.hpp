// A voting game of integer quota and weights built as the reader builds one, for the tests
// of the voting oracles and sequences.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game.hpp"

namespace nucleolus {

inline Game IntegerGame(std::int64_t quota, const std::vector<std::int64_t>& weights) {
  Game g;
  g.Kind = GameKind::Voting;
  g.Players = static_cast<int>(weights.size());
  g.Quota = static_cast<double>(quota);
  for (std::int64_t w : weights) g.Weights.push_back(static_cast<double>(w));
  g.IntegerWeights = true;
  g.IntegerQuota = quota;
  g.IntegerWeightValues = weights;
  return g;
}

}  // namespace nucleolus
