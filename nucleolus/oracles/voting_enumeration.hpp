// The oracle of a voting game whose weights the weight tables cannot take (non-integer
// weights, or a quota too large): every coalition, in blocks, on every core.
#pragma once

#include <memory>

#include "game/game.hpp"
#include "oracles/oracle.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {

// Requires 2 <= game.Players <= kVotingMaxEnumerationPlayers.
std::unique_ptr<Oracle> MakeVotingEnumerationOracle(const Game& game);

}  // namespace nucleolus
