#include <algorithm>
#include <cmath>

#include "format.hpp"
#include "solver.hpp"
#include "tolerances.hpp"

namespace karvos {
namespace {

void AddOpenRow(LpState& state, const std::vector<double>& candidate) {
  const int n = state.PlayerCount;
  const int S1 = state.GeRowCount + 1;
  const int R = state.RowCount + 1;
  state.GeRowCount = S1;
  state.RowCount = R;
  EnsureRowCapacity(state, R + 2);
  auto& rows = state.ConstraintRows;
  auto& rhs = state.RightHandSides;

  for (int j = 1; j <= n; ++j) rows[R][j] = rows[S1][j];
  rows[R][n + 1] = 0.0L;
  rhs[R] = rhs[S1];

  for (int j = 1; j <= n; ++j) rows[S1][j] = candidate[j - 1];
  rows[S1][n + 1] = -1.0L;
  rhs[S1] = 0.0L;
}

// The value of the LP, rounded to double, as the level of the rows it fixes. Coalitions
// tied at a level fixed before come back and are fixed again, each time at the LP
// value rounded anew; the literal steps store those doubles, some ulps apart, until
// phase one finds the dependent equality rows inconsistent. A value within tolerance
// of an equality row's right-hand side is that row's level, and the sound steps store
// that row's double.
double FixedLevel(LpState& state, double a) {
  const auto& rhs = state.RightHandSides;
  int near = 0;
  for (int r = state.GeRowCount + 1; r <= state.RowCount; ++r) {
    if (rhs[r] == static_cast<long double>(a)) return a;
    if (near == 0 && std::fabs(rhs[r] - static_cast<long double>(a)) <= kTolerance) near = r;
  }
  if (near == 0) return a;
  state.Faults.LevelDrift += 1;
  return state.Literal() ? a : static_cast<double>(rhs[near]);
}

void FixBindingRows(LpState& state, double a, const std::vector<int>& binding, int bindingCount) {
  const int n = state.PlayerCount;
  auto& rows = state.ConstraintRows;
  auto& rhs = state.RightHandSides;
  const double level = FixedLevel(state, a);

  std::vector<long double> copies(static_cast<std::size_t>(bindingCount) * (n + 1));
  for (int t = 1; t <= bindingCount; ++t) {
    long double* copy = copies.data() + static_cast<std::size_t>(t - 1) * (n + 1);
    for (int j = 1; j <= n; ++j) copy[j - 1] = rows[binding[t - 1]][j];
    copy[n] = 0.0L;
  }

  int next = 1;
  for (int r = 1; r <= state.GeRowCount; ++r) {
    if (std::find(binding.begin(), binding.begin() + bindingCount, r) != binding.begin() + bindingCount) {
      continue;
    }
    for (int j = 1; j <= n + 1; ++j) rows[next][j] = rows[r][j];
    rhs[next] = rhs[r];
    ++next;
  }

  state.GeRowCount -= bindingCount;
  state.EqRowCount += bindingCount;

  for (int t = 1; t <= bindingCount; ++t) {
    const long double* copy = copies.data() + static_cast<std::size_t>(t - 1) * (n + 1);
    const int row = state.GeRowCount + t;
    for (int j = 1; j <= n + 1; ++j) rows[row][j] = copy[j - 1];
    rhs[row] = level;
  }
}

}  // namespace

void WriteNucleolus(const LpState& state, std::ostream& out) {
  const int n = state.PlayerCount;
  const int r = state.RestartCount % n;
  for (int i = 1; i <= n; ++i) {
    const int k = i <= r ? n - r + i : i - r;
    out << "Nuk[";
    common::WriteInt(out, i, 0);
    out << "]=";
    common::WriteReal(out, state.LpSolution[k], 3, 7);
    out << '\n';
  }
}

void LexicographicStep(LpState& state, std::ostream& out, bool unique, const std::vector<double>& candidate,
                       double b, double a, const std::vector<int>& binding, int bindingCount) {
  const long double gap = static_cast<long double>(a) - static_cast<long double>(b);
  if (gap > kTolerance) {
    AddOpenRow(state, candidate);
  } else if (unique || bindingCount == 0) {
    WriteNucleolus(state, out);
    state.Finished = true;
  } else {
    FixBindingRows(state, a, binding, bindingCount);
  }

  // Clears what the simplex left of its two cost rows.
  const int R = state.RowCount;
  EnsureRowCapacity(state, R + 2);
  for (int j = 1; j <= state.PlayerCount + 1; ++j) {
    state.ConstraintRows[R + 1][j] = 0.0L;
    state.ConstraintRows[R + 2][j] = 0.0L;
  }
}

}  // namespace karvos
