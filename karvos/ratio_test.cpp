#include "simplex.hpp"
#include "tolerances.hpp"

namespace karvos {
namespace {

// Only rows whose entry in the entering column reaches the tolerance limit the step;
// rows with a smaller or negative entry are passed over, artificial or not.
bool RowQualifies(long double u, long double tolerance) { return u >= tolerance; }

// Artificials are not driven out at the phase switch, so in phase two a basic artificial
// with a negative entry grows with the entering column, and the point leaves its
// equality row. Of the rows that the chosen step would raise beyond tolerance (any, when
// nothing bounds the step) the one with the largest entry leaves instead at ratio 0: the
// entering column comes in at its current value. An entry of round-off size moves its
// artificial by round-off only, and a pivot on it would wreck the basis inverse, so
// while the step is bounded only entries beyond the pivot tolerance count. Where no
// artificial would grow, the step stays as chosen, and with it the pivots of the run.
bool HoldArtificialsAtZero(LpState& state, SimplexWork& work, bool found) {
  if (work.phaseOne) return found;
  const auto& B = state.BasicValues;
  const long double eps = work.tolerance;
  const long double limit = found ? kPivotTolerance : eps;
  int row = 0;
  for (int i = 1; i <= work.R; ++i) {
    if (state.BasisColumns[i] <= work.PricedColumns() || work.U[i] > -limit) continue;
    if (found && !(B[i] - work.theta * work.U[i] > eps)) continue;
    if (row == 0 || work.U[i] < work.U[row]) row = i;
  }
  if (row == 0) return found;
  state.Faults.ArtificialGrowth += 1;
  if (state.Literal()) return found;
  work.g = row;
  work.theta = 0.0L;
  return true;
}

// Scans rows 1..R in order for the leaving row among those whose entry reaches minPivot.
bool ScanRows(const LpState& state, SimplexWork& work, long double minPivot) {
  const auto& B = state.BasicValues;
  bool found = false;
  long double bestRatio = 0.0L;
  for (int i = 1; i <= work.R; ++i) {
    if (!RowQualifies(work.U[i], minPivot)) continue;
    const long double ratio = B[i] / work.U[i];
    // Within tolerance of the best ratio, the later row wins.
    if (!found || ratio < bestRatio + work.tolerance) {
      found = true;
      bestRatio = ratio;
      work.g = i;
    }
  }
  work.theta = bestRatio;
  return found;
}

}  // namespace

bool RatioTest(LpState& state, SimplexWork& work) {
  bool found = ScanRows(state, work, work.tolerance);
  // An entry this small is round-off of a zero, or too small for the explicit inverse to
  // divide by: either way the pivot wrecks the inverse.
  if (found && work.U[work.g] < kPivotTolerance) {
    state.Faults.TinyPivot += 1;
    if (!state.Literal()) found = ScanRows(state, work, kPivotTolerance);
  }
  return HoldArtificialsAtZero(state, work, found);
}

}  // namespace karvos
