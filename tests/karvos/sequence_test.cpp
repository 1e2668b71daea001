#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game_state.hpp"
#include "solver.hpp"

namespace karvos {
namespace {

struct SequenceRun {
  std::string printed;
  SequenceOutcome outcome;
  std::unique_ptr<LpState> state;
};

SequenceRun Solve(int quota, std::initializer_list<int> weights, long long iterationLimit,
                  Variant steps = Variant::Sound) {
  SequenceRun run;
  run.state = testing::MakeState(quota, weights);
  run.state->Steps = steps;
  std::ostringstream out;
  SequenceLimits limits;
  limits.iterationLimit = iterationLimit;
  run.outcome = RunSequence(*run.state, out, nullptr, limits);
  run.printed = out.str();
  return run;
}

TEST(RunSequence, OverviewGame) {
  const SequenceRun run = Solve(4, {3, 2, 2}, 100);
  ASSERT_EQ(run.outcome, SequenceOutcome::Finished);
  EXPECT_EQ(run.printed, "Nuk[1]=0.3333333\nNuk[2]=0.3333333\nNuk[3]=0.3333333\n");
  EXPECT_EQ(run.state->LpCount, 3);
  EXPECT_EQ(run.state->RestartCount, 0);
  std::ostringstream counters;
  WriteCounterLines(*run.state, counters);
  EXPECT_EQ(counters.str(),
            "ANZAHL LP                  :  3\n"
            "ANZAHL PIVOTOPERATIONEN    : 12\n"
            "ANZAHL GEWINNKOALITIONEN   :  4\n");
}

// Whole runs. The literal ones show where the steps as first built go wrong: an
// artificial that grows in phase two, weight-0 players lost from the knapsack, a first
// InLpMarks entry that is never cleared (the same row is added on every iteration), tied
// levels that drift apart. The sound runs of these games are checked against the exact
// nucleolus in sound_steps_test.cpp.
TEST(RunSequence, WholeRuns) {
  struct Case {
    const char* name;
    int quota;
    std::initializer_list<int> weights;
    std::vector<std::string> printed;  // empty: the sequence does not end
    int lpCount;
    int restarts = 0;
    Variant steps = Variant::Literal;
  };
  const Case cases[] = {
      {"three equal shares", 4, {3, 2, 2}, {"0.3333333", "0.3333333", "0.3333333"}, 3, 0, Variant::Sound},
      {"a dummy player", 51, {40, 30, 20, 10}, {"0.3333333", "0.3333333", "0.3333333", "0.0000000"}, 5, 0,
       Variant::Sound},
      {"four players", 4, {3, 2, 1, 1}, {"0.4000000", "0.2000000", "0.2000000", "0.2000000"}, 5, 0, Variant::Sound},
      {"literal: three equal shares", 4, {3, 2, 2}, {"0.3333333", "0.3333333", "0.3333333"}, 3},
      {"literal: artificial grows in phase two", 8, {4, 2, 1, 4, 3},
       {"0.3333333", "0.0000000", "0.1666667", "0.3333333", "0.1666667"}, 17},
      {"literal: weight-0 players", 9, {0, 2, 2, 5, 0, 7},
       {"0.1250000", "0.1250000", "0.1250000", "0.2500000", "0.0000000", "0.3750000"}, 11},
      {"literal: a restart from the k-best generation, tied levels", 48, {7, 7, 9, 7, 7, 7, 9, 9, 9, 9},
       {"0.0666667", "0.0666667", "0.1333333", "0.0666667", "0.0666667", "0.0666667", "0.1333333", "0.1333333",
        "0.1333333", "0.1333333"},
       277, 1},
      {"literal: the same row again and again", 14, {8, 10, 1, 5}, {}, 0},
  };
  for (const Case& c : cases) {
    const bool ends = !c.printed.empty();
    const SequenceRun run = Solve(c.quota, c.weights, ends ? 400 : 40, c.steps);
    if (!ends) {
      EXPECT_EQ(run.outcome, SequenceOutcome::IterationLimit) << c.name;
      EXPECT_GE(run.state->RowCount, 40) << c.name;
      continue;
    }
    ASSERT_EQ(run.outcome, SequenceOutcome::Finished) << c.name;
    std::string expected;
    for (std::size_t i = 0; i < c.printed.size(); ++i) {
      expected += "Nuk[" + std::to_string(i + 1) + "]=" + c.printed[i] + "\n";
    }
    EXPECT_EQ(run.printed, expected) << c.name;
    EXPECT_EQ(run.state->LpCount, c.lpCount) << c.name;
    EXPECT_EQ(run.state->RestartCount, c.restarts) << c.name;
  }
}

}  // namespace
}  // namespace karvos
