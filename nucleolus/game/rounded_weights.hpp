// A nearby voting game in weights of at most 53 bits, for the float solve only: the float
// oracles take integer weights within 62 bits (the branch and bound, the tables) and list
// every coalition otherwise (2^n a query: a minute at 36 players, refused past 36). Each
// weight is shifted right by the same k bits (floor), the quota rounded up; coalitions
// whose weight lies within n 2^k of the quota may win or lose otherwise, so the nearby
// game's structure serves only as the exact certificate's hint, which any content may be.
#pragma once

#include <optional>

#include "game/game.hpp"

namespace nucleolus {

// Past this many players (where the exact checks stop listing coalitions); up to it the
// listing oracle's 2^n a query take a second or so.
inline constexpr int kRoundedWeightsPastPlayers = 30;

// nullopt unless the game is of one rule with exact weights >= 0 and a quota > 0 whose
// total (after the weights' denominators) passes 53 bits.
std::optional<Game> RoundedWeights(const Game& game);

}  // namespace nucleolus
