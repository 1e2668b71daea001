// Coalitions of weight exactly the quota, drawn when the table of weights every suffix of
// the players can make would not fit (many players, or large weights): the players but a
// short tail are drawn at random up to about the quota less half the tail's weight, and the
// tail's own table of reachable weights makes up the difference exactly.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "game/coalition.hpp"

namespace nucleolus {

// Up to `count` distinct coalitions of weight `quota` (weights nonnegative, quota
// positive); fewer or none when the draws keep missing it. Every one is a minimal
// winning weight's coalition: nothing lighter wins.
std::vector<Coalition> ExactQuotaCoalitions(const std::vector<std::int64_t>& weights, std::int64_t quota, int count,
                                            double tableBits, std::mt19937_64& random);

}  // namespace nucleolus
