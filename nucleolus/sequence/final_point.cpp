#include "sequence/final_point.hpp"

#include <algorithm>
#include <cmath>

#include "parallel/team.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

// A square system (columns of a, the rhs last) by LU with partial pivoting in double,
// refined in long double: a third of the reflections' work, at double's speed, and the
// refinement brings the residual to long double's. False when a pivot looks singular or
// the residual stays above kPolishResidual (the reflections then decide).
bool SolveSquare(const std::vector<std::vector<long double>>& a, int n, std::vector<long double>& solution) {
  std::vector<double> lu(static_cast<std::size_t>(n) * n);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) lu[static_cast<std::size_t>(r) * n + c] = static_cast<double>(a[c][r]);
  std::vector<int> order(n);  // row k of the factors is row order[k] of the system
  for (int r = 0; r < n; ++r) order[r] = r;
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(lu[static_cast<std::size_t>(r) * n + k]) > std::fabs(lu[static_cast<std::size_t>(pivot) * n + k])) pivot = r;
    if (std::fabs(lu[static_cast<std::size_t>(pivot) * n + k]) < 1e-9) return false;
    if (pivot != k) {
      std::swap_ranges(lu.begin() + static_cast<std::ptrdiff_t>(k) * n, lu.begin() + static_cast<std::ptrdiff_t>(k + 1) * n,
                       lu.begin() + static_cast<std::ptrdiff_t>(pivot) * n);
      std::swap(order[k], order[pivot]);
    }
    const double* top = lu.data() + static_cast<std::size_t>(k) * n;
    const double inverse = 1.0 / top[k];
    const long double work = static_cast<long double>(n - k) * (n - k);
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (work > kPolishParallelWork)
    for (int r = k + 1; r < n; ++r) {
      double* row = lu.data() + static_cast<std::size_t>(r) * n;
      const double f = row[k] * inverse;
      row[k] = f;
      if (f == 0) continue;
      for (int c = k + 1; c < n; ++c) row[c] -= f * top[c];
    }
  }
  auto solve = [&](const std::vector<long double>& rhs, std::vector<double>& x) {
    x.assign(n, 0.0);
    for (int k = 0; k < n; ++k) {
      const double* row = lu.data() + static_cast<std::size_t>(k) * n;
      double sum = static_cast<double>(rhs[order[k]]);
      for (int c = 0; c < k; ++c) sum -= row[c] * x[c];
      x[k] = sum;
    }
    for (int k = n - 1; k >= 0; --k) {
      const double* row = lu.data() + static_cast<std::size_t>(k) * n;
      double sum = x[k];
      for (int c = k + 1; c < n; ++c) sum -= row[c] * x[c];
      x[k] = sum / row[k];
    }
  };
  solution.assign(n, 0.0L);
  std::vector<long double> residual = a[n];
  std::vector<double> step;
  long double largest = 0;
  for (int pass = 0; pass < kPolishRefinements; ++pass) {
    solve(residual, step);
    for (int c = 0; c < n; ++c) solution[c] += step[c];
    residual = a[n];
    for (int c = 0; c < n; ++c) {
      const std::vector<long double>& column = a[c];
      const long double x = solution[c];
      for (int r = 0; r < n; ++r)
        if (column[r] != 0) residual[r] -= column[r] * x;
    }
    const long double before = largest;
    largest = 0;
    for (long double e : residual) largest = std::max(largest, std::fabs(e));
    if (pass > 0 && largest >= before / 4) break;  // no more from refining
  }
  return largest < kPolishResidual;
}

}  // namespace

bool SolveFixedEquations(const FixedStructure& fixed, const CoalitionValues& values, double scale,
                         const std::vector<double>& lowerBounds, std::vector<long double>& solution) {
  const int n = static_cast<int>(lowerBounds.size());
  const int levels = static_cast<int>(fixed.CoalitionsAtLevel.size());
  const int unknowns = n + levels;
  int m = 1 + static_cast<int>(fixed.PlayersAtLowerBound.size());
  for (const std::vector<Coalition>& level : fixed.CoalitionsAtLevel) m += static_cast<int>(level.size());
  if (m < unknowns) return false;
  // Stored by column (the rhs last), so that each reflection's passes over the columns run
  // on contiguous memory and on every core.
  std::vector<std::vector<long double>> a(unknowns + 1, std::vector<long double>(m, 0.0L));
  int r = 0;
  for (int i = 0; i < n; ++i) a[i][r] = 1;
  a[unknowns][r++] = values.Grand() / scale;
  for (int k = 0; k < levels; ++k) {
    for (const Coalition& s : fixed.CoalitionsAtLevel[k]) {
      for (int i = 0; i < n; ++i)
        if (s.Has(i)) a[i][r] = 1;
      a[n + k][r] = fixed.PerCapita ? s.Size() : 1;
      a[unknowns][r++] = values.Value(s) / scale;
    }
  }
  for (int i : fixed.PlayersAtLowerBound) {
    a[i][r] = 1;
    a[unknowns][r++] = lowerBounds[i];
  }
  if (m == unknowns && SolveSquare(a, unknowns, solution)) return true;
  // Householder reflections column by column, applied to the rhs as well.
  std::vector<long double> v(m);
  for (int j = 0; j < unknowns; ++j) {
    const std::vector<long double>& col = a[j];
    long double norm = 0;
    for (int q = j; q < m; ++q) norm += col[q] * col[q];
    norm = std::sqrt(norm);
    if (norm < 1e-9L) return false;
    const long double alpha = col[j] > 0 ? -norm : norm;
    for (int q = j; q < m; ++q) v[q] = col[q];
    v[j] -= alpha;
    long double vv = 0;
    for (int q = j; q < m; ++q) vv += v[q] * v[q];
    if (vv == 0) continue;
    const long double work = static_cast<long double>(m - j) * (unknowns + 1 - j);
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (work > kPolishParallelWork)
    for (int c = j; c <= unknowns; ++c) {
      std::vector<long double>& column = a[c];
      long double dot = 0;
      for (int q = j; q < m; ++q) dot += v[q] * column[q];
      const long double f = 2 * dot / vv;
      if (f == 0) continue;
      for (int q = j; q < m; ++q) column[q] -= f * v[q];
    }
  }
  solution.assign(unknowns, 0.0L);
  for (int j = unknowns - 1; j >= 0; --j) {
    long double sum = a[unknowns][j];
    for (int c = j + 1; c < unknowns; ++c) sum -= a[c][j] * solution[c];
    if (std::fabs(a[j][j]) < 1e-9L) return false;
    solution[j] = sum / a[j][j];
  }
  // Consistent equations leave no residual beyond round-off.
  long double residual = 0;
  for (int q = unknowns; q < m; ++q) residual = std::max(residual, std::fabs(a[unknowns][q]));
  return residual < kPolishResidual;
}


}  // namespace nucleolus
