// The oracles of a weighted voting game: dynamic programming over integer weights, a branch
// and bound over the players where the weights are large, or an
// enumeration of the coalitions where the weights are not integers.
#pragma once

#include <memory>

#include "game/game.hpp"
#include "oracles/oracle.hpp"

namespace nucleolus {

// The weight tables when the weights are integers and the tables fit in
// kVotingMaxTableCells; otherwise the enumeration, up to kVotingMaxEnumerationPlayers;
// otherwise throws GameReadError naming game.Source. The game must outlive the oracle.
std::unique_ptr<Oracle> MakeVotingOracle(const Game& game);

// True when MakeVotingOracle would list every coalition or refuse the game: one rule whose
// exact weights fit neither the weight tables nor the branch and bound's 62 bits.
bool VotingOracleListsEveryCoalition(const Game& game);

}  // namespace nucleolus
