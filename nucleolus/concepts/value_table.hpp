// A voting game as a general game with the same coalition values (v(N) = 1), for the
// concepts that need every coalition's value: the per-capita nucleolus of a voting game.
#pragma once

#include "game/game.hpp"

namespace nucleolus {

inline constexpr int kValueTablePlayers = 28;  // as many as a general game file holds

// (Made in size_sums.cpp, from the same blocked weight sums as the listing there.)
// Throws GameReadError (naming game.Source) past kValueTablePlayers players; weights of
// any size at their common denominator.
Game VotingAsGeneral(const Game& game);

}  // namespace nucleolus
