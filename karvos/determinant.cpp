#include <array>
#include <cmath>

#include "solver.hpp"
#include "tolerances.hpp"

namespace karvos {
namespace {

// The elimination of one ComputeDeterminant call. D equal to the tolerance itself marks
// a column without a usable pivot.
struct DeterminantWork {
  std::array<std::array<long double, kDeterminantOrder + 1>, kDeterminantOrder + 1> M;  // [1..k][1..k]
  long double D = 1.0L;  // running product of the pivots
  int s = 1;             // sign, negated at every row exchange
  int k = 0;             // order
};

void ExchangePivotRow(DeterminantWork& w, int p) {
  const long double eps = kTolerance;
  int i = p + 1;
  while (i <= w.k && !(std::fabs(w.M[i][p]) > eps)) ++i;
  if (i > w.k) {
    w.D = eps;
    return;
  }
  // The row leaving position p passes through a double on the way.
  for (int j = p; j <= w.k; ++j) {
    const double old = static_cast<double>(w.M[p][j]);
    w.M[p][j] = w.M[i][j];
    w.M[i][j] = old;
  }
  w.s = -w.s;
}

}  // namespace

double ComputeDeterminant(int k, const ExtendedRows& rows) {
  const long double eps = kTolerance;
  DeterminantWork w;
  w.k = k;
  for (int i = 1; i <= k; ++i) {
    for (int j = 1; j <= k; ++j) w.M[i][j] = rows[i][j];
  }
  w.D = 1.0L;
  w.s = 1;
  for (int p = 1; p <= k - 1; ++p) {
    while (std::fabs(w.M[p][p]) <= eps && w.D != eps) ExchangePivotRow(w, p);
    if (w.D == eps) return kSingularDeterminant;
    w.D = w.D * w.M[p][p];
    for (int i = p + 1; i <= k; ++i) {
      const long double f = w.M[i][p] / w.M[p][p];
      for (int j = p + 1; j <= k; ++j) w.M[i][j] = w.M[i][j] - f * w.M[p][j];
    }
  }
  return static_cast<double>(static_cast<long double>(w.s) * w.D * w.M[k][k]);
}

}  // namespace karvos
