/*
 * Runs the sequence of LPs on one tableau. StartLp makes the forced first pivot on column 2,
 * SolveLp pivots until no column enters, and RunLpSequence then prepares the next LP. A NoBound
 * outcome ends every loop before another pivot.
 */
#include "solver.hpp"
#include "tolerances.hpp"

namespace dunmerel {

void StartLp(CoalitionTableau& tableau, std::ostream& out) {
  tableau.FirstPivot = true;
  ChoosePivotRow(tableau, 2, out);
  if (tableau.Outcome == SolveOutcome::NoBound) return;
  Pivot(tableau, tableau.PivotRow, 2);
  tableau.FirstPivot = false;
  const long double* objective = tableau.Row(1);
  for (int c = 2; c <= tableau.TableauColumnCount; ++c) {
    // One negative entry keeps the LP counted. Otherwise the decrement below cancels the increment
    // in RunLpSequence, for a net change of 0.
    if (!IsNonNegativeObjectiveEntry(objective[c - 1])) return;
  }
  // The driver counts every LP; one that is optimal after its first pivot is not counted.
  tableau.LpCount -= 1;
}

void SolveLp(CoalitionTableau& tableau, std::ostream& out) {
  bool optimal = false;
  while (true) {
    ChooseEnteringColumn(tableau, optimal);
    if (optimal) return;
    // This must precede Pivot, since it sets PivotRow and may use the scan left by the previous
    // pivot.
    ChoosePivotRow(tableau, tableau.EnteringColumn, out);
    if (tableau.Outcome == SolveOutcome::NoBound) return;
    Pivot(tableau, tableau.PivotRow, tableau.EnteringColumn);
  }
}

void RunLpSequence(CoalitionTableau& tableau, std::ostream& out) {
  do {
    StartLp(tableau, out);
    if (tableau.Outcome == SolveOutcome::NoBound) return;
    SolveLp(tableau, out);
    if (tableau.Outcome == SolveOutcome::NoBound) return;
    tableau.LpCount += 1;
    FixColumns(tableau);
    PrepareNextLp(tableau, out);
  } while (!tableau.Finished);
}

}  // namespace dunmerel
