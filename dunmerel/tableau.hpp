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
#include <memory>
#include <utility>
#include <vector>

#include "tolerances.hpp"

namespace dunmerel {

class RowThreads;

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
  // Takes over the result of the same scan over rows that all follow this scan's rows:
  // the outcome is that of offering those rows here one by one. Ratios are never NaN
  // (a qualifying entry is positive, a right-hand side finite), so they are totally ordered.
  void Follow(const RatioScan& later);
};

// What one block of rows reports from a pass split over threads.
struct alignas(64) BlockResult {
  RatioScan Scan;  // the ratio test over the block's rows
  int Count = 0;   // rows of the block that the pass counted (the settled rows)
};

// Leaves new elements uninitialised, so that the threads that will work on the tableau
// are the first to touch its pages.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  template <class U>
  void construct(U* place) {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

struct CoalitionTableau {
  int PlayerCount = 0;  // n, 1..20
  int RowCapacity = 0;  // rows that fit: 2^n - 1 plus one row per player for FixColumns
  int RowStride = 0;    // entries per stored row: n + 1, the most columns ever in use
  // Row-major, RowCapacity rows of RowStride entries; T[i][c] (1-based) at
  // (i - 1) * RowStride + (c - 1). Column 1 is the right-hand side.
  std::vector<long double, UninitialisedAllocator<long double>> Tableau;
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
  // Threads that share every pass over the rows; 1 = none besides the caller. Set by
  // AllocateTableau or SetThreadCount, with the blocks a pass is cut into and the team.
  int Threads = 1;
  int Blocks = 1;                           // blocks of consecutive rows in every pass
  std::vector<BlockResult> BlockResults;    // [0..Blocks-1]: per-block results of a pass
  // Threads - 1 workers (fewer if the system refuses some); none for one thread. Copies
  // of the tableau share it, so only one of them may solve at a time.
  std::shared_ptr<RowThreads> Team;

  long double* Row(int i) { return Tableau.data() + static_cast<std::size_t>(i - 1) * RowStride; }
  const long double* Row(int i) const {
    return Tableau.data() + static_cast<std::size_t>(i - 1) * RowStride;
  }
  long double& T(int i, int c) { return Row(i)[c - 1]; }
  long double T(int i, int c) const { return Row(i)[c - 1]; }
  Tolerances CoefficientTolerances() const { return TolerancesFor(Rule, PlayerCount); }
};

// Sizes every array from n and zero-fills it, for a game of n players. The passes over
// the rows use DefaultThreadCount() threads from kMinPlayersForThreads players on, one
// thread below.
void AllocateTableau(CoalitionTableau& tableau, int playerCount);

// Threads for the passes over the rows from now on (at least 1).
void SetThreadCount(CoalitionTableau& tableau, int threads);

// OMP_NUM_THREADS when it is set to a positive count (the first of a list), otherwise
// every hardware thread.
int DefaultThreadCount();

}  // namespace dunmerel
