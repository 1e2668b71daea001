// The oracles of a voting game of several weighted rules (Game::Rule): up to
// kRulesEnumerateUpTo players a pass over every coalition on every core, beyond a branch and
// bound over the players that lists coalitions by decreasing excess. Neither cost grows with
// the size of the weights.
#pragma once

#include <cstdint>
#include <memory>

#include "game/game.hpp"
#include "oracles/oracle.hpp"

namespace nucleolus {

// Nodes one query visits (and steps of its bounds) at most; past them it returns what it
// has and counts the query in OracleCounters::CutShort.
inline constexpr std::int64_t kRulesMaxNodes = std::int64_t{1} << 27;

inline constexpr int kRulesEnumerateUpTo = 30;

// The game must have a Rule and outlive the oracle. maxNodes: the search's work limit; a
// limit other than the default asks for the search at any number of players (tests).
std::unique_ptr<Oracle> MakeRulesOracle(const Game& game, std::int64_t maxNodes = kRulesMaxNodes);

}  // namespace nucleolus
