// The state of the row-generation solver for weighted voting games.
//
// Every LP of the lexicographic sequence has the structural variables x_1..x_n (the
// players' payoffs) and e (the level guaranteed to every open coalition), all >= 0:
//
//   minimise  -e
//   subject to x(S) - e >= 0   for each open winning coalition S    (rows 1..GeRowCount)
//              x(S)     = v    for N (v = 1) and each fixed S       (the following rows)
//
// where x(S) is the sum of x_i over i in S and v of a fixed coalition is the value of
// the LP that fixed it, rounded to double. There are no less-or-equal rows.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace karvos {

inline constexpr int kMaxPlayers = 30;
// Columns of a row of ConstraintRows: 1..n + 1 used, index 0 unused.
inline constexpr int kRowStride = kMaxPlayers + 2;

// Rows of kRowStride long doubles, 1-based; grows as the LP gains rows and keeps its
// contents when it grows, new entries zero.
class ExtendedRows {
 public:
  long double* operator[](int row) { return cells_.data() + static_cast<std::size_t>(row) * kRowStride; }
  const long double* operator[](int row) const {
    return cells_.data() + static_cast<std::size_t>(row) * kRowStride;
  }
  int RowCapacity() const { return static_cast<int>(cells_.size() / kRowStride) - 1; }
  void EnsureRows(int lastRow);

 private:
  std::vector<long double> cells_;
};

// Square matrix of long doubles, rows and columns 1..order; every simplex call
// rebuilds it, so growing it does not keep the old contents.
class ExtendedSquare {
 public:
  long double* operator[](int row) { return cells_.data() + static_cast<std::size_t>(row) * stride_; }
  const long double* operator[](int row) const {
    return cells_.data() + static_cast<std::size_t>(row) * stride_;
  }
  void EnsureOrder(int order);

 private:
  std::vector<long double> cells_;
  std::size_t stride_ = 0;
};

// A knapsack table: rows 0..Rows-1 of Columns doubles. Sized by the caller, emptied by
// the oracle; the memory is kept for the next table so that a table costs no allocation
// once the largest one has been seen.
class KnapsackTableStore {
 public:
  void Resize(int rows, int columns);
  void Release() { rows_ = columns_ = 0; }
  bool Empty() const { return rows_ == 0; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  double* operator[](int row) { return cells_.data() + static_cast<std::size_t>(row) * columns_; }
  const double* operator[](int row) const {
    return cells_.data() + static_cast<std::size_t>(row) * columns_;
  }

 private:
  std::vector<double> cells_;
  int rows_ = 0;
  int columns_ = 0;
};

// Which form the solver's steps take. Sound corrects the places where the steps as first
// built go wrong; Literal keeps them as they were, so tests can compare the two.
enum class Variant { Sound, Literal };

// How often a step met a case where the two variants part (counted in either variant;
// the sound one acts on it). A literal run whose Total is 0 took exactly the steps of
// the sound run.
struct FaultCounts {
  int ArtificialGrowth = 0;       // a phase-two pivot would raise a basic artificial beyond tolerance
  int WeightZeroAtCapacity0 = 0;  // the knapsack's capacity-0 column would pack a weight-0 player
  int StaleFirstMark = 0;         // the proposal read a first InLpMarks entry left from an earlier LP
  int SettledOpenRow = 0;           // a violated proposal is an open row of the LP already
  int TiedRowsOverflow = 0;       // tied coalitions ahead of a settled proposal overflow the row store (literal: once)
  int LevelDrift = 0;             // a fixing would store a known level at a different double
  int RepeatedReopenedRow = 0;    // a k-best pass would record the same reopened LP row again, endlessly
  int LpFailure = 0;              // an LP ended infeasible, or unbounded with open rows
  int TinyPivot = 0;              // the ratio test chose a row whose entry is below the pivot tolerance
  int PhaseOneRoundOff = 0;       // phase one ended with an artificial sum of round-off size

  // Not a fault, and not in Total: a violated proposal whose payoff sum the equality rows
  // fix already, proposed as it is by both variants (unless one of the two above holds).
  int SettledProposal = 0;

  int Total() const {
    return ArtificialGrowth + WeightZeroAtCapacity0 + StaleFirstMark + SettledOpenRow + TiedRowsOverflow +
           LevelDrift + RepeatedReopenedRow + LpFailure + TinyPivot + PhaseOneRoundOff;
  }
};

struct LpState {
  Variant Steps = Variant::Sound;  // tests set Literal to run the steps as first built
  FaultCounts Faults;              // see FaultCounts
  bool Literal() const { return Steps == Variant::Literal; }

  // Game and run counters.
  int PlayerCount = 0;                        // n, 1..30
  int Quota = 0;                              // q: a coalition wins when its weight is >= q
  std::array<int, kMaxPlayers + 1> Weights{};  // [1..n] w_i in the current (rotated) order
  int LpCount = 0;                            // LPs started over the whole run
  int PivotCount = 0;                         // pivots since the last (re)start
  int RestartCount = 0;                       // rotations of Weights so far
  bool RestartRequested = false;              // Weights was rotated: start the sequence again
  bool Finished = false;                      // the nucleolus has been printed

  // Rows of the current LP.
  int ColumnCount = 0;   // C = n + 1: columns 1..n players, n + 1 the level e
  int LeRowCount = 0;    // K, less-or-equal rows; always 0
  int GeRowCount = 0;    // open coalition rows, rows 1..GeRowCount
  int EqRowCount = 0;    // equality rows, following the open rows
  int RowCount = 0;      // R = LeRowCount + GeRowCount + EqRowCount
  ExtendedRows ConstraintRows;                   // [1..R + 2][1..C]; R + 1, R + 2 the simplex's cost rows
  std::vector<long double> RightHandSides;       // [1..R + 2]
  std::array<long double, kRowStride> CostRow{};  // [1..C]: 0 for players, -1 for e

  // Simplex work state.
  ExtendedSquare BasisInverse;             // [1..R + 2][1..R + 2], bordered by the two cost rows
  std::vector<long double> BasicValues;    // [1..R + 2]; R + 1, R + 2 the values of the cost rows
  std::vector<int> BasisColumns;           // [1..R] column basic in row i
  bool LpInfeasible = false;               // last call ended phase one without a feasible point
  bool LpUnbounded = false;                // last call found no leaving row
  bool SolutionUnique = false;             // optimum of the last call is unique
  int BindingCount = 0;                    // valid entries of BindingRows
  std::vector<int> BindingRows;            // Array_NBalsGl, 0-based: binding open row numbers (1-based)
  std::array<long double, kRowStride> LpSolution{};  // [1..n] x, [n + 1] e of the last call
  long double LpValue = 0.0L;              // optimal e of the last call, or a signal value
  std::vector<double> PayoffValues;        // v_Array, n entries: x_i as double, below tolerance 0
  double Determinant = 0.0;                // result of the last determinant test
  long double CandidateValue = 0.0L;       // x(S) of the proposed coalition
  std::vector<double> CandidateCoalition;  // v_Array, n entries: entry i - 1 is 1.0 when i is in S

  // Knapsack oracle and k-best generation.
  int ItemCount = 0;                   // n
  std::vector<int> ItemWeights;        // x_Array, n entries: entry i - 1 = w_i
  int TotalWeight = 0;                 // W
  int ItemQuota = 0;                   // q
  int KnapsackCapacity = 0;            // W - q
  KnapsackTableStore KnapsackTable;    // t_Array, n + 1 rows of W - q + 1 (driver's oracle call)
  std::vector<int> KnapsackCoalition;  // x_Array, n entries: 1 = in the coalition (not packed)
  std::vector<int> CurrentCoalition;   // x_Array, n entries: coalition the next branching starts from
  int KnapsackWeight = 0;              // weight of the oracle's coalition
  long double KnapsackPayoff = 0.0L;   // payoff sum of the oracle's coalition
  int CandidateLimit = 0;              // rows of CandidateRows and InLpMarks
  std::vector<std::vector<double>> CandidateRows;  // t_Array, 0-based rows of n + 3: x(S), w(S), fix count, members
  std::vector<int> InLpMarks;          // Ist_kthBestIn_A, one per candidate row: -3 = a row of the LP
  bool EndlessPass = false;            // literal steps only: the k-best pass would repeat itself forever
  bool FirstMarkStale = false;         // InLpMarks[0] does not tell whether S* is a row of this LP
  int CandidateFill = 0;               // 1-based number of the next candidate row to fill
  int SolutionCount = 0;               // solutions listed by the last k-best call
  KnapsackTableStore BranchTable;      // the k-best branches' own table, one branch at a time
};

// Rotates Weights[1..n] one place to the left and counts the restart.
void RotateWeightsForRestart(LpState& state);

// Makes room for rows 1..lastRow of ConstraintRows and RightHandSides.
void EnsureRowCapacity(LpState& state, int lastRow);

}  // namespace karvos
