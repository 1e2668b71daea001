#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "solver.hpp"
#include "tolerances.hpp"

namespace dunmerel {
namespace {

// The x87 extended format without a floating-point load: a zero has a zero significand
// and a zero exponent; bit 15 of the top word is the sign.
struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
};

ExtendedBits BitsOf(const long double& x) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &x, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent, reinterpret_cast<const char*>(&x) + 8,
              sizeof bits.signAndExponent);
  return bits;
}

bool IsExactZero(const long double& x) {
  const ExtendedBits bits = BitsOf(x);
  return bits.significand == 0 && (bits.signAndExponent & 0x7fff) == 0;
}

bool IsNegativeZero(const long double& x) {
  const ExtendedBits bits = BitsOf(x);
  return bits.significand == 0 && bits.signAndExponent == 0x8000;
}

}  // namespace

// Row i's scratch entry K[i] is needed only for row i itself, so each row is finished in
// one visit, in increasing order; the other rows use an unscaled copy of row p. The update
// of column q is skipped: it is overwritten with -K[i] / P, which is minus the factor.
//
// Row 1 comes first, so the column that enters next is known before rows 2..R are
// rewritten, and its ratio test is fed each row while the row is still in cache.
void Pivot(CoalitionTableau& tableau, int p, int q) {
  const int rows = tableau.TableauRowCount;
  const int columns = tableau.TableauColumnCount;
  long double pivotCopy[kMaxPlayers + 1];
  std::copy_n(tableau.Row(p), columns, pivotCopy);
  const long double pivotEntry = pivotCopy[q - 1];
  RatioScan& next = tableau.NextRatioTest;
  const Tolerances tolerances = tableau.CoefficientTolerances();

  for (int i = 1; i <= rows; ++i) {
    long double* row = tableau.Row(i);
    if (i == p) {
      for (int c = 0; c < columns; ++c) row[c] = pivotCopy[c] / pivotEntry;
      row[q - 1] = 1.0L / pivotEntry;
    } else if (IsExactZero(row[q - 1])) {
      // x - f * y with f = +-0 and y finite is x, except that -0 - (-0) is +0: only
      // those entries change, and most rows of a coalition tableau are skipped this way.
      const long double factor = row[q - 1] / pivotEntry;
      const bool negativeFactor = std::signbit(factor);
      for (int c = 0; c < columns; ++c) {
        if (c != q - 1 && IsNegativeZero(row[c]) && std::signbit(pivotCopy[c]) != negativeFactor) {
          row[c] = 0.0L;
        }
      }
      row[q - 1] = -factor;
    } else {
      const long double factor = row[q - 1] / pivotEntry;
      for (int c = 0; c < q - 1; ++c) row[c] -= factor * pivotCopy[c];
      for (int c = q; c < columns; ++c) row[c] -= factor * pivotCopy[c];
      row[q - 1] = -factor;
    }
    if (i == 1) {
      next = RatioScan{MostNegativeColumn(row, columns, tolerances), tolerances.RatioTest};
    } else if (next.Column != 0) {
      next.Offer(i, row);
    }
  }
  tableau.PivotCount += 1;
}

}  // namespace dunmerel
