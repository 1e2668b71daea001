/*
 * Exchanges one basic column for an entering one by Gauss-Jordan steps on the basis inverse and
 * basic values. The direction must be the entering column expressed in the current basis, nonzero
 * at the pivot row.
 */
#include "exact_simplex.hpp"

namespace reference::lp {

void Pivot(Simplex& s, int row, int column, const std::vector<mpq_class>& direction) {
  const int m = s.rowCount;
  const mpq_class pivot = direction[row];
  for (int k = 0; k < m; ++k) {
    if (sgn(s.Inverse(row, k)) != 0) s.Inverse(row, k) /= pivot;
  }
  s.basicValues[row] /= pivot;
  mpq_class product;
  for (int i = 0; i < m; ++i) {
    if (i == row || sgn(direction[i]) == 0) continue;
    const mpq_class& factor = direction[i];
    for (int k = 0; k < m; ++k) {
      if (sgn(s.Inverse(row, k)) == 0) continue;
      product = factor * s.Inverse(row, k);
      s.Inverse(i, k) -= product;
    }
    product = factor * s.basicValues[row];
    s.basicValues[i] -= product;
  }
  // Must precede the overwrite of basis[row], which still names the leaving column.
  s.rowOfColumn[s.basis[row]] = -1;
  s.basis[row] = column;
  s.rowOfColumn[column] = row;
}

}  // namespace reference::lp
