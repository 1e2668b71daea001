// The coalition tableau of the prolonged simplex method and its bookkeeping.
//
// One dictionary for the whole lexicographic sequence of LPs. Row i expresses the
// variable labelled RowLabels[i]:
//
//   var(RowLabels[i]) = T[i][1] - sum_{c=2..C} T[i][c] * var(ColumnLabels[c-1])
//
// with every column variable at 0. Labels: 1..n payoff x_j, n+1 the level t of the
// current LP, n+i (i = 2..2^n-1) the slack of the coalition that started in row i.
// The first LP, with M the largest proper coalition value, is
//
//   max t  s.t.  s_S = M + x(S) - v(S) - t >= 0 for every proper coalition S,
//                x(N) = v(N), x >= 0,
//
// and each later LP raises a fresh level over the coalitions that are still open.
#pragma once

#include <cstddef>
#include <vector>

#include "tolerances.hpp"

namespace dunmerel {

enum class SolveOutcome {
  Running,  // nothing went wrong so far
  NoBound,  // a ratio test found no row; "NO BOUND" was printed and the run ends
};

// A ratio test over rows 2..R on one column, fed row by row in increasing order: the
// smallest ratio among the qualifying rows, the lowest row on ties.
struct RatioScan {
  int Column = 0;                // column tested; 0 = no scan
  long double Threshold = 0.0L;  // a row qualifies when its entry in Column exceeds this
  int Row = 0;                   // best row so far; 0 = none qualifies
  long double BestRatio = 0.0L;  // its ratio T[Row][1] / T[Row][Column]

  void Offer(int i, const long double* rowEntries);
};

struct CoalitionTableau {
  int PlayerCount = 0;  // n, 1..20
  int RowCapacity = 0;  // rows that fit: 2^n - 1 plus one row per player for FixColumns
  int RowStride = 0;    // entries per stored row: n + 1, the most columns ever in use
  // Row-major, RowCapacity rows of RowStride entries; T[i][c] (1-based) at
  // (i - 1) * RowStride + (c - 1). Column 1 is the right-hand side.
  std::vector<long double> Tableau;
  std::vector<int> RowLabels;     // [1..RowCapacity], [0] unused: label of each row's variable
  std::vector<int> ColumnLabels;  // [1..n], [0] unused: place c-1 labels column c; 0 = dropped
  std::vector<int> SettledRows;   // [1..m], [0] unused: rows settled after the last LP, increasing
  int TableauRowCount = 0;        // R, rows in use
  int TableauColumnCount = 0;     // C, columns in use
  int PivotRow = 0;               // row of the last ratio test; 0 = none
  int EnteringColumn = 0;         // column of the last entering-column choice
  bool FirstPivot = true;         // the next pivot is the first of an LP
  bool Finished = false;          // the nucleolus has been printed
  int LpCount = 0;                // LPs counted for the report
  int PivotCount = 0;             // pivots of the whole run
  SolveOutcome Outcome = SolveOutcome::Running;
  // Thresholds of the coefficient tests; the program always solves with Sound.
  ToleranceRule Rule = ToleranceRule::Sound;
  // The ratio test for the column that enters next, formed by the last Pivot while it
  // rewrote the rows; valid for a ChoosePivotRow on that column right after that pivot.
  RatioScan NextRatioTest;

  long double* Row(int i) { return Tableau.data() + static_cast<std::size_t>(i - 1) * RowStride; }
  const long double* Row(int i) const {
    return Tableau.data() + static_cast<std::size_t>(i - 1) * RowStride;
  }
  long double& T(int i, int c) { return Row(i)[c - 1]; }
  long double T(int i, int c) const { return Row(i)[c - 1]; }
  Tolerances CoefficientTolerances() const { return TolerancesFor(Rule, PlayerCount); }
};

// Sizes every array from n and zero-fills it, for a game of n players.
void AllocateTableau(CoalitionTableau& tableau, int playerCount);

}  // namespace dunmerel
