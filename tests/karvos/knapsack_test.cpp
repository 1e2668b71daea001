/*
 * Drives the knapsack oracle, which finds the cheapest coalition by packing the most valuable set
 * of players to leave out. What is not packed forms the coalition, so its weight and payoff are
 * the totals less the packed part. One helper sets up a minimal state, makes the call and copies
 * the results out before that state goes away; the tests differ only in items, capacity, step
 * variant and row counter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lp_state.hpp"
#include "solver.hpp"

namespace karvos {
namespace {

struct OracleRun {
  std::vector<int> coalition;
  int weight = 0;
  long double payoff = 0.0L;
  std::vector<int> current;
  std::vector<double> record;
  int rowCounter = 0;
  bool tableEmpty = false;
};

OracleRun RunOracle(const std::vector<int>& weights, const std::vector<double>& values, int capacity,
                    int rowCounter = 1, Variant steps = Variant::Sound) {
  const int m = static_cast<int>(weights.size());
  LpState state;
  state.Steps = steps;
  state.PlayerCount = m;
  // The 7s here and the -1s below are values the oracle does not write itself, so an untouched
  // output can be told from a written one.
  state.KnapsackCoalition.assign(m, 7);
  state.CandidateRows.assign(1, std::vector<double>(m + 3, -1.0));
  OracleRun run;
  run.current.assign(m, 7);
  run.rowCounter = rowCounter;
  int base = 0;
  for (int w : weights) base += w;
  // One row per item and one column per unit of capacity, plus a row and a column for zero; the
  // capacity must not be negative.
  state.KnapsackTable.Resize(m + 1, capacity + 1);
  KnapsackOracle(state, weights, values, capacity, m, state.KnapsackTable, base, run.weight, run.payoff, run.current,
                 run.rowCounter);
  run.coalition = state.KnapsackCoalition;
  run.record = state.CandidateRows[0];
  run.tableEmpty = state.KnapsackTable.Empty();
  return run;
}

TEST(KnapsackOracle, Cases) {
  struct Case {
    const char* name;
    std::vector<int> weights;
    std::vector<double> values;
    int capacity;
    std::vector<int> coalition;
    int weight;
    long double payoff;
    Variant steps = Variant::Sound;
  };
  // In the coalitions 1 means left unpacked. In the last case items 1 and 2 fill the capacity, 2 +
  // 3 = 5, for 0.6, which leaves item 3 with weight 9 - 5 = 4 and payoff 0.4. An item is packed
  // only for a strict gain, so one of value 0 stays in the coalition even when it fits.
  const Case cases[] = {
      {"capacity 0 packs nothing", {1, 2}, {0.4, 0.6}, 0, {1, 1}, 3, 0.4L + 0.6L},
      {"a value-0 item is never packed", {1, 1}, {0.0, 0.5}, 2, {1, 0}, 1, 0.0L},
      {"weight 0 is packed at capacity 1", {0, 3}, {0.5, 0.5}, 1, {0, 1}, 3, 0.5L},
      {"weight 0 is packed at capacity 0", {0, 3}, {0.5, 0.5}, 0, {0, 1}, 3, 0.5L},
      {"a weight-0 item and an exact fill", {0, 2}, {0.5, 0.5}, 2, {0, 0}, 0, 0.0L},
      // Column 0 never updated: the weight-0 item is lost wherever the capacity is used up.
      {"literal: weight 0 not packed at capacity 0", {0, 3}, {0.5, 0.5}, 0, {1, 1}, 3, 1.0L, Variant::Literal},
      {"literal: exact fill loses the weight-0 item", {0, 2}, {0.5, 0.5}, 2, {0, 1}, 2, 0.5L, Variant::Literal},
      {"equal items: the earlier is packed", {2, 2}, {0.5, 0.5}, 3, {0, 1}, 2, 0.5L},
      {"best packing {1, 2}", {2, 3, 4}, {0.3, 0.3, 0.4}, 5, {0, 0, 1}, 4, 0.4L},
  };
  for (const Case& c : cases) {
    const OracleRun run = RunOracle(c.weights, c.values, c.capacity, 1, c.steps);
    EXPECT_EQ(run.coalition, c.coalition) << c.name;
    EXPECT_EQ(run.weight, c.weight) << c.name;
    EXPECT_NEAR(static_cast<double>(run.payoff), static_cast<double>(c.payoff), 1e-15) << c.name;
    // The oracle leaves the table empty, so it has to be sized again before another call.
    EXPECT_TRUE(run.tableEmpty) << c.name;
  }
}

TEST(KnapsackOracle, RecordsTheFirstCandidateOnlyWithRowCounterOne) {
  const OracleRun first = RunOracle({2, 3, 4}, {0.3, 0.3, 0.4}, 5, 1);
  EXPECT_EQ(first.rowCounter, 2);
  EXPECT_EQ(first.current, (std::vector<int>{0, 0, 1}));
  // The record holds payoff, weight, a zero, then one membership flag per player.
  EXPECT_EQ(first.record, (std::vector<double>{static_cast<double>(first.payoff), 4.0, 0.0, 0.0, 0.0, 1.0}));

  // With the counter already at 2 the coalition is still computed, but the record, the current
  // coalition and the counter stay untouched.
  const OracleRun later = RunOracle({2, 3, 4}, {0.3, 0.3, 0.4}, 5, 2);
  EXPECT_EQ(later.rowCounter, 2);
  EXPECT_EQ(later.current, (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(later.record, (std::vector<double>(6, -1.0)));
  EXPECT_EQ(later.coalition, (std::vector<int>{0, 0, 1}));
}

}  // namespace
}  // namespace karvos
