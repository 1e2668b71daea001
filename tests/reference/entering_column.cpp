/*
 * Prices the basis once per call, then stops at the first column that qualifies, leaving later
 * ones unpriced.
 */
#include "exact_simplex.hpp"

namespace reference::lp {

int ChooseEnteringColumn(const Simplex& s) {
  const ScaledPrices prices = s.Scale(s.Prices());
  for (int j = 0; j < s.columnCount; ++j) {
    if (s.banned[j] || s.rowOfColumn[j] >= 0) continue;
    if (s.ReducedProfitSign(prices, j) > 0) return j;
  }
  return -1;
}

}  // namespace reference::lp
