// The operations of the prolonged simplex method, each on the one tableau state.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "read_game.hpp"
#include "tableau.hpp"

namespace dunmerel {

// Bit j stands for player j (1..20).
using PlayerSet = std::uint32_t;

// Coalition tableau construction (build_tableau.cpp).
void BuildTableau(CoalitionTableau& tableau, const common::DunmerelGame& game);
void InitTableau(CoalitionTableau& tableau, const common::DunmerelGame& game);

// Calls visit(S) for every coalition that adds to `members` one player j >= k and possibly
// players above j, in lexicographic order of the sorted member lists (the grand
// coalition included; AddCoalitionRow passes it over).
template <class Visit>
void EnumerateCoalitions(int n, int k, PlayerSet members, Visit& visit) {
  if (k > n) return;
  for (int j = k; j <= n; ++j) {
    const PlayerSet joined = members | (PlayerSet{1} << j);
    visit(joined);
    if (k < n) EnumerateCoalitions(n, j + 1, joined, visit);
  }
}

// The proper coalitions in the order of their tableau rows 2, 3, ...
std::vector<PlayerSet> CoalitionOrder(int n);

// One LP of the sequence (solve_lp.cpp). Both stop early when a ratio test finds no row
// (Outcome becomes NoBound).
void StartLp(CoalitionTableau& tableau, std::ostream& out);
void SolveLp(CoalitionTableau& tableau, std::ostream& out);

// The whole lexicographic sequence on a built and initialised tableau: LP after LP
// until PrepareNextLp has printed the nucleolus (Finished) or a ratio test found no row.
void RunLpSequence(CoalitionTableau& tableau, std::ostream& out);

// entering_column.cpp: most negative objective-row entry, lowest column on ties.
void ChooseEnteringColumn(CoalitionTableau& tableau, bool& optimal);
// The column that would enter for this objective row (columns 2..C); 0 when optimal.
int MostNegativeColumn(const long double* objective, int columns, const Tolerances& tolerances);

// ratio_test.cpp: smallest ratio, lowest row on ties; prints "NO BOUND" when no row
// qualifies. For the first pivot of an LP it runs on column 2 and moves the row to row 1.
void ChoosePivotRow(CoalitionTableau& tableau, int q, std::ostream& out);
// The ratio test on `column` over rows first..R, split over the tableau's threads: the
// row that one scan in increasing row order chooses.
RatioScan ScanRows(CoalitionTableau& tableau, int first, int column, long double threshold);

// pivot.cpp: exchange of the variables of row p and column q. On the way it also forms
// NextRatioTest for the column that the new objective row lets enter.
void Pivot(CoalitionTableau& tableau, int p, int q);

// The passage to the next LP and the final output (prolonged_step.cpp).
void FixColumns(CoalitionTableau& tableau);
void PrepareNextLp(CoalitionTableau& tableau, std::ostream& out);
void AddLevelColumn(CoalitionTableau& tableau);
void RemoveRow(CoalitionTableau& tableau, int k);

}  // namespace dunmerel
