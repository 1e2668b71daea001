/*
 * Chooses the row for a simplex pivot. RatioScan keeps the best row seen, ScanRows runs one scan
 * per block and merges them in row order, and ChoosePivotRow stores the winner in PivotRow. Labels
 * are exchanged here already, so a successful choice must be followed by Pivot on that row and
 * column.
 */
#include <cassert>
#include <cmath>
#include <utility>

#include "row_blocks.hpp"
#include "solver.hpp"
#include "tolerances.hpp"

namespace dunmerel {

void RatioScan::Offer(int i, const long double* rowEntries) {
  const long double entry = rowEntries[Column - 1];
  if (!QualifiesForRatioTest(entry, Threshold)) return;
  const long double ratio = rowEntries[0] / entry;
  // BestRatio starts at 0, so the first qualifying row has to enter through Row == 0. Ratios 3, 2,
  // 2 in rows 4, 5, 6 leave row 5.
  if (Row == 0 || ratio < BestRatio) {
    Row = i;
    BestRatio = ratio;
  }
}

// Offering rows one by one keeps the first of the smallest ratios; the later rows' own
// scan holds the first of their smallest, which wins only when strictly smaller.
void RatioScan::Follow(const RatioScan& later) {
  assert(!std::isnan(later.BestRatio) && !std::isnan(BestRatio));
  if (later.Row != 0 && (Row == 0 || later.BestRatio < BestRatio)) {
    Row = later.Row;
    BestRatio = later.BestRatio;
  }
}

RatioScan ScanRows(CoalitionTableau& tableau, int first, int column, long double threshold) {
  const RatioScan empty{column, threshold};
  ForEachRowBlock(tableau, first, tableau.TableauRowCount, [&](int b, int from, int to) {
    RatioScan scan = empty;
    for (int i = from; i <= to; ++i) scan.Offer(i, tableau.Row(i));
    // Each block writes its own slot, so threads need no lock. An empty block still replaces the
    // old result with Row 0, which Follow skips.
    tableau.BlockResults[static_cast<std::size_t>(b)].Scan = scan;
  });
  RatioScan merged = empty;
  for (int b = 0; b < tableau.Blocks; ++b) merged.Follow(tableau.BlockResults[static_cast<std::size_t>(b)].Scan);
  return merged;
}

void ChoosePivotRow(CoalitionTableau& tableau, int q, std::ostream& out) {
  const bool first = tableau.FirstPivot;
  const RatioScan& precomputed = tableau.NextRatioTest;
  if (!first && precomputed.Column == q) {
    tableau.PivotRow = precomputed.Row;
  } else {
    tableau.PivotRow =
        ScanRows(tableau, first ? 1 : 2, first ? 2 : q, tableau.CoefficientTolerances().RatioTest).Row;
  }
  // The coming pivot rewrites the rows, so a stored scan serves one choice at most.
  tableau.NextRatioTest = RatioScan{};

  if (tableau.PivotRow == 0) {
    // No row limits the entering variable; there is nothing left to pivot on.
    out << '\n' << "NO BOUND" << '\n' << std::flush;
    tableau.Outcome = SolveOutcome::NoBound;
    return;
  }
  if (!first) {
    std::swap(tableau.RowLabels[tableau.PivotRow], tableau.ColumnLabels[q - 1]);
    return;
  }
  if (tableau.PivotRow > 1) {
    // Entries and label move together, so both rows still describe their own variables.
    std::swap_ranges(tableau.Row(tableau.PivotRow),
                     tableau.Row(tableau.PivotRow) + tableau.TableauColumnCount, tableau.Row(1));
    std::swap(tableau.RowLabels[tableau.PivotRow], tableau.RowLabels[1]);
  }
  tableau.PivotRow = 1;
  std::swap(tableau.RowLabels[1], tableau.ColumnLabels[1]);
}

}  // namespace dunmerel
