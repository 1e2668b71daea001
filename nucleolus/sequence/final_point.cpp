#include "sequence/final_point.hpp"

#include <algorithm>
#include <cmath>

#include "parallel/team.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {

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
