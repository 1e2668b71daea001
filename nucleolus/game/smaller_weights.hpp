// The same voting game in smaller weights. With weights w_i = g a_i + r_i (0 <= r_i < g)
// whose remainders add up to R < g, and the quota q = g a + r, a coalition's weight
// g a(S) + r(S) has 0 <= r(S) <= R < g, so w(S) >= q compares (a(S), r(S)) with (a, r)
// lexicographically. So do the weights (R + 1) a_i + r_i against the quota (R + 1) a + r
// when r <= R, or against (R + 1)(a + 1) when r > R (no r(S) reaches r then): every
// coalition wins or loses as before. A copy of a small game with its weights times 10^6
// plus 1 comes back to about the small game; types of weights near 10^6 to small numbers.
#pragma once

#include <optional>

#include "game/game.hpp"

namespace nucleolus {

// The game with weights at least halved in total, when some g (a power of 2 or 10) allows
// it; nullopt otherwise (and for rules, general games, weights not >= 0).
std::optional<Game> SmallerEquivalentWeights(const Game& game);

}  // namespace nucleolus
