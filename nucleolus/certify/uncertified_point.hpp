// A voting game's answer that the certification could not confirm, kept to what the
// nucleolus must be: players alike (equal weights in every rule) are paid alike, a player
// of weight 0 in every rule (a null player) gets 0, and the levels fall.
#pragma once

#include <vector>

#include "game/game.hpp"

namespace nucleolus {

// Averages the payoffs over each class of players alike, sets null players to 0 and
// rescales the rest to v(N) = 1; sorts the levels largest first. General games only get
// their levels sorted (symmetries there are not known).
void KeepNucleolusShape(const Game& game, std::vector<double>& payoffs, std::vector<double>& levels);

}  // namespace nucleolus
