/*
 * Multiplies the first l rows of the basis inverse by the entering column m and leaves the result
 * in U, where UpdateBasis reads it.
 */
#include "simplex.hpp"

namespace karvos {

void ComputeEnteringColumn(const LpState& state, SimplexWork& work) {
  const int R = work.R, C = work.C, K = work.K, m = work.m;
  const auto& G = state.BasisInverse;
  const auto& rows = state.ConstraintRows;
  for (int i = 1; i <= work.l; ++i) {
    const long double* Gi = G[i];
    long double u;
    if (m <= C) {
      u = 0.0L;
      for (int k = 1; k <= R + 2; ++k) u += Gi[k] * rows[k][m];
    } else if (m <= C + K) {
      const int r = m - C;
      // Such a column is 1 in row r and -1 in row R + 2, so two entries replace the sum.
      u = Gi[r] - Gi[R + 2];
    } else {
      const int r = m - C;
      u = -Gi[r] + Gi[R + 2];
    }
    work.U[i] = u;
  }
}

}  // namespace karvos
