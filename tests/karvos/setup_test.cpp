/*
 * Checks the state before the first simplex call: the two starting rows with their cost row, then
 * the arrays sized for the search for further coalitions. InitLpRows sets the row counts and
 * columns, and PrepareOracleData runs after it, as the second test does.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game_state.hpp"
#include "solver.hpp"

namespace karvos {
namespace {

using testing::MakeState;

std::vector<long double> Row(const LpState& state, int r) {
  return std::vector<long double>(state.ConstraintRows[r] + 1, state.ConstraintRows[r] + state.ColumnCount + 1);
}

TEST(InitLpRows, FirstWinningPrefixAndGrandCoalition) {
  struct Case {
    int quota;
    std::array<int, kMaxPlayers + 1> weights;
    std::vector<long double> openRow;
  };
  // The open row takes players in order until their weights reach the quota, then -1 in the last
  // column.
  const Case cases[] = {
      {4, {0, 3, 2, 2}, {1, 1, 0, -1}},  // 3 < 4 <= 3 + 2
      {3, {0, 3, 2, 2}, {1, 0, 0, -1}},  // the first weight alone wins
      {4, {0, 2, 2, 3}, {1, 1, 0, -1}},  // the order after one restart
  };
  for (const Case& c : cases) {
    // The state's own weights are zero, so the expected rows can come only from the weights passed
    // to InitLpRows.
    auto state = MakeState(c.quota, {0, 0, 0});
    InitLpRows(*state, 3, c.quota, c.weights);
    EXPECT_EQ(state->RowCount, 2);
    EXPECT_EQ(state->GeRowCount, 1);
    EXPECT_EQ(state->EqRowCount, 1);
    EXPECT_EQ(state->LeRowCount, 0);
    EXPECT_EQ(state->ColumnCount, 4);
    EXPECT_EQ(Row(*state, 1), c.openRow);
    EXPECT_EQ(Row(*state, 2), (std::vector<long double>{1, 1, 1, 0}));
    EXPECT_EQ(state->RightHandSides[1], 0.0L);
    EXPECT_EQ(state->RightHandSides[2], 1.0L);
    EXPECT_EQ(std::vector<long double>(state->CostRow.begin() + 1, state->CostRow.begin() + 5),
              (std::vector<long double>{0, 0, 0, -1}));
  }
}

TEST(PrepareOracleData, SizesTheWorkingArrays) {
  auto state = MakeState(4, {3, 2, 2});
  InitLpRows(*state, 3, 4, state->Weights);
  state->EqRowCount = 2;  // as after one fixing
  state->InLpMarks = {-3};
  PrepareOracleData(*state);
  EXPECT_EQ(state->TotalWeight, 7);
  // The capacity is 7 - 4 = 3, the total weight less the quota. Capacity and item count are both 3
  // here, and each table dimension is one larger.
  EXPECT_EQ(state->KnapsackCapacity, 3);
  EXPECT_EQ(state->ItemQuota, 4);
  EXPECT_EQ(state->ItemCount, 3);
  EXPECT_EQ(state->KnapsackTable.Rows(), 4);
  EXPECT_EQ(state->KnapsackTable.Columns(), 4);
  // Items count from 0, unlike Weights, whose index 0 is unused.
  EXPECT_EQ(state->ItemWeights, (std::vector<int>{3, 2, 2}));
  EXPECT_EQ(state->CandidateLimit, 2);
  EXPECT_EQ(state->CandidateRows.size(), 2u);
  EXPECT_EQ(state->CandidateRows[1].size(), 6u);
  // Resizing keeps the entries that were there.
  EXPECT_EQ(state->InLpMarks, (std::vector<int>{-3, 0}));
  // Filling starts at 1 even though no solution has been found yet.
  EXPECT_EQ(state->CandidateFill, 1);
  EXPECT_EQ(state->SolutionCount, 0);
}

}  // namespace
}  // namespace karvos
