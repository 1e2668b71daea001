/*
 * Builds the rows every sequence starts from and, before each LP, sizes and fills the data the
 * oracle and the k-best pass work on. The start is one open coalition row plus the equality row of
 * all players; LexicographicStep then adds open rows or turns them into equality rows.
 * PrepareOracleData reads the current row counts and weights, so it has to run after those changes
 * and before the oracle.
 */
#include "solver.hpp"

namespace karvos {

void InitLpRows(LpState& state, int n, int q, std::array<int, kMaxPlayers + 1> weights) {
  state.ColumnCount = n + 1;
  state.LeRowCount = 0;
  state.GeRowCount = 1;
  state.EqRowCount = 1;
  state.RowCount = state.LeRowCount + state.GeRowCount + state.EqRowCount;
  EnsureRowCapacity(state, state.RowCount + 2);

  for (int j = 1; j <= n; ++j) state.CostRow[j] = 0.0L;
  state.CostRow[n + 1] = -1.0L;
  state.RightHandSides[1] = 0.0L;
  state.RightHandSides[2] = 1.0L;

  // Without a veto player some prefix always wins; the grand coalition stands in otherwise.
  int prefix = n;
  int sum = 0;
  // With quota 5, weights 3, 1, 2 sum to 3, 4, 6, so the first open coalition is players 1 to 3.
  for (int i = 1; i <= n; ++i) {
    sum += weights[i];
    if (sum >= q) {
      prefix = i;
      break;
    }
  }
  long double* open = state.ConstraintRows[1];
  long double* grand = state.ConstraintRows[2];
  for (int j = 1; j <= n; ++j) {
    open[j] = j <= prefix ? 1.0L : 0.0L;
    grand[j] = 1.0L;
  }
  open[n + 1] = -1.0L;
  grand[n + 1] = 0.0L;
}

void PrepareOracleData(LpState& state) {
  const int n = state.PlayerCount;
  state.CandidateLimit = state.EqRowCount;
  state.ItemCount = n;

  // Resizing fills new entries only: surviving rows and marks keep what the previous LP left in
  // them.
  state.CandidateRows.resize(static_cast<std::size_t>(state.CandidateLimit));
  for (auto& row : state.CandidateRows) row.resize(static_cast<std::size_t>(n) + 3, 0.0);
  state.KnapsackCoalition.resize(n, 0);
  state.CurrentCoalition.resize(n, 0);
  state.PayoffValues.resize(n, 0.0);
  state.ItemWeights.resize(n, 0);
  state.InLpMarks.resize(static_cast<std::size_t>(state.CandidateLimit), 0);

  for (int i = 1; i <= n; ++i) state.ItemWeights[i - 1] = state.Weights[i];
  int total = 0;
  for (int w : state.ItemWeights) total += w;
  state.TotalWeight = total;
  state.ItemQuota = state.Quota;
  // A coalition wins exactly when the players left out weigh at most this: total 6 and quota 5
  // leave 1.
  state.KnapsackCapacity = state.TotalWeight - state.Quota;

  state.KnapsackTable.Resize(n + 1, state.KnapsackCapacity + 1);
  state.CandidateFill = 1;
  state.SolutionCount = 0;
}

}  // namespace karvos
