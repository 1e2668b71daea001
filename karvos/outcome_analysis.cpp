/*
 * Turns the final basis of a simplex call into what the sequence reads: the point, the LP value,
 * the payoffs, uniqueness and the binding open rows. It relies on the reduced costs of the last
 * pricing pass, so it must run before they are overwritten.
 */
#include <cmath>

#include "simplex.hpp"
#include "solver.hpp"
#include "tolerances.hpp"

namespace karvos {
namespace {

bool IsBasic(const LpState& state, const SimplexWork& work, int column) {
  for (int i = 1; i <= work.R; ++i) {
    if (state.BasisColumns[i] == column) return true;
  }
  return false;
}

// Uniqueness and binding rows from the reduced costs of the last pricing pass.
void AnalyseOpenRows(LpState& state, const SimplexWork& work) {
  const long double eps = work.tolerance;
  state.SolutionUnique = true;
  for (int j = 1; j <= work.PricedColumns(); ++j) {
    // A nonbasic column priced at about zero could enter without changing the value, so another
    // optimum may exist.
    if (!IsBasic(state, work, j) && std::fabs(work.ReducedCosts[j - 1]) <= eps) {
      state.SolutionUnique = false;
      break;
    }
  }
  state.BindingCount = 0;
  for (int j = work.C + 1; j <= work.PricedColumns(); ++j) {
    // A nonzero reduced cost on a nonbasic surplus column means its row is tight at every optimum.
    // With C = 4, column 6 belongs to open row 2.
    if (!IsBasic(state, work, j) && std::fabs(work.ReducedCosts[j - 1]) >= eps) {
      state.BindingCount += 1;
      if (state.BindingRows.size() < static_cast<std::size_t>(state.BindingCount)) {
        state.BindingRows.resize(static_cast<std::size_t>(state.BindingCount), 0);
      }
      state.BindingRows[state.BindingCount - 1] = j - work.C;
    }
  }
}

}  // namespace

void AnalyseOutcome(LpState& state, SimplexWork& work) {
  const int R = work.R, C = work.C, n = state.PlayerCount;
  const long double eps = work.tolerance;
  if (work.S1 > 0) AnalyseOpenRows(state, work);
  if (state.LpInfeasible) return;

  for (int j = 1; j <= n + 1; ++j) state.LpSolution[j] = 0.0L;
  for (int i = 1; i <= R; ++i) {
    // Nonbasic variables stay zero; slack, surplus and artificial columns lie beyond C and are
    // skipped.
    const int c = state.BasisColumns[i];
    if (c <= C) state.LpSolution[c] = state.BasicValues[i];
  }

  if (!state.LpUnbounded) {
    state.LpValue = state.BasicValues[R + 1];
  } else if (work.S1 == 0 && work.S2 == n) {
    // Without open rows nothing limits e, so the LP is unbounded by construction. The n equality
    // rows then settle the payoffs only if their matrix is nonsingular.
    state.Determinant = ComputeDeterminant(work.S2, state.ConstraintRows);
    if (std::fabs(static_cast<long double>(state.Determinant)) < eps) {
      state.SolutionUnique = false;
      state.LpValue = kUndeterminedLpValue;
    } else {
      state.LpValue = kDeterminedLpValue;
      state.SolutionUnique = true;
    }
  } else if (work.S1 == 0) {
    state.SolutionUnique = false;
    state.LpValue = kUndeterminedLpValue;
  }

  // This also lifts slightly negative round-off to zero before the oracle uses the payoffs.
  for (int i = 1; i <= n; ++i) {
    state.PayoffValues[i - 1] =
        state.LpSolution[i] < eps ? 0.0 : static_cast<double>(state.LpSolution[i]);
  }
}

}  // namespace karvos
