/*
 * Scans row 1 for the most negative candidate, which enters next; finding none means the optimum.
 */
#include "solver.hpp"
#include "tolerances.hpp"

namespace dunmerel {

int MostNegativeColumn(const long double* objective, int columns, const Tolerances& tolerances) {
  // Column 1 holds the right-hand sides and never enters, so 0 is free to mean no candidate.
  int chosen = 0;
  for (int c = 2; c <= columns; ++c) {
    const long double entry = objective[c - 1];
    // The strict comparison keeps the leftmost column on a tie.
    if (IsEnteringCandidate(entry, tolerances) && (chosen == 0 || entry < objective[chosen - 1])) {
      chosen = c;
    }
  }
  return chosen;
}

void ChooseEnteringColumn(CoalitionTableau& tableau, bool& optimal) {
  const int chosen = MostNegativeColumn(tableau.Row(1), tableau.TableauColumnCount,
                                        tableau.CoefficientTolerances());
  if (chosen == 0) {
    optimal = true;
    tableau.FirstPivot = true;
    return;
  }
  tableau.EnteringColumn = chosen;
}

}  // namespace dunmerel
