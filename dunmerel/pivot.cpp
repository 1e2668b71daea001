#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "row_blocks.hpp"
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

// Rewrites one row for the exchange on the pivot entry; pivotCopy is row p before the
// exchange. Row i's scratch entry K[i] is needed only for row i itself, so each row is
// finished in one visit; the other rows use the unscaled copy of row p. The update of
// column q is skipped: it is overwritten with -K[i] / P, which is minus the factor.
inline void ExchangeRow(long double* row, bool isPivotRow, const long double* pivotCopy,
                        long double pivotEntry, int q, int columns) {
  if (isPivotRow) {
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
}

}  // namespace

// Every row is rewritten on its own, so the rows split into blocks, one thread each. Row
// 1 goes first, alone: its new entries name the column that enters next, and the ratio
// test on that column is fed each later row while the row is still in cache. Each block
// tests its own rows; the blocks' results, taken in row order, give the row one scan
// over all rows would give.
void Pivot(CoalitionTableau& tableau, int p, int q) {
  const int rows = tableau.TableauRowCount;
  const int columns = tableau.TableauColumnCount;
  long double pivotCopy[kMaxPlayers + 1];
  std::copy_n(tableau.Row(p), columns, pivotCopy);
  const long double pivotEntry = pivotCopy[q - 1];
  const Tolerances tolerances = tableau.CoefficientTolerances();

  long double* objective = tableau.Row(1);
  ExchangeRow(objective, p == 1, pivotCopy, pivotEntry, q, columns);
  const RatioScan empty{MostNegativeColumn(objective, columns, tolerances), tolerances.RatioTest};

  ForEachRowBlock(tableau, 2, rows, [&](int b, int first, int last) {
    RatioScan scan = empty;
    for (int i = first; i <= last; ++i) {
      long double* row = tableau.Row(i);
      ExchangeRow(row, i == p, pivotCopy, pivotEntry, q, columns);
      if (scan.Column != 0) scan.Offer(i, row);
    }
    tableau.BlockResults[static_cast<std::size_t>(b)].Scan = scan;
  });
  RatioScan next = empty;
  for (int b = 0; b < tableau.Blocks; ++b) {
    next.Follow(tableau.BlockResults[static_cast<std::size_t>(b)].Scan);
  }
  tableau.NextRatioTest = next;
  tableau.PivotCount += 1;
}

}  // namespace dunmerel
