// The oracle of a voting game with integer weights: the coalitions of largest excess from
// a dynamic programme over weights, listed in order by a best-first search on its table.
#pragma once

#include <cstdint>
#include <memory>

#include "game/game.hpp"
#include "oracles/oracle.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {

// Cells the weight tables of this game need, or -1 when the weights do not suit them.
std::int64_t VotingTableCells(const Game& game);

// Requires game.IntegerWeights and VotingTableCells(game) within kVotingMaxTableCells.
std::unique_ptr<Oracle> MakeWeightDpOracle(const Game& game);

}  // namespace nucleolus
