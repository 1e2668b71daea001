/*
 * Builds one dense, usually overdetermined linear system, brings it to triangular form by
 * reflections and solves it from the last unknown up. The equations left over after that serve as
 * the test of whether the system was consistent.
 */
#include "sequence/final_point.hpp"

#include <algorithm>
#include <cmath>

#include "sequence/tolerances.hpp"

namespace nucleolus {

bool SolveFixedEquations(const FixedStructure& fixed, const CoalitionValues& values, double scale,
                         const std::vector<double>& lowerBounds, std::vector<long double>& solution) {
  const int n = static_cast<int>(lowerBounds.size());
  const int levels = static_cast<int>(fixed.CoalitionsAtLevel.size());
  const int unknowns = n + levels;
  std::vector<std::vector<long double>> rows;  // each: unknowns coefficients, then the rhs
  std::vector<long double> row(unknowns + 1);
  row.assign(unknowns + 1, 0.0L);
  for (int i = 0; i < n; ++i) row[i] = 1;
  // Only right-hand sides are scaled, the coefficients stay as they are. The lower bounds further
  // down are used undivided, so they must already be in this scale.
  row[unknowns] = values.Grand() / scale;
  rows.push_back(row);
  for (int k = 0; k < levels; ++k) {
    for (const Coalition& s : fixed.CoalitionsAtLevel[k]) {
      row.assign(unknowns + 1, 0.0L);
      for (int i = 0; i < n; ++i)
        if (s.Has(i)) row[i] = 1;
      // Column n + k belongs to level k. A coalition of three players gets 3 here per capita,
      // otherwise 1.
      row[n + k] = fixed.PerCapita ? s.Size() : 1;
      row[unknowns] = values.Value(s) / scale;
      rows.push_back(row);
    }
  }
  for (int i : fixed.PlayersAtLowerBound) {
    row.assign(unknowns + 1, 0.0L);
    row[i] = 1;
    row[unknowns] = lowerBounds[i];
    rows.push_back(row);
  }
  const int m = static_cast<int>(rows.size());
  // Too few equations cannot fix every unknown, and the loops below index rows[j] for each unknown
  // j.
  if (m < unknowns) return false;
  // Householder reflections column by column, applied to the rhs as well.
  for (int j = 0; j < unknowns; ++j) {
    long double norm = 0;
    for (int r = j; r < m; ++r) norm += rows[r][j] * rows[r][j];
    norm = std::sqrt(norm);
    // Almost nothing left in this column means that it depends on the earlier ones.
    if (norm < 1e-9L) return false;
    // The sign opposite to the diagonal avoids cancellation in v[j]. For a column (3, 4) the norm
    // is 5, alpha is -5 and v is (8, 4); the reflection turns the column into (-5, 0).
    const long double alpha = rows[j][j] > 0 ? -norm : norm;
    std::vector<long double> v(m, 0.0L);
    for (int r = j; r < m; ++r) v[r] = rows[r][j];
    v[j] -= alpha;
    long double vv = 0;
    for (int r = j; r < m; ++r) vv += v[r] * v[r];
    if (vv == 0) continue;
    for (int c = j; c <= unknowns; ++c) {
      long double dot = 0;
      for (int r = j; r < m; ++r) dot += v[r] * rows[r][c];
      const long double f = 2 * dot / vv;
      if (f == 0) continue;
      for (int r = j; r < m; ++r) rows[r][c] -= f * v[r];
    }
  }
  solution.assign(unknowns, 0.0L);
  for (int j = unknowns - 1; j >= 0; --j) {
    long double sum = rows[j][unknowns];
    for (int c = j + 1; c < unknowns; ++c) sum -= rows[j][c] * solution[c];
    if (std::fabs(rows[j][j]) < 1e-9L) return false;
    solution[j] = sum / rows[j][j];
  }
  // Consistent equations leave no residual beyond round-off.
  long double residual = 0;
  // These rows have no coefficients left beyond round-off, so their right-hand sides are the
  // misfit. With exactly as many rows as unknowns there are none, and the residual stays 0.
  for (int r = unknowns; r < m; ++r) residual = std::max(residual, std::fabs(rows[r][unknowns]));
  return residual < kPolishResidual;
}


}  // namespace nucleolus
