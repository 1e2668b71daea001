// The same voting game in smaller weights. With weights w_i = g a_i + r_i (0 <= r_i < g)
// whose remainders add up to R < g, and the quota q = g a + r, a coalition's weight
// g a(S) + r(S) has 0 <= r(S) <= R < g, so w(S) >= q compares (a(S), r(S)) with (a, r)
// lexicographically. So do the weights (R + 1) a_i + r_i against the quota (R + 1) a + r
// when r <= R, or against (R + 1)(a + 1) when r > R (no r(S) reaches r then): every
// coalition wins or loses as before. A copy of a small game with its weights times 10^6
// plus 1 comes back to about the small game; types of weights near 10^6 to small numbers.
#pragma once

#include <cstddef>
#include <optional>

#include "game/game.hpp"

namespace nucleolus {

// The game with weights at least halved in total, when some g (a power of 2 or 10) allows
// it; nullopt otherwise (and for rules, general games, weights not >= 0).
std::optional<Game> SmallerEquivalentWeights(const Game& game);

// Count vectors each half of the types may have at most for RoundedEquivalentWeights.
inline constexpr std::size_t kRoundedTypeHalfVectors = std::size_t{1} << 20;

// The same game in its weights rounded to multiples of 2^j, for a game whose players fall
// into few types (equal weights). Players of a type are interchangeable, so a coalition
// wins by its count vector c (c_t members of type t) alone. A meet in the middle over the
// count vectors of two halves of the types (each at most kRoundedTypeHalfVectors) finds,
// exactly, the least rounded weight U of a winning c and the largest L of a losing one:
// when L < U the rounded weights with quota U make every coalition win or lose as before.
// The largest such j is searched for (each tried j checked so); nullopt when none at least
// halves the total, and for rules, general games, weights not >= 0.
std::optional<Game> RoundedEquivalentWeights(const Game& game);

}  // namespace nucleolus
