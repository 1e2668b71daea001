#include "sequence/lp/tight_duals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "parallel/team.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

// The inequality rows by rows and by columns, the equalities' span orthonormal.
struct TightSystem {
  int Columns = 0;
  std::vector<std::int64_t> RowStart;  // [rows + 1], into RowColumn / RowValue
  std::vector<int> RowColumn;
  std::vector<double> RowValue;
  std::vector<std::int64_t> ColumnStart;  // [Columns + 1], into ColumnRow / ColumnValue
  std::vector<int> ColumnRow;
  std::vector<double> ColumnValue;
  std::vector<std::vector<double>> Equalities;  // orthonormal basis of the free rows' span
  int Team = 1;                                 // threads of a product
  long long Products = 0;                       // products with A or A^T so far

  int Rows() const { return static_cast<int>(RowStart.size()) - 1; }

  // out = A v
  void Times(const std::vector<double>& v, std::vector<double>& out) {
    ++Products;
    const int rows = Rows();
    out.resize(rows);
#pragma omp parallel for schedule(static) num_threads(Team) if (Team > 1)
    for (int r = 0; r < rows; ++r) {
      double s = 0;
      for (std::int64_t k = RowStart[r]; k < RowStart[r + 1]; ++k) s += RowValue[k] * v[RowColumn[k]];
      out[r] = s;
    }
  }
  // out = A^T w
  void TransposeTimes(const std::vector<double>& w, std::vector<double>& out) {
    ++Products;
    out.resize(Columns);
#pragma omp parallel for schedule(static) num_threads(Team) if (Team > 1)
    for (int j = 0; j < Columns; ++j) {
      double s = 0;
      for (std::int64_t k = ColumnStart[j]; k < ColumnStart[j + 1]; ++k) s += ColumnValue[k] * w[ColumnRow[k]];
      out[j] = s;
    }
  }
  // v less its part in the equalities' span: theta stays where A_E theta = 0.
  void Project(std::vector<double>& v) const {
    for (const std::vector<double>& q : Equalities) {
      double d = 0;
      for (int j = 0; j < Columns; ++j) d += q[j] * v[j];
      if (d != 0)
        for (int j = 0; j < Columns; ++j) v[j] -= d * q[j];
    }
  }
};

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

double MaxAbs(const std::vector<double>& a) {
  double m = 0;
  for (double e : a) m = std::max(m, std::fabs(e));
  return m;
}

// False when the free rows are dependent beyond round-off (left to the simplex).
bool Orthonormalise(const std::vector<TightRow>& rows, int columns, TightSystem& system) {
  for (const TightRow& row : rows) {
    if (!row.Free) continue;
    std::vector<double> q(columns, 0.0);
    for (std::size_t k = 0; k < row.Columns.size(); ++k) q[row.Columns[k]] = row.Coefficients[k];
    const double before = std::sqrt(Dot(q, q));
    for (int pass = 0; pass < 2; ++pass) system.Project(q);
    const double after = std::sqrt(Dot(q, q));
    if (!(after > 1e-8 * before)) return false;
    for (double& e : q) e /= after;
    system.Equalities.push_back(std::move(q));
  }
  return true;
}

void BuildSystem(const std::vector<TightRow>& rows, int columns, TightSystem& system) {
  system.Columns = columns;
  system.RowStart.assign(1, 0);
  std::vector<std::int64_t> count(columns + 1, 0);
  for (const TightRow& row : rows) {
    if (row.Free) continue;
    for (std::size_t k = 0; k < row.Columns.size(); ++k) {
      system.RowColumn.push_back(row.Columns[k]);
      system.RowValue.push_back(row.Coefficients[k]);
      ++count[row.Columns[k] + 1];
    }
    system.RowStart.push_back(static_cast<std::int64_t>(system.RowColumn.size()));
  }
  for (int j = 0; j < columns; ++j) count[j + 1] += count[j];
  system.ColumnStart = count;
  system.ColumnRow.resize(system.RowColumn.size());
  system.ColumnValue.resize(system.RowColumn.size());
  for (int r = 0; r < system.Rows(); ++r) {
    for (std::int64_t k = system.RowStart[r]; k < system.RowStart[r + 1]; ++k) {
      const std::int64_t at = count[system.RowColumn[k]]++;
      system.ColumnRow[at] = r;
      system.ColumnValue[at] = system.RowValue[k];
    }
  }
  system.Team = parallel::TeamFor(system.RowColumn.size(), kTightDualsElementsPerThread);
}

// The equalities' duals that best close sum_r p_r a_r = c (least squares over the
// orthonormal basis Q of their span: with the free rows E = R Q, E^T p_E = Q^T (Q r)).
bool EqualityDuals(const std::vector<TightRow>& rows, int columns, const std::vector<double>& residual,
                   std::vector<double>& free) {
  std::vector<const TightRow*> equalities;
  for (const TightRow& row : rows)
    if (row.Free) equalities.push_back(&row);
  const int k = static_cast<int>(equalities.size());
  free.assign(k, 0.0);
  if (k == 0) return true;
  // Normal equations (E E^T) p_E = E residual: few free rows, so a small dense system.
  std::vector<std::vector<double>> dense(k, std::vector<double>(columns, 0.0));
  for (int a = 0; a < k; ++a)
    for (std::size_t e = 0; e < equalities[a]->Columns.size(); ++e)
      dense[a][equalities[a]->Columns[e]] = equalities[a]->Coefficients[e];
  std::vector<std::vector<double>> gram(k, std::vector<double>(k + 1, 0.0));
  for (int a = 0; a < k; ++a) {
    for (int b = 0; b < k; ++b) gram[a][b] = Dot(dense[a], dense[b]);
    gram[a][k] = Dot(dense[a], residual);
  }
  for (int c = 0; c < k; ++c) {
    int pivot = c;
    for (int a = c + 1; a < k; ++a)
      if (std::fabs(gram[a][c]) > std::fabs(gram[pivot][c])) pivot = a;
    if (gram[pivot][c] == 0) return false;
    std::swap(gram[c], gram[pivot]);
    for (int a = 0; a < k; ++a) {
      if (a == c) continue;
      const double f = gram[a][c] / gram[c][c];
      for (int b = c; b <= k; ++b) gram[a][b] -= f * gram[c][b];
    }
  }
  for (int a = 0; a < k; ++a) free[a] = gram[a][k] / gram[a][a];
  return true;
}

}  // namespace

std::optional<std::vector<double>> InteriorDuals(int columns, const std::vector<TightRow>& rows,
                                                 std::span<const double> cost, double tolerance,
                                                 const std::function<bool()>& cancelled) {
  TightSystem system;
  if (!Orthonormalise(rows, columns, system)) return std::nullopt;
  BuildSystem(rows, columns, system);
  const int m = system.Rows();
  if (m == 0) return std::nullopt;
  const std::vector<double> c(cost.begin(), cost.end());

  std::vector<double> theta(columns, 0.0), z(m, 0.0), p(m, 1.0), g, Hd, Ad, diag(columns), d, r, s, dir, pz;
  auto objective = [&](const std::vector<double>& zz, const std::vector<double>& th) {
    double f = 0;
    for (double e : zz) f += std::exp(e);
    return f - Dot(c, th);
  };
  double f = objective(z, theta);
  for (int newton = 0; newton < kTightDualsNewtonSteps && system.Products < kTightDualsProducts; ++newton) {
    if (cancelled && cancelled()) return std::nullopt;
    system.TransposeTimes(p, g);
    for (int j = 0; j < columns; ++j) g[j] -= c[j];
    system.Project(g);
    const double gnorm = MaxAbs(g);
    if (gnorm <= 0.1 * tolerance) break;
    // Conjugate gradients on P H P d = -g, H = A^T diag(p) A, Jacobi-preconditioned.
    std::fill(diag.begin(), diag.end(), 0.0);
    for (int j = 0; j < columns; ++j) {
      double e = 0;
      for (std::int64_t k = system.ColumnStart[j]; k < system.ColumnStart[j + 1]; ++k)
        e += p[system.ColumnRow[k]] * system.ColumnValue[k] * system.ColumnValue[k];
      diag[j] = e > 0 ? e : 1.0;
    }
    d.assign(columns, 0.0);
    r = g;
    for (double& e : r) e = -e;
    s.resize(columns);
    for (int j = 0; j < columns; ++j) s[j] = r[j] / diag[j];
    system.Project(s);
    dir = s;
    double rs = Dot(r, s);
    const double forcing = std::min(0.1, std::sqrt(gnorm)) * std::sqrt(Dot(g, g));
    for (int it = 0; it < kTightDualsConjugateSteps && rs > 0; ++it) {
      if (cancelled && cancelled()) return std::nullopt;
      system.Times(dir, Ad);
      for (int i = 0; i < m; ++i) Ad[i] *= p[i];
      system.TransposeTimes(Ad, Hd);
      system.Project(Hd);
      const double curvature = Dot(dir, Hd);
      if (!(curvature > 0)) break;
      const double alpha = rs / curvature;
      for (int j = 0; j < columns; ++j) {
        d[j] += alpha * dir[j];
        r[j] -= alpha * Hd[j];
      }
      if (std::sqrt(Dot(r, r)) <= forcing) break;
      for (int j = 0; j < columns; ++j) s[j] = r[j] / diag[j];
      system.Project(s);
      const double next = Dot(r, s);
      const double beta = next / rs;
      rs = next;
      for (int j = 0; j < columns; ++j) dir[j] = s[j] + beta * dir[j];
    }
    // Round-off can spoil the last steps' direction: the preconditioned gradient's then.
    if (!(Dot(g, d) < 0)) {
      for (int j = 0; j < columns; ++j) d[j] = -g[j] / diag[j];
      system.Project(d);
    }
    // A backtracking line search along d: z moves by A d times the step.
    system.Times(d, Ad);
    const double slope = Dot(g, d);
    if (!(slope < 0)) return std::nullopt;
    pz.resize(m);
    double step = 1;
    bool moved = false;
    for (int halving = 0; halving < 40; ++halving, step *= 0.5) {
      for (int i = 0; i < m; ++i) pz[i] = z[i] + step * Ad[i];
      double cd = 0;
      for (int j = 0; j < columns; ++j) cd += c[j] * (theta[j] + step * d[j]);
      double fn = -cd, size = std::fabs(cd);
      for (double e : pz) fn += std::exp(e), size += std::exp(e);
      // Near the minimum f's decrease is below its round-off: a step within that counts.
      const double noise = 64 * std::numeric_limits<double>::epsilon() * size;
      if (std::isfinite(fn) && fn <= f + 1e-4 * step * slope + noise) {
        for (int j = 0; j < columns; ++j) theta[j] += step * d[j];
        z.swap(pz);
        f = fn;
        moved = true;
        break;
      }
    }
    if (!moved) break;
    for (int i = 0; i < m; ++i) p[i] = std::exp(z[i]);
  }
  // The residual with the equalities' duals: within the tolerance, or nothing.
  std::vector<double> residual;
  system.TransposeTimes(p, residual);
  for (int j = 0; j < columns; ++j) residual[j] = c[j] - residual[j];
  std::vector<double> free;
  if (!EqualityDuals(rows, columns, residual, free)) return std::nullopt;
  std::vector<double> duals;
  duals.reserve(rows.size());
  int inequality = 0, equality = 0;
  for (const TightRow& row : rows) {
    const double y = row.Free ? free[equality++] : p[inequality++];
    if (!std::isfinite(y)) return std::nullopt;
    if (row.Free)
      for (std::size_t k = 0; k < row.Columns.size(); ++k) residual[row.Columns[k]] -= y * row.Coefficients[k];
    duals.push_back(y);
  }
  if (!(MaxAbs(residual) <= tolerance)) return std::nullopt;
  return duals;
}

}  // namespace nucleolus
