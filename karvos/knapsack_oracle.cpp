/*
 * Finds the cheapest winning coalition by solving the complementary 0/1 knapsack: the items packed
 * within the capacity are the players left out. The table is filled item by item, then walked back
 * from the last item to read off who was packed. Weight and payoff of the coalition are the totals
 * less the packed part.
 */
#include "solver.hpp"
#include "tolerances.hpp"

namespace karvos {

// The table must already have m + 1 rows and capacity + 1 columns. With weights 3, 2, 2, quota 4
// and payoffs 0.5, 0.2, 0.3 the capacity is 3; player 1 is packed, leaving players 2 and 3 with
// weight 4 and payoff 0.5.
void KnapsackOracle(LpState& state, std::span<const int> itemWeights, std::span<const double> itemValues,
                    int capacity, int m, KnapsackTableStore& table, int baseWeight, int& coalitionWeight,
                    long double& coalitionPayoff, std::vector<int>& currentCoalition, int& rowCounter) {
  auto& coalition = state.KnapsackCoalition;
  const int C = capacity;

  long double total = 0.0L;
  for (int i = 1; i <= m; ++i) {
    total += itemValues[i - 1];
    coalition[i - 1] = 1;
  }

  auto& T = table;
  for (int c = 0; c <= C; ++c) T[0][c] = 0.0;
  for (int i = 0; i <= m; ++i) T[i][0] = 0.0;
  const int firstCapacity = state.Literal() ? kLiteralFirstUpdatedCapacity : kFirstUpdatedCapacity;
  for (int i = 1; i <= m; ++i) {
    const double* previous = T[i - 1];
    double* current = T[i];
    const int w = itemWeights[i - 1];
    const long double p = itemValues[i - 1];
    if (w == 0 && static_cast<long double>(previous[0]) + p > previous[0]) state.Faults.WeightZeroAtCapacity0 += 1;
    for (int c = firstCapacity; c <= C; ++c) {
      current[c] = previous[c];
      if (c - w >= 0) {
        const long double v = previous[c - w] + p;
        // Only a strict improvement packs the item, so on ties it stays in the coalition.
        if (v > previous[c]) current[c] = static_cast<double>(v);
      }
    }
  }

  int packed = 0;
  int c = C;
  for (int i = m; i >= 1; --i) {
    // An exact comparison is right here, because an item that was not packed left an unchanged
    // copy of the entry above.
    if (T[i][c] != T[i - 1][c]) {
      coalition[i - 1] = 0;
      packed += itemWeights[i - 1];
      c -= itemWeights[i - 1];
    }
  }
  coalitionWeight = baseWeight - packed;
  coalitionPayoff = total - T[m][C];

  // Only a call that finds the counter at 1 fills the first candidate row; setting it to 2 keeps
  // the later calls for branches from overwriting that row. The fix count in record[2] is 0, since
  // no player is fixed yet.
  if (rowCounter == 1) {
    auto& record = state.CandidateRows[0];
    for (int i = 1; i <= m; ++i) {
      currentCoalition[i - 1] = coalition[i - 1];
      record[2 + i] = coalition[i - 1] == 1 ? 1.0 : 0.0;
    }
    record[0] = static_cast<double>(coalitionPayoff);
    record[1] = coalitionWeight;
    record[2] = 0.0;
    rowCounter = 2;
  }
  table.Release();
}

}  // namespace karvos
