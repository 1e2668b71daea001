#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "game_state.hpp"
#include "simplex.hpp"
#include "solver.hpp"

namespace karvos {
namespace {

using testing::MakeState;
using testing::SetRows;

bool IsBasic(const LpState& state, int column) {
  return std::count(state.BasisColumns.begin() + 1, state.BasisColumns.begin() + state.RowCount + 1, column) > 0;
}

// The first LP of quota 4, weights 3 2 2: the open row {1, 2} and x(N) = 1.
std::unique_ptr<LpState> FirstLpOf4322() {
  auto state = MakeState(4, {3, 2, 2});
  InitLpRows(*state, 3, 4, state->Weights);
  PrepareOracleData(*state);
  return state;
}

TEST(SolveRestrictedLp, FirstLpOfTheOverviewGame) {
  auto state = FirstLpOf4322();
  SolveRestrictedLp(*state, kTolerance);
  EXPECT_EQ(state->PivotCount, 3);
  EXPECT_EQ(state->LpCount, 1);
  EXPECT_FALSE(state->LpInfeasible);
  EXPECT_FALSE(state->LpUnbounded);
  EXPECT_EQ(state->LpValue, 1.0L);
  EXPECT_EQ(std::vector<long double>(state->LpSolution.begin() + 1, state->LpSolution.begin() + 5),
            (std::vector<long double>{0, 1, 0, 1}));
  EXPECT_FALSE(state->SolutionUnique);  // column 1 is nonbasic with reduced cost 0
  ASSERT_EQ(state->BindingCount, 1);
  EXPECT_EQ(state->BindingRows[0], 1);
  EXPECT_EQ(state->PayoffValues, (std::vector<double>{0.0, 1.0, 0.0}));
}

TEST(SolveRestrictedLp, EnteringColumnsOfTheFirstLp) {
  // A cap of k stops the call after pivot k + 1, so the basis shows each entering
  // column in turn: x_2 (the later of two reduced costs -2), the surplus of row 1, e.
  const int entering[] = {2, 5, 4};
  for (int cap = 0; cap < 3; ++cap) {
    auto state = FirstLpOf4322();
    SolveRestrictedLp(*state, kTolerance, cap < 2 ? cap : kPivotCap);
    EXPECT_EQ(state->PivotCount, cap + 1);
    EXPECT_TRUE(IsBasic(*state, entering[cap])) << "pivot " << cap + 1;
  }
}

TEST(SolveRestrictedLp, PivotCapRotatesTheWeightsAndRequestsARestart) {
  auto state = MakeState(5, {5, 3, 1});
  InitLpRows(*state, 3, 5, state->Weights);
  PrepareOracleData(*state);
  state->LpValue = 0.25L;
  SolveRestrictedLp(*state, kTolerance, 0);
  EXPECT_TRUE(state->RestartRequested);
  EXPECT_EQ(state->RestartCount, 1);
  EXPECT_EQ(state->LpCount, 1);
  EXPECT_EQ(state->PivotCount, 1);
  EXPECT_EQ(std::vector<int>(state->Weights.begin() + 1, state->Weights.begin() + 4), (std::vector<int>{3, 1, 5}));
  EXPECT_EQ(state->LpValue, 0.25L);  // no outcome is written
}

TEST(SolveRestrictedLp, EqualityOnlyLps) {
  struct Case {
    const char* name;
    int n;
    std::vector<testing::EqualityRow> rows;
    long double value;
    bool unique;
  };
  const Case cases[] = {
      {"independent", 2, {{{1, 2}, 1.0L}, {{1}, 0.25L}}, -1.0L, true},
      {"dependent", 2, {{{1, 2}, 1.0L}, {{1, 2}, 1.0L}}, 9999999.0L, false},
      {"fewer rows than players", 3, {{{1, 2, 3}, 1.0L}, {{1}, 0.5L}}, 9999999.0L, false},
  };
  for (const Case& c : cases) {
    auto state = c.n == 2 ? MakeState(2, {1, 1}) : MakeState(2, {1, 1, 1});
    SetRows(*state, {}, c.rows);
    PrepareOracleData(*state);
    SolveRestrictedLp(*state, kTolerance);
    EXPECT_TRUE(state->LpUnbounded) << c.name;
    EXPECT_EQ(state->LpValue, c.value) << c.name;
    EXPECT_EQ(state->SolutionUnique, c.unique) << c.name;
  }
}

TEST(SolveRestrictedLp, InconsistentEqualityRowsAreInfeasible) {
  // x_1 fixed at two levels apart: phase one cannot bring the artificials to zero. A gap
  // of round-off size ends phase one for the sound steps only.
  struct Case {
    Variant steps;
    long double gap;
    bool infeasible;
  };
  const Case cases[] = {{Variant::Literal, 1e-13L, true},
                        {Variant::Sound, 1e-13L, false},
                        {Variant::Literal, 1e-6L, true},
                        {Variant::Sound, 1e-6L, true}};
  for (const Case& c : cases) {
    auto state = MakeState(2, {1, 1, 1});
    state->Steps = c.steps;
    SetRows(*state, {{1, 2}}, {{{1}, 0.25L}, {{1}, 0.25L + c.gap}, {{1, 2, 3}, 1.0L}});
    PrepareOracleData(*state);
    SolveRestrictedLp(*state, kTolerance);
    EXPECT_EQ(state->LpInfeasible, c.infeasible) << c.gap;
    EXPECT_EQ(state->Faults.PhaseOneRoundOff, c.gap < kPhaseOneResidual ? 1 : 0) << c.gap;
  }
  auto state = MakeState(2, {1, 1, 1});
  state->LpCount = 1;
  state->LpInfeasible = true;
  std::ostringstream out;
  WriteLpFailure(*state, out);
  EXPECT_EQ(out.str(),
            "FEHLER: LP NR. 1 HAT NACH PHASE EINS KEINEN ZULAESSIGEN PUNKT; EIN NUKLEOLUS WIRD NICHT "
            "AUSGEGEBEN.\n");
}

TEST(SolveRestrictedLp, PayoffsBelowTheToleranceBecomeZero) {
  struct Case {
    long double payoff;
    double expected;
  };
  const Case cases[] = {{5e-15L, 0.0}, {kTolerance, static_cast<double>(kTolerance)}};
  for (const Case& c : cases) {
    auto state = MakeState(2, {1, 1, 1});
    SetRows(*state, {{1, 2}}, {{{1}, c.payoff}, {{1, 2, 3}, 1.0L}});
    PrepareOracleData(*state);
    SolveRestrictedLp(*state, kTolerance);
    ASSERT_EQ(state->LpSolution[1], c.payoff);
    EXPECT_EQ(state->PayoffValues[0], c.expected);
  }
}

TEST(RatioTest, AnEntryOfRoundOffSizeIsNoPivot) {
  // Rows 1 and 2 tie at ratio 0; row 2's entry passes the tolerance but is round-off of
  // a zero. The literal steps take it (near-ties go to the later row), the sound ones row 1.
  struct Case {
    Variant steps;
    int row;
  };
  for (const Case c : {Case{Variant::Literal, 2}, Case{Variant::Sound, 1}}) {
    LpState state;
    state.Steps = c.steps;
    state.BasicValues = {0.0L, 0.0L, 0.0L, 0.5L};
    state.BasisColumns = {0, 1, 2, 3};
    SimplexWork work;
    work.R = 3;
    work.C = 3;
    work.S1 = 3;
    work.tolerance = kTolerance;
    work.phaseOne = true;
    work.U = {0.0L, 0.5L, 3e-14L, 1.0L};
    ASSERT_TRUE(RatioTest(state, work));
    EXPECT_EQ(work.g, c.row);
    EXPECT_EQ(work.theta, 0.0L);
    EXPECT_EQ(state.Faults.TinyPivot, 1);
  }
}

TEST(RatioTest, APhaseTwoArtificialIsHeldAtZeroOnlyWhenItsEntryIsNotRoundOff) {
  // Row 1 limits the step at ratio 1; row 2's basic variable is an artificial (column 5
  // is beyond the C + K + S1 = 4 priced columns) with a negative entry.
  struct Case {
    Variant steps;
    long double artificialEntry;
    int row;
    long double theta;
    int faults;
  };
  const Case cases[] = {
      {Variant::Literal, -0.5L, 1, 1.0L, 1},
      {Variant::Sound, -0.5L, 2, 0.0L, 1},
      {Variant::Sound, -1e-13L, 1, 1.0L, 0},
  };
  for (const Case& c : cases) {
    LpState state;
    state.Steps = c.steps;
    state.BasicValues = {0.0L, 0.5L, 0.0L};
    state.BasisColumns = {0, 1, 5};
    SimplexWork work;
    work.R = 2;
    work.C = 3;
    work.S1 = 1;
    work.tolerance = kTolerance;
    work.phaseOne = false;
    work.U = {0.0L, 0.5L, c.artificialEntry};
    ASSERT_TRUE(RatioTest(state, work));
    EXPECT_EQ(work.g, c.row) << c.artificialEntry;
    EXPECT_EQ(work.theta, c.theta) << c.artificialEntry;
    EXPECT_EQ(state.Faults.ArtificialGrowth, c.faults) << c.artificialEntry;
  }
}

}  // namespace
}  // namespace karvos
