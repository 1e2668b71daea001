// The final point from the equations the LP sequence fixed, in long double: the LP's
// vertex carries the library's round-off, these equations determine the point.
#pragma once

#include <vector>

#include "certify/certify.hpp"
#include "game/game_values.hpp"

namespace nucleolus {

// x(N) = v(N), x(S) + t_k = v(S) for S fixed by LP k (|S| t_k per capita), x_i = v({i}) for the fixed players,
// solved by least squares (Householder QR). Unknowns x_0..x_{n-1}, then t_0..t_{K-1}, in
// the game's scale (values divided by `scale`). False when the system looks singular or
// inconsistent; `solution` is then of no use.
bool SolveFixedEquations(const FixedStructure& fixed, const CoalitionValues& values, double scale,
                         const std::vector<double>& lowerBounds, std::vector<long double>& solution);

}  // namespace nucleolus
