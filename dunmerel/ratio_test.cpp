#include <utility>

#include "solver.hpp"
#include "tolerances.hpp"

namespace dunmerel {

void RatioScan::Offer(int i, const long double* rowEntries) {
  const long double entry = rowEntries[Column - 1];
  if (!QualifiesForRatioTest(entry, Threshold)) return;
  const long double ratio = rowEntries[0] / entry;
  if (Row == 0 || ratio < BestRatio) {
    Row = i;
    BestRatio = ratio;
  }
}

void ChoosePivotRow(CoalitionTableau& tableau, int q, std::ostream& out) {
  const bool first = tableau.FirstPivot;
  const RatioScan& precomputed = tableau.NextRatioTest;
  if (!first && precomputed.Column == q) {
    tableau.PivotRow = precomputed.Row;
  } else {
    RatioScan scan{first ? 2 : q, tableau.CoefficientTolerances().RatioTest};
    for (int i = first ? 1 : 2; i <= tableau.TableauRowCount; ++i) scan.Offer(i, tableau.Row(i));
    tableau.PivotRow = scan.Row;
  }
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
    std::swap_ranges(tableau.Row(tableau.PivotRow),
                     tableau.Row(tableau.PivotRow) + tableau.TableauColumnCount, tableau.Row(1));
    std::swap(tableau.RowLabels[tableau.PivotRow], tableau.RowLabels[1]);
  }
  tableau.PivotRow = 1;
  std::swap(tableau.RowLabels[1], tableau.ColumnLabels[1]);
}

}  // namespace dunmerel
