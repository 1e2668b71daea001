#include <gtest/gtest.h>

#include <vector>

#include "equality_span.hpp"
#include "game_state.hpp"
#include "solver.hpp"

namespace karvos {
namespace {

using testing::MakeState;
using testing::SetRows;

using Members = std::vector<double>;

// Quota 4, weights 3 2 2 with payoffs 0.5 0.3 0.2: S* = {2, 3}, then {1, 3} (0.7),
// {1, 2} (0.8), {1, 2, 3} (1.0).
std::unique_ptr<LpState> Game322(const std::vector<std::vector<int>>& open,
                                 const std::vector<testing::EqualityRow>& equalities,
                                 long double lpValue, std::vector<int> marks = {},
                                 Variant steps = Variant::Sound, int restarts = 0) {
  auto state = MakeState(4, {3, 2, 2});
  state->Steps = steps;
  state->RestartCount = restarts;
  SetRows(*state, open, equalities);
  state->InLpMarks = std::move(marks);
  PrepareOracleData(*state);
  state->PayoffValues = {0.5, 0.3, 0.2};
  state->LpValue = lpValue;
  KnapsackOracle(*state, state->ItemWeights, state->PayoffValues, state->KnapsackCapacity, state->ItemCount,
                 state->KnapsackTable, state->TotalWeight, state->KnapsackWeight, state->KnapsackPayoff,
                 state->CurrentCoalition, state->CandidateFill);
  KthBestCoalitions(*state);
  return state;
}

Members MembersOf(const std::vector<double>& row) { return Members(row.begin() + 3, row.end()); }

TEST(KthBestCoalitions, ListsTheCheapestCoalitionsInOrder) {
  auto state = Game322({}, {{{1}, 0.5L}, {{2}, 0.3L}, {{3}, 0.2L}, {{1, 2, 3}, 1.0L}}, 0.0L);
  struct Row {
    Members members;
    double payoff, weight, fixCount;
  };
  const Row expected[] = {
      {{0, 1, 1}, 0.5, 4, 0}, {{1, 0, 1}, 0.7, 5, 1}, {{1, 1, 0}, 0.8, 5, 2}, {{1, 1, 1}, 1.0, 7, 3}};
  ASSERT_EQ(state->CandidateRows.size(), 4u);
  for (int r = 0; r < 4; ++r) {
    const auto& row = state->CandidateRows[r];
    EXPECT_EQ(MembersOf(row), expected[r].members) << "row " << r + 1;
    EXPECT_NEAR(row[0], expected[r].payoff, 1e-15) << "row " << r + 1;
    EXPECT_EQ(row[1], expected[r].weight) << "row " << r + 1;
    EXPECT_EQ(row[2], expected[r].fixCount) << "row " << r + 1;
  }
  EXPECT_EQ(state->CandidateCoalition, (Members{1, 1, 1}));
  EXPECT_EQ(state->CandidateValue, static_cast<long double>(state->CandidateRows[3][0]));
  EXPECT_EQ(state->CandidateFill, 5);
  EXPECT_FALSE(state->RestartRequested);
}

TEST(KthBestCoalitions, OneEqualityRowProposesTheKnapsackCoalition) {
  struct Case {
    const char* name;
    long double lpValue;
    int mark;  // InLpMarks[1] before the call
    Variant steps;
    int markAfter;
  };
  // Not violated, and violated but not a row of the LP: S* is proposed. The literal steps
  // leave the first mark as it was; the sound ones set it for this LP.
  const Case cases[] = {{"not violated", 0.5L, 0, Variant::Sound, 0},
                        {"violated", 0.9L, 0, Variant::Sound, 0},
                        {"violated, marked before", 0.9L, -3, Variant::Sound, 0},
                        {"literal: violated, marked before", 0.9L, -3, Variant::Literal, -3}};
  for (const Case& c : cases) {
    auto state = Game322({{1, 2}}, {{{1, 2, 3}, 1.0L}}, c.lpValue, {c.mark}, c.steps);
    EXPECT_EQ(state->CandidateCoalition, (Members{0, 1, 1})) << c.name;
    EXPECT_EQ(state->CandidateValue, 0.5L) << c.name;
    EXPECT_EQ(state->CandidateFill, 2) << c.name;
    EXPECT_EQ(state->SolutionCount, 0) << c.name;
    EXPECT_EQ(state->InLpMarks[0], c.markAfter) << c.name;
  }
}

TEST(KthBestCoalitions, AStaleFirstMarkHidesTheKnapsackCoalition) {
  // Two equality rows; {1, 3}, the second cheapest, is violated and a row of the LP, so
  // the first listed coalition that is not a row is proposed: S* = {2, 3}. A mark left
  // from an earlier LP hides it from the literal steps, which keep the old proposal.
  for (Variant steps : {Variant::Sound, Variant::Literal}) {
    auto state = Game322({}, {{{1, 3}, 0.7L}, {{1, 2, 3}, 1.0L}}, 0.9L, {-3}, steps);
    const bool literal = steps == Variant::Literal;
    EXPECT_EQ(state->CandidateCoalition, literal ? (Members{0, 0, 0}) : (Members{0, 1, 1}));
    EXPECT_EQ(state->Faults.StaleFirstMark, literal ? 1 : 0);
  }
}

TEST(EqualitySpan, TellsWhichPayoffSumsTheEqualityRowsFix) {
  auto state = MakeState(4, {1, 1, 1, 1});
  SetRows(*state, {{1, 3}}, {{{1, 2}, 0.25L}, {{1, 2}, 0.25L}, {{1, 2, 3, 4}, 1.0L}});
  const EqualitySpan span(*state);
  const std::vector<int> grand{1, 1, 1, 1}, fixedRow{1, 1, 0, 0}, complement{0, 0, 1, 1}, open{1, 0, 1, 0},
      single{0, 0, 1, 0};
  EXPECT_TRUE(span.Contains(grand));
  EXPECT_TRUE(span.Contains(fixedRow));
  EXPECT_TRUE(span.Contains(complement));  // x(3, 4) = 1 - x(1, 2)
  EXPECT_FALSE(span.Contains(open));       // open rows fix nothing
  EXPECT_FALSE(span.Contains(single));
}

TEST(KthBestCoalitions, ViolatedKnapsackCoalitionThatIsAnLpRow) {
  auto state = Game322({{2, 3}}, {{{1, 2, 3}, 1.0L}}, 0.9L);
  EXPECT_EQ(state->InLpMarks[0], -3);
  EXPECT_EQ(state->CandidateLimit, 2);
  EXPECT_EQ(MembersOf(state->CandidateRows[1]), (Members{1, 0, 1}));
  EXPECT_EQ(state->CandidateValue, 0.5L);  // still x(S*) of row 1
  EXPECT_EQ(state->CandidateCoalition, (Members{1, 0, 1}));
}

TEST(KthBestCoalitions, RestartAfterTenTimesNRows) {
  // {1, 3} is a row of the LP and the first solution in list order: it is recorded,
  // reopened and recorded again until the rows reach 10 x n.
  auto state = Game322({{2, 3}, {1, 3}}, {{{1, 2, 3}, 1.0L}}, 0.9L);
  EXPECT_TRUE(state->RestartRequested);
  EXPECT_EQ(state->RestartCount, 1);
  EXPECT_EQ(state->CandidateLimit, 30);
  EXPECT_EQ(std::vector<int>(state->Weights.begin() + 1, state->Weights.begin() + 4), (std::vector<int>{2, 2, 3}));
}

TEST(KthBestCoalitions, ARepeatedReopenedRowWithNoRestartLeft) {
  // As above with n restarts made: the literal pass would repeat itself forever. The
  // sound steps close {1, 3} and record {1, 2} (0.8), which is no row of the LP.
  auto literal = Game322({{2, 3}, {1, 3}}, {{{1, 2, 3}, 1.0L}}, 0.9L, {}, Variant::Literal, 3);
  EXPECT_TRUE(literal->EndlessPass);
  EXPECT_EQ(literal->Faults.RepeatedReopenedRow, 1);

  auto sound = Game322({{2, 3}, {1, 3}}, {{{1, 2, 3}, 1.0L}}, 0.9L, {}, Variant::Sound, 3);
  EXPECT_FALSE(sound->EndlessPass);
  EXPECT_FALSE(sound->RestartRequested);
  EXPECT_EQ(sound->CandidateCoalition, (Members{1, 1, 0}));
  EXPECT_EQ(sound->CandidateValue, 0.5L);  // x(S*), as always with one equality row
}

TEST(KthBestCoalitions, RestartOnlyWhileFewerThanNRestarts) {
  const int equalityRows = 30;
  for (int restarts : {2, 3}) {
    auto state = MakeState(4, {3, 2, 2});
    SetRows(*state, {}, {{{1, 2, 3}, 1.0L}});
    state->EqRowCount = equalityRows;  // rows 2.. are never read here beyond RowCount
    state->RestartCount = restarts;
    PrepareOracleData(*state);
    state->PayoffValues = {0.5, 0.3, 0.2};
    KnapsackOracle(*state, state->ItemWeights, state->PayoffValues, state->KnapsackCapacity, state->ItemCount,
                   state->KnapsackTable, state->TotalWeight, state->KnapsackWeight, state->KnapsackPayoff,
                   state->CurrentCoalition, state->CandidateFill);
    KthBestCoalitions(*state);
    if (restarts < 3) {
      EXPECT_TRUE(state->RestartRequested);
      EXPECT_EQ(state->RestartCount, restarts + 1);
    } else {
      // No restart, and the game has only four winning coalitions: the list ends with
      // them and the costliest one is proposed.
      EXPECT_FALSE(state->RestartRequested);
      EXPECT_EQ(state->CandidateLimit, 4);
      EXPECT_EQ(state->CandidateCoalition, (Members{1, 1, 1}));
      EXPECT_NEAR(static_cast<double>(state->CandidateValue), 1.0, 1e-15);
    }
  }
}

TEST(KthBestCoalitions, ASettledProposalIsProposedAsItIs) {
  // {2, 3}, {1, 3} and N fix every payoff sum; {1, 2} (0.8), listed third, is violated
  // and settled. Added, it would hold the next LP at 0.8 and be fixed there: both
  // variants propose it.
  for (Variant steps : {Variant::Sound, Variant::Literal}) {
    auto state = Game322({}, {{{2, 3}, 0.5L}, {{1, 3}, 0.7L}, {{1, 2, 3}, 1.0L}}, 0.9L, {}, steps);
    EXPECT_EQ(state->CandidateCoalition, (Members{1, 1, 0}));
    EXPECT_NEAR(static_cast<double>(state->CandidateValue), 0.8, 1e-15);
    EXPECT_EQ(state->Faults.SettledProposal, 1);
    EXPECT_EQ(state->Faults.Total(), 0);
  }
}

TEST(KthBestCoalitions, AProposalThatIsARowAlready) {
  // Every listed coalition is a row of the LP and the level exceeds them all, so the
  // proposal is the one kept from before, {1, 2}. As an open row, proposed again it would
  // leave the LP as it is: the literal steps do so, the sound ones print the point that
  // the equality rows {2, 3}, {1, 3} and N fix. As an equality row it is a settled
  // proposal like any other, and both variants propose it.
  struct Case {
    const char* name;
    std::vector<std::vector<int>> open;
    std::vector<testing::EqualityRow> equalities;
    long double lpValue;
  };
  const Case cases[] = {
      {"open row", {{1, 2}}, {{{2, 3}, 0.5L}, {{1, 3}, 0.7L}, {{1, 2, 3}, 1.0L}}, 0.9L},
      {"equality row", {}, {{{2, 3}, 0.5L}, {{1, 3}, 0.7L}, {{1, 2}, 0.8L}, {{1, 2, 3}, 1.0L}}, 1.1L},
  };
  for (const Case& c : cases) {
    for (Variant steps : {Variant::Sound, Variant::Literal}) {
      auto state = MakeState(4, {3, 2, 2});
      state->Steps = steps;
      SetRows(*state, c.open, c.equalities);
      PrepareOracleData(*state);
      state->PayoffValues = {0.5, 0.3, 0.2};
      state->LpValue = c.lpValue;
      state->SolutionUnique = false;
      state->CandidateCoalition = {1.0, 1.0, 0.0};
      KnapsackOracle(*state, state->ItemWeights, state->PayoffValues, state->KnapsackCapacity, state->ItemCount,
                     state->KnapsackTable, state->TotalWeight, state->KnapsackWeight, state->KnapsackPayoff,
                     state->CurrentCoalition, state->CandidateFill);
      KthBestCoalitions(*state);
      const bool openRow = !c.open.empty();
      const bool departs = openRow && steps == Variant::Sound;
      const double lastListed = openRow ? 0.8 : 1.0;
      EXPECT_EQ(state->CandidateCoalition, (Members{1, 1, 0})) << c.name;
      EXPECT_EQ(state->Faults.SettledOpenRow, openRow ? 1 : 0) << c.name;
      EXPECT_EQ(state->Faults.SettledProposal, openRow ? 0 : 1) << c.name;
      EXPECT_EQ(state->SolutionUnique, departs) << c.name;
      EXPECT_NEAR(static_cast<double>(state->CandidateValue),
                  departs ? static_cast<double>(c.lpValue) : lastListed, 1e-15)
          << c.name;
    }
  }
}

TEST(KthBestCoalitions, ProposalSkipsAViolatedLpRow) {
  // Two equality rows: the second cheapest, {1, 3}, is violated and a row of the LP, so
  // the first listed coalition that is not a row, S*, is proposed with {1, 3}'s value.
  auto state = Game322({}, {{{1, 3}, 0.7L}, {{1, 2, 3}, 1.0L}}, 0.9L);
  EXPECT_EQ(state->InLpMarks[1], -3);
  EXPECT_EQ(state->CandidateCoalition, (Members{0, 1, 1}));
  EXPECT_NEAR(static_cast<double>(state->CandidateValue), 0.7, 1e-15);
}

}  // namespace
}  // namespace karvos
