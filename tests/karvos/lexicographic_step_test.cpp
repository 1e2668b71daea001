/*
 * Checks the three ways one lexicographic step can end, each on a small hand-built state. A
 * violated candidate joins the open rows, an optimal point that is unique or has nothing binding
 * is printed and ends the run, and otherwise the binding rows become equalities. Open rows stand
 * before equality rows, so the first and third outcomes move rows and their right-hand sides
 * together. The last test covers the printing alone, where payoffs must go back to the players'
 * input order.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "game_state.hpp"
#include "solver.hpp"

namespace karvos {
namespace {

using testing::MakeState;
using testing::SetRows;

// Columns count from 1, so the copy skips index 0 and ends with column ColumnCount, the one that
// holds -1 in open rows.
std::vector<long double> Row(const LpState& state, int r) {
  return std::vector<long double>(state.ConstraintRows[r] + 1, state.ConstraintRows[r] + state.ColumnCount + 1);
}

// Returns what the step printed; an empty string means that it changed the rows without announcing
// a result.
std::string Step(LpState& state, bool unique, std::vector<double> candidate, double b, double a,
                 std::vector<int> binding) {
  std::ostringstream out;
  LexicographicStep(state, out, unique, candidate, b, a, binding, static_cast<int>(binding.size()));
  return out.str();
}

TEST(LexicographicStep, AddsAViolatedCandidateAsAnOpenRow) {
  auto state = MakeState(4, {3, 2, 2});
  InitLpRows(*state, 3, 4, state->Weights);
  // The step must clear these leftovers. After the insertion, row 3 is overwritten by the equality
  // row moving down from row 2, and rows 4 and 5, just past the new RowCount, must be all zero.
  state->ConstraintRows[3][1] = 5.0L;  // what the simplex left in its cost rows
  state->ConstraintRows[4][4] = 5.0L;
  EXPECT_EQ(Step(*state, false, {1.0, 0.0, 1.0}, 0.0, 1.0, {1}), "");
  EXPECT_EQ(state->RowCount, 3);
  EXPECT_EQ(state->GeRowCount, 2);
  EXPECT_EQ(state->EqRowCount, 1);
  EXPECT_EQ(Row(*state, 1), (std::vector<long double>{1, 1, 0, -1}));
  EXPECT_EQ(Row(*state, 2), (std::vector<long double>{1, 0, 1, -1}));
  EXPECT_EQ(Row(*state, 3), (std::vector<long double>{1, 1, 1, 0}));
  EXPECT_EQ(state->RightHandSides[2], 0.0L);
  EXPECT_EQ(state->RightHandSides[3], 1.0L);
  EXPECT_EQ(Row(*state, 4), (std::vector<long double>(4, 0.0L)));
  EXPECT_EQ(Row(*state, 5), (std::vector<long double>(4, 0.0L)));
  EXPECT_FALSE(state->Finished);
}

TEST(LexicographicStep, PrintsWhenOptimalAndUniqueOrNothingBinds) {
  struct Case {
    const char* name;
    bool unique;
    double b, a;
    std::vector<int> binding;
  };
  const Case cases[] = {
      {"gap of 1e-15 is not a violation", true, 0.5, 0.5 + 1e-15, {1}},
      {"unique although rows bind", true, 0.5, 0.5, {1, 2, 3}},
      {"nothing binds", false, 0.5, 0.5, {}},
      {"equality-only LP with a nonsingular system", true, 0.5, -1.0, {}},
  };
  for (const Case& c : cases) {
    auto state = MakeState(4, {3, 2, 2});
    SetRows(*state, {{1, 2}, {1, 3}, {2, 3}}, {{{1, 2, 3}, 1.0L}});
    state->LpSolution = {0, 0.5L, 0.25L, 0.25L};
    EXPECT_EQ(Step(*state, c.unique, {0, 1, 1}, c.b, c.a, c.binding),
              "Nuk[1]=0.5000000\nNuk[2]=0.2500000\nNuk[3]=0.2500000\n")
        << c.name;
    EXPECT_TRUE(state->Finished) << c.name;
    EXPECT_EQ(state->RowCount, 4) << c.name;
  }
}

// Rows 2 and 4 bind at 0.2. They leave the open block, lose their -1 and stand as rows 4 and 5
// ahead of the old equality, while open rows 1, 3 and 5 close up to 1, 2 and 3. RowCount stays 6.
TEST(LexicographicStep, FixesTheBindingRows) {
  auto state = MakeState(2, {1, 1, 1, 1, 1});
  SetRows(*state, {{1}, {2}, {3}, {4}, {5}}, {{{1, 2, 3, 4, 5}, 1.0L}});
  EXPECT_EQ(Step(*state, false, {1, 1, 0, 0, 0}, 0.2, 0.2, {2, 4}), "");
  EXPECT_EQ(state->GeRowCount, 3);
  EXPECT_EQ(state->EqRowCount, 3);
  EXPECT_EQ(state->RowCount, 6);
  const std::vector<std::vector<long double>> rows = {{1, 0, 0, 0, 0, -1}, {0, 0, 1, 0, 0, -1}, {0, 0, 0, 0, 1, -1},
                                                      {0, 1, 0, 0, 0, 0},  {0, 0, 0, 1, 0, 0},  {1, 1, 1, 1, 1, 0}};
  // The level is passed as a double, so the literal 0.2 matches it exactly; 0.2L could differ in
  // the last bits.
  const long double rhs[] = {0, 0, 0, 0.2, 0.2, 1};
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(Row(*state, r), rows[r - 1]) << "row " << r;
    EXPECT_EQ(state->RightHandSides[r], rhs[r - 1]) << "row " << r;
  }
  EXPECT_FALSE(state->Finished);
}

// Each restart moves the first weight to the end, so after k restarts LP column p belongs to
// player (p - 1 + k) mod n + 1. With k = 1 and n = 3, column 1 holds 0.5 for player 2; k = 3 is
// back at the input order.
TEST(WriteNucleolus, UndoesTheRotationOfTheRestarts) {
  struct Case {
    int restarts;
    const char* printed;
  };
  const Case cases[] = {
      {0, "Nuk[1]=0.5000000\nNuk[2]=0.2500000\nNuk[3]=0.2500000\n"},
      {1, "Nuk[1]=0.2500000\nNuk[2]=0.5000000\nNuk[3]=0.2500000\n"},
      {2, "Nuk[1]=0.2500000\nNuk[2]=0.2500000\nNuk[3]=0.5000000\n"},
      {3, "Nuk[1]=0.5000000\nNuk[2]=0.2500000\nNuk[3]=0.2500000\n"},
      {4, "Nuk[1]=0.2500000\nNuk[2]=0.5000000\nNuk[3]=0.2500000\n"},
  };
  for (const Case& c : cases) {
    auto state = MakeState(4, {3, 2, 2});
    state->RestartCount = c.restarts;
    state->LpSolution = {0, 0.5L, 0.25L, 0.25L};
    std::ostringstream out;
    WriteNucleolus(*state, out);
    EXPECT_EQ(out.str(), c.printed) << c.restarts << " restarts";
  }
  auto state = MakeState(4, {3, 2});
  state->LpSolution = {0, 0.0L, 1.0L};
  std::ostringstream out;
  WriteNucleolus(*state, out);
  EXPECT_EQ(out.str(), "Nuk[1]=0.0000000\nNuk[2]=1.0000000\n");
}

}  // namespace
}  // namespace karvos
