#include "simplex.hpp"

namespace karvos {

void UpdateBasis(LpState& state, SimplexWork& work) {
  const int R = work.R, g = work.g;
  auto& G = state.BasisInverse;
  auto& B = state.BasicValues;
  const auto& U = work.U;

  state.PivotCount += 1;
  work.pivots += 1;
  state.BasisColumns[g] = work.m;

  long double* Gg = G[g];
  const long double f = 1.0L / U[g];
  for (int k = 1; k <= R; ++k) Gg[k] = Gg[k] * f;

  // In phase two l = R + 1: row R + 2 and B[R + 2] are left as they are.
  for (int E = 1; E <= work.l; ++E) {
    if (E == g) continue;
    const long double uE = U[E];
    B[E] = B[E] - work.theta * uE;
    long double* GE = G[E];
    for (int k = 1; k <= R; ++k) GE[k] = GE[k] - Gg[k] * uE;
  }
  B[g] = work.theta;
}

}  // namespace karvos
