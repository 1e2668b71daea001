// The oracle of a voting game of several weighted rules (Game::Rule): a branch and bound
// over the players that lists coalitions by decreasing excess, whose cost does not grow
// with the size of the weights.
#pragma once

#include <cstdint>
#include <memory>

#include "game/game.hpp"
#include "oracles/oracle.hpp"

namespace nucleolus {

// Nodes one query visits at most; past them it returns what it has and counts the query
// in OracleCounters::CutShort.
inline constexpr std::int64_t kRulesMaxNodes = std::int64_t{1} << 27;

// The game must have a Rule and outlive the oracle. maxNodes: the work limit (tests).
std::unique_ptr<Oracle> MakeRulesOracle(const Game& game, std::int64_t maxNodes = kRulesMaxNodes);

}  // namespace nucleolus
