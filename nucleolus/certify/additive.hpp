// Additive games (v(S) the sum of its members' own values; the zero game among them): the
// nucleolus and the prenucleolus are the players' own values, every excess is 0, and the
// one level of the sequence is 0. The check is one exact pass over the table, with no LP
// and no memory beyond the game's, so such a game of any size is answered at once.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <vector>

#include "game/game.hpp"

namespace nucleolus {

// The players' own values v({i}), exactly, when the general game is additive; none
// otherwise (and for a voting game).
std::optional<std::vector<mpq_class>> AdditiveValues(const Game& game);

}  // namespace nucleolus
