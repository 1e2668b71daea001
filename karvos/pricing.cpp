/*
 * Computes the reduced cost of each structural, slack and surplus column from the active cost row
 * of the basis inverse, and notes the entering candidate in work.m. Artificials are not priced, so
 * one that has left the basis cannot return.
 */
#include "simplex.hpp"

namespace karvos {

void PriceColumns(const LpState& state, SimplexWork& work) {
  const int R = work.R, C = work.C, K = work.K;
  const long double* Gl = state.BasisInverse[work.l];
  const auto& rows = state.ConstraintRows;
  const long double eps = work.tolerance;

  work.best = 0.0L;
  for (int j = 1; j <= work.PricedColumns(); ++j) {
    long double d;
    if (j <= C) {
      d = 0.0L;
      for (int i = 1; i <= R + 2; ++i) d += Gl[i] * rows[i][j];
    } else if (j <= C + K) {
      const int r = j - C;
      d = work.phaseOne ? Gl[r] - Gl[R + 2] : Gl[r];
    } else {
      const int r = j - C;
      // A surplus column is a negative unit vector; in phase one it also has an entry in cost row
      // R + 2.
      d = work.phaseOne ? -Gl[r] + Gl[R + 2] : -Gl[r];
    }
    work.ReducedCosts[j - 1] = d;
    // Within tolerance of the best, the later column wins.
    if (d < work.best + eps) {
      work.best = d;
      work.m = j;
    }
  }
}

}  // namespace karvos
