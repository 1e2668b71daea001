// The oracle of a voting game with weights of any size: a best-first branch and bound over
// the players, whose work depends on the players and the payoffs, not on the weights.
#pragma once

#include <memory>

#include "game/game.hpp"
#include "oracles/oracle.hpp"

namespace nucleolus {

// True when the exact weights scale to integers the search can take (>= 0, quota > 0,
// sums within 62 bits): decimals and fractions too.
bool BranchBoundSuits(const Game& game);

// Requires BranchBoundSuits(game). The game must outlive the oracle.
std::unique_ptr<Oracle> MakeBranchBoundOracle(const Game& game);

}  // namespace nucleolus
