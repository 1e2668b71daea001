// The steps of one SolveRestrictedLp call and the work state they share.
//
// Columns of the extended problem: 1..C structural (x_1..x_n, e), C+1..C+K slacks of
// the less-or-equal rows (none here), C+K+1..C+K+S1 surpluses of the open rows, then
// one artificial per row, which is never priced. Row R + 1 of the bordered basis inverse
// is the cost row, row R + 2 the phase-one cost row (the sum of the artificials).
#pragma once

#include <vector>

#include "lp_state.hpp"

namespace karvos {

struct SimplexWork {
  int R = 0;   // RowCount
  int C = 0;   // ColumnCount
  int K = 0;   // LeRowCount
  int S1 = 0;  // GeRowCount
  int S2 = 0;  // EqRowCount
  long double tolerance = 0.0L;  // epsilon handed in by the driver
  int l = 0;                     // objective row of G: R + 2 in phase one, R + 1 in phase two
  bool phaseOne = true;
  std::vector<long double> ReducedCosts;  // Array_N, C + K + S1 entries: entry j - 1 for column j
  std::vector<long double> U;             // [1..R + 2] entering column in the current basis
  long double best = 0.0L;   // best reduced cost of the last pricing pass
  int m = 0;                 // entering column
  int g = 0;                 // leaving row
  long double theta = 0.0L;  // ratio of the leaving row
  int pivots = 0;            // pivots of this call
  bool stop = false;         // optimal, infeasible or unbounded

  int PricedColumns() const { return C + K + S1; }
};

// Leaves phase one for good once the artificials' sum is within tolerance of zero.
void SwitchPhase(const LpState& state, SimplexWork& work);

// Phase one stopped with the artificials' sum beyond tolerance: true when the sound steps
// take it for round-off and continue in phase two (row l is then the cost row).
bool PhaseOneEndsFeasible(LpState& state, SimplexWork& work);

// Reduced costs of all priced columns against row l of the basis inverse; sets best and m.
void PriceColumns(const LpState& state, SimplexWork& work);

// U[1..l]: column m expressed in the current basis.
void ComputeEnteringColumn(const LpState& state, SimplexWork& work);

// Chooses the leaving row g and its ratio theta; false when no row limits column m.
// Counts (and in the sound variant prevents) a basic artificial growing in phase two.
bool RatioTest(LpState& state, SimplexWork& work);

// Exchanges the basic variable of row g for column m in G and B.
void UpdateBasis(LpState& state, SimplexWork& work);

// Uniqueness, binding rows, solution, value and payoffs of the finished iteration.
void AnalyseOutcome(LpState& state, SimplexWork& work);

}  // namespace karvos
