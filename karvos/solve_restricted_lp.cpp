/*
 * Solves one linear program from scratch by a two-phase simplex and leaves the result in LpState.
 * SolveRestrictedLp sizes the shared arrays, SetUp writes an all-artificial starting basis into
 * them, and Pass is repeated until it sets stop or the pivot cap is exceeded. Only a stopped run
 * goes on to AnalyseOutcome.
 */
#include "simplex.hpp"
#include "solver.hpp"

namespace karvos {
namespace {

void SetUp(LpState& state, SimplexWork& work) {
  const int R = work.R, C = work.C;
  auto& rows = state.ConstraintRows;
  for (int j = 1; j <= C; ++j) {
    rows[R + 1][j] = state.CostRow[j];
    long double sum = 0.0L;
    for (int i = 1; i <= R; ++i) sum += rows[i][j];
    // Minus the column sum is the reduced cost of column j while every artificial is basic at cost
    // 1. Entries 1 and 2 in two rows give -3: raising x_j by 1 lowers the artificials' sum by 3.
    rows[R + 2][j] = -sum;
  }

  auto& B = state.BasicValues;
  long double rhsSum = 0.0L;
  for (int i = 1; i <= R; ++i) {
    state.BasisColumns[i] = C + work.K + work.S1 + i;
    B[i] = state.RightHandSides[i];
    rhsSum += state.RightHandSides[i];
  }
  B[R + 1] = 0.0L;
  B[R + 2] = -rhsSum;

  auto& G = state.BasisInverse;
  for (int i = 1; i <= R + 2; ++i) {
    long double* row = G[i];
    for (int k = 1; k <= R + 2; ++k) row[k] = 0.0L;
    row[i] = 1.0L;
  }
  work.phaseOne = true;
  work.l = R + 2;
}

// One pass: phase switch, pricing, stop test, entering column, ratio test, pivot.
void Pass(LpState& state, SimplexWork& work) {
  SwitchPhase(state, work);
  PriceColumns(state, work);
  if (work.best > -work.tolerance) {
    // Returning without stop lets the next pass price again, now against the cost row.
    if (work.phaseOne && PhaseOneEndsFeasible(state, work)) return;
    if (work.phaseOne) state.LpInfeasible = true;
    work.stop = true;
    return;
  }
  ComputeEnteringColumn(state, work);
  if (!RatioTest(state, work)) {
    state.LpUnbounded = true;
    work.stop = true;
    return;
  }
  UpdateBasis(state, work);
}

}  // namespace

void SolveRestrictedLp(LpState& state, long double tolerance, int pivotCap) {
  SimplexWork work;
  work.R = state.RowCount;
  work.C = state.ColumnCount;
  work.K = state.LeRowCount;
  work.S1 = state.GeRowCount;
  work.S2 = state.EqRowCount;
  work.tolerance = tolerance;

  state.LpCount += 1;
  work.pivots = 0;
  state.LpInfeasible = false;
  state.LpUnbounded = false;
  work.ReducedCosts.assign(static_cast<std::size_t>(work.PricedColumns()), 0.0L);
  work.U.assign(static_cast<std::size_t>(work.R) + 3, 0.0L);

  EnsureRowCapacity(state, work.R + 2);
  state.BasisInverse.EnsureOrder(work.R + 2);
  if (state.BasicValues.size() < static_cast<std::size_t>(work.R) + 3) {
    state.BasicValues.resize(static_cast<std::size_t>(work.R) + 3, 0.0L);
  }
  if (state.BasisColumns.size() < static_cast<std::size_t>(work.R) + 1) {
    state.BasisColumns.resize(static_cast<std::size_t>(work.R) + 1, 0);
  }

  SetUp(state, work);
  while (true) {
    Pass(state, work);
    // This return skips AnalyseOutcome, so the caller must look for the requested restart before
    // it reads a solution.
    if (work.pivots > pivotCap) {
      RotateWeightsForRestart(state);
      return;
    }
    if (work.stop) break;
  }
  AnalyseOutcome(state, work);
}

}  // namespace karvos
