/*
 * Checks the dunmerel simplex solver on two levels: whole LP sequences on small games, and single
 * steps on tableaus filled in by hand. Whole runs start from PreparedTableau; the step tests
 * mostly use HandTableau, set the rule or pivot state the step reads, call it and inspect entries,
 * labels and counters. Rows and columns count from 1, and column 1 holds the right-hand sides. For
 * n players, labels 1 to n are payoffs, n + 1 is the level and higher ones are coalition slacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "games.hpp"
#include "tolerances.hpp"

namespace dunmerel {
namespace {

using testing::GeneralGame;
using testing::PreparedTableau;
using testing::VotingGame;

// The counts are exact, so a change in pivot choice shows up even when the printed payoffs stay
// the same.
struct WorkedRun {
  const char* name;
  common::DunmerelGame game;
  int pivots;
  int lps;
  const char* output;
};

void PrintTo(const WorkedRun& run, std::ostream* out) { *out << run.name; }

class WorkedRunTest : public ::testing::TestWithParam<WorkedRun> {};

TEST_P(WorkedRunTest, PrintsTheNucleolusAndCountsUnderBothRules) {
  const WorkedRun& run = GetParam();
  for (ToleranceRule rule : {ToleranceRule::Sound, ToleranceRule::Literal}) {
    // A run changes the tableau in place, so each rule needs a fresh one.
    CoalitionTableau tableau = PreparedTableau(run.game);
    tableau.Rule = rule;
    std::ostringstream out;
    RunLpSequence(tableau, out);
    EXPECT_EQ(tableau.Outcome, SolveOutcome::Running);
    EXPECT_TRUE(tableau.Finished);
    EXPECT_EQ(tableau.PivotCount, run.pivots);
    EXPECT_EQ(tableau.LpCount, run.lps);
    EXPECT_EQ(out.str(), run.output);
  }
}

// In the quota-51 game player 4 gets 0 although {2, 3} with 50 needs it to win. The payoffs 1/3,
// 1/3, 1/3, 0 give the minimal winning coalitions {1, 2}, {1, 3} and {2, 3, 4} 2/3 each, and a
// positive payoff for player 4 would lower the smallest of these.
INSTANTIATE_TEST_SUITE_P(
    Examples, WorkedRunTest,
    ::testing::Values(
        WorkedRun{"Quota4Weights3211", VotingGame(4, {3, 2, 1, 1}), 4, 1,
                  "Nu[1] = 0.40000000\nNu[2] = 0.20000000\nNu[3] = 0.20000000\n"
                  "Nu[4] = 0.20000000\nANZAHL LP                       : 1 \n"},
        WorkedRun{"Quota51Weights40302010", VotingGame(51, {40, 30, 20, 10}), 4, 1,
                  "Nu[1] = 0.33333333\nNu[2] = 0.33333333\nNu[3] = 0.33333333\n"
                  "Nu[4] = 0.00000000\nANZAHL LP                       : 1 \n"},
        // The payoff 50 is wider than 8 characters and printed in full, without blanks.
        WorkedRun{"GeneralThreePlayers", GeneralGame({100, 0, 60, 80, 0, 90, 0}), 3, 1,
                  "Nu[1] = 20.00000000\nNu[2] = 30.00000000\nNu[3] = 50.00000000\n"
                  "ANZAHL LP                       : 1 \n"}),
    [](const ::testing::TestParamInfo<WorkedRun>& info) { return std::string(info.param.name); });

// Player 4 is still a column variable at the optimum, so its payoff is 0. FixColumns removes that
// column but must append a row for the player, or the payoff would be lost to the later steps and
// the printout.
TEST(FixColumnsTest, DroppedPlayerColumnBecomesARowOfZeros) {
  CoalitionTableau tableau = PreparedTableau(VotingGame(51, {40, 30, 20, 10}));
  std::ostringstream out;
  StartLp(tableau, out);
  SolveLp(tableau, out);
  const int rowsBefore = tableau.TableauRowCount;
  FixColumns(tableau);

  ASSERT_EQ(tableau.TableauRowCount, rowsBefore + 1);
  EXPECT_EQ(tableau.RowLabels[tableau.TableauRowCount], 4);
  for (int c = 1; c <= tableau.TableauColumnCount; ++c) {
    EXPECT_EQ(tableau.T(tableau.TableauRowCount, c), 0.0L);
  }
  for (int k = 1; k <= 4; ++k) EXPECT_NE(tableau.ColumnLabels[k], 4);
  PrepareNextLp(tableau, out);
  EXPECT_TRUE(tableau.Finished);
}

// One player has no proper coalition, so GeneralGame sets up 2^1 - 1 = 1 row and the first pivot
// finds none to limit it. The run then stops with Finished still false; Outcome tells this end
// from a normal one.
TEST(StartLpTest, SinglePlayerGameHasNoBound) {
  CoalitionTableau tableau = PreparedTableau(GeneralGame({5}));
  std::ostringstream out;
  RunLpSequence(tableau, out);
  EXPECT_EQ(out.str(), "\nNO BOUND\n");
  EXPECT_EQ(tableau.Outcome, SolveOutcome::NoBound);
  EXPECT_EQ(tableau.PivotCount, 0);
  EXPECT_FALSE(tableau.Finished);
}

// A hand-made tableau with the given rows and labels; n = 2 unless the rows are wider.
CoalitionTableau HandTableau(const std::vector<std::vector<long double>>& rows,
                             std::vector<int> rowLabels, std::vector<int> columnLabels = {3, 1}) {
  CoalitionTableau tableau;
  // The width fixes the player count, and with it the sound threshold: 4 columns mean n = 3.
  // Narrower tableaus still count as n = 2.
  AllocateTableau(tableau, std::max(2, static_cast<int>(rows[0].size()) - 1));
  tableau.TableauRowCount = static_cast<int>(rows.size());
  tableau.TableauColumnCount = static_cast<int>(rows[0].size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t c = 0; c < rows[i].size(); ++c) {
      tableau.T(static_cast<int>(i) + 1, static_cast<int>(c) + 1) = rows[i][c];
    }
    tableau.RowLabels[i + 1] = rowLabels[i];
  }
  // ColumnLabels[k] belongs to tableau column k + 1, because the right-hand side in column 1 has
  // no label.
  for (std::size_t k = 0; k < columnLabels.size(); ++k) {
    tableau.ColumnLabels[k + 1] = columnLabels[k];
  }
  return tableau;
}

TEST(FixColumnsTest, OnlyReducedCostsAboveTheRulesThresholdFixTheirColumn) {
  // Row 1 after an LP of a 2-player game: a coalition slack (label 5) whose reduced cost
  // is round-off of an exact zero, and player 1 with a true reduced cost of one half.
  struct Case {
    ToleranceRule rule;
    int columns;     // C afterwards
    int rows;        // R afterwards: player 1's row of zeros appended
    int firstLabel;  // ColumnLabels[1] afterwards; 0 = none kept
  } cases[] = {{ToleranceRule::Literal, 1, 3, 0}, {ToleranceRule::Sound, 2, 3, 5}};
  // The literal rule takes 2e-15 > 1e-15 for a real reduced cost and fixes both columns, leaving C
  // = 1. The sound threshold for n = 2 lies between 0.05 and 0.25, so only the 0.5 column goes. R
  // grows from 2 to 3 either way, since a fixed slack gets no row of its own.
  for (const Case& c : cases) {
    CoalitionTableau tableau = HandTableau({{9, 2e-15L, 0.5L}, {0.5L, 1, -1}}, {3, 2}, {5, 1});
    tableau.Rule = c.rule;
    FixColumns(tableau);
    EXPECT_EQ(tableau.TableauColumnCount, c.columns);
    EXPECT_EQ(tableau.TableauRowCount, c.rows);
    EXPECT_EQ(tableau.RowLabels[3], 1);
    EXPECT_EQ(tableau.ColumnLabels[1], c.firstLabel);
    EXPECT_EQ(tableau.ColumnLabels[2], 0);
  }
}

// Half the reciprocal of the largest determinant of a 0/1 matrix of order n + 1, known
// exactly for small orders, bounds the threshold from above.
TEST(SoundToleranceTest, BelowHalfOfEveryNonzeroCoefficient) {
  // Index n holds order n + 1. By Cramer's rule a nonzero coefficient is at least 1 /
  // maxDeterminant[n]: for n = 3 that is 1/3, so the threshold must lie above 1/30 and at most at
  // 1/6.
  const long double maxDeterminant[] = {1, 1, 2, 3, 5, 9, 32, 56, 144, 320, 1458};  // orders 1..11
  for (int n = 1; n <= 10; ++n) {
    EXPECT_LE(kSoundCoefficientTolerance[n], 0.5L / maxDeterminant[n]) << n;
    EXPECT_GT(kSoundCoefficientTolerance[n], 0.1L / maxDeterminant[n]) << n;
  }
  // Beyond n = 10 the table has no determinants, so the order of the thresholds and two spot
  // values stand in for the bounds.
  for (int n = 1; n < kMaxPlayers; ++n) {
    EXPECT_LT(kSoundCoefficientTolerance[n + 1], kSoundCoefficientTolerance[n]) << n;
  }
  EXPECT_NEAR(kSoundCoefficientTolerance[15], 1.14e-6L, 0.01e-6L);
  EXPECT_NEAR(kSoundCoefficientTolerance[20], 1.79e-9L, 0.01e-9L);
}

TEST(StartLpTest, OnlyAnLpLeftOpenByItsFirstPivotCounts) {
  // Smaller in size than the literal 1e-15, yet it must count as open: this decision compares with
  // exact zero, not with a tolerance.
  const long double justBelowZero = -0.5e-15L;
  struct Case {
    long double objectiveEntry;
    int lpCount;
  } cases[] = {{0.5L, -1}, {0.0L, -1}, {justBelowZero, 0}, {-0.5L, 0}};
  // The ratios in column 2 are 1/1 for row 2 and 3/1 for row 3. The pivot is 1, so objectiveEntry
  // stays unchanged in the level row. If it is not negative, the LP is already optimal and LpCount
  // drops to -1, which cancels the 1 added after the LP is solved.
  for (const Case& c : cases) {
    // Row 2 has the smallest ratio in column 2, moves to row 1 and becomes the level row.
    CoalitionTableau tableau =
        HandTableau({{1, 0, 1}, {1, 1, c.objectiveEntry}, {3, 1, 1}}, {2, 4, 5});
    std::ostringstream out;
    StartLp(tableau, out);
    EXPECT_EQ(tableau.LpCount, c.lpCount) << c.objectiveEntry;
    // The labels follow both the swap and the exchange: level 3 enters row 1, slack 4 takes over
    // column 2, and player 2's row ends up in row 2.
    EXPECT_EQ(tableau.RowLabels[1], 3);
    EXPECT_EQ(tableau.RowLabels[2], 2);
    EXPECT_EQ(tableau.ColumnLabels[1], 4);
    EXPECT_FALSE(tableau.FirstPivot);
  }
}

// Each rule's boundary for a hand-made tableau of n players: the literal 1e-15 and the
// sound threshold.
struct RuleBoundary {
  ToleranceRule rule;
  long double tol;
};
// n must match the player count HandTableau derives from the row width, or the cases would probe
// the wrong sound threshold.
std::vector<RuleBoundary> Boundaries(int n) {
  return {{ToleranceRule::Literal, kTolerance},
          {ToleranceRule::Sound, kSoundCoefficientTolerance[n]}};
}

// An entry qualifies only if strictly below -tol: -tol itself counts as optimal, while the next
// representable number below it enters.
TEST(ChooseEnteringColumnTest, MostNegativeBeyondTheToleranceLowestOnTies) {
  for (const RuleBoundary& b : Boundaries(3)) {
    const long double tol = b.tol;
    struct Case {
      std::vector<long double> objective;  // columns 2..
      int column;                          // 0 = optimal
    } cases[] = {
        {{-1, -2, -2}, 3},
        {{-3, -2, -3}, 2},
        {{-0.5L * tol, 0, -tol}, 0},
        {{-0.5L * tol, std::nextafter(-tol, -1.0L), 1}, 3},
        {{1, 2, 0}, 0},
    };
    for (const Case& c : cases) {
      std::vector<long double> row = {0};
      row.insert(row.end(), c.objective.begin(), c.objective.end());
      CoalitionTableau tableau = HandTableau({row}, {3}, {0, 0});
      tableau.Rule = b.rule;
      tableau.FirstPivot = false;
      // A marker no case can choose, which shows that EnteringColumn is left alone at the optimum.
      tableau.EnteringColumn = 7;
      bool optimal = false;
      ChooseEnteringColumn(tableau, optimal);
      EXPECT_EQ(optimal, c.column == 0) << tol;
      EXPECT_EQ(tableau.EnteringColumn, c.column == 0 ? 7 : c.column) << tol;
      // Reaching the optimum sets FirstPivot again, ready for the next LP.
      EXPECT_EQ(tableau.FirstPivot, c.column == 0) << tol;
    }
  }
}

TEST(ChoosePivotRowTest, SmallestRatioAmongClearlyPositiveEntriesLowestOnTies) {
  for (const RuleBoundary& b : Boundaries(2)) {
    const long double tol = b.tol;
    struct Case {
      std::vector<long double> entries;  // column 3 of rows 2.. (right-hand sides 1, 2, 3, ...)
      int row;                           // 0 = no bound
    } cases[] = {
        {{1, 2, 3}, 2},     // ratios 1, 1, 1
        {{1, 4, 1}, 3},     // ratios 1, 0.5, 3
        {{0, -1, tol}, 0},  // none qualifies
        {{tol, std::nextafter(tol, 1.0L), 0}, 3},
    };
    for (const Case& c : cases) {
      std::vector<std::vector<long double>> rows = {{0, 0, -1}};
      std::vector<int> labels = {3};
      for (std::size_t k = 0; k < c.entries.size(); ++k) {
        rows.push_back({static_cast<long double>(k + 1), 0, c.entries[k]});
        labels.push_back(static_cast<int>(k) + 4);
      }
      CoalitionTableau tableau = HandTableau(rows, labels);
      tableau.Rule = b.rule;
      // With FirstPivot false the column passed in is used; otherwise the search would look at
      // column 2.
      tableau.FirstPivot = false;
      std::ostringstream out;
      ChoosePivotRow(tableau, 3, out);
      EXPECT_EQ(tableau.PivotRow, c.row);
      if (c.row == 0) {
        EXPECT_EQ(out.str(), "\nNO BOUND\n");
        EXPECT_EQ(tableau.Outcome, SolveOutcome::NoBound);
      } else {
        EXPECT_EQ(out.str(), "");
        // Choosing the row already exchanges the labels, before Pivot touches the numbers. Row r
        // started with label r + 2 and column 3 with label 1, so the two trade places.
        EXPECT_EQ(tableau.ColumnLabels[2], c.row + 2);
        EXPECT_EQ(tableau.RowLabels[c.row], 1);
      }
    }
  }
}

// The column argument 3 must be ignored here: column 2 gives the ratios 4/2, 1/1 and 2/2.
TEST(ChoosePivotRowTest, FirstPivotUsesColumnTwoAndMovesTheRowUp) {
  // Row 1 (a payoff row) has 0 in column 2; rows 3 and 4 tie at ratio 1; row 3 wins.
  CoalitionTableau tableau =
      HandTableau({{5, 0, 1}, {4, 2, 1}, {1, 1, -1}, {2, 2, 7}}, {2, 4, 5, 6});
  tableau.FirstPivot = true;
  std::ostringstream out;
  ChoosePivotRow(tableau, 3, out);
  EXPECT_EQ(tableau.PivotRow, 1);
  // Rows 1 and 3 are swapped whole with their old values; no elimination has happened yet.
  EXPECT_EQ(tableau.T(1, 1), 1);
  EXPECT_EQ(tableau.T(1, 3), -1);
  EXPECT_EQ(tableau.T(3, 1), 5);
  EXPECT_EQ(tableau.RowLabels[1], 3);
  EXPECT_EQ(tableau.RowLabels[3], 2);
  EXPECT_EQ(tableau.ColumnLabels[1], 5);
}

// An 80-bit long double has 10 bytes of value, and the rest of the object is padding that may
// differ. Unlike ==, this also tells -0 from +0.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// The exchange step written out step by step, with its scratch column.
void StepByStepPivot(std::vector<std::vector<long double>>& t, int p, int q) {
  const std::size_t rows = t.size();
  std::vector<long double> k(rows);
  // The elimination below overwrites column q, but its old values are still needed for -k[i] /
  // pivot. With {{1, 2}, {3, 4}}, p = 0 and q = 1, k is {2, 4} and the result is {{0.5, 0.5}, {1,
  // -2}}.
  for (std::size_t i = 0; i < rows; ++i) k[i] = t[i][q];
  for (std::size_t i = 0; i < rows; ++i) {
    if (i == static_cast<std::size_t>(p)) continue;
    const long double f = t[i][q] / t[p][q];
    for (std::size_t c = 0; c < t[i].size(); ++c) t[i][c] = t[i][c] - f * t[p][c];
  }
  // Saved first, because dividing row p turns t[p][q] itself into 1.
  const long double pivot = t[p][q];
  for (long double& x : t[p]) x = x / pivot;
  for (std::size_t i = 0; i < rows; ++i) t[i][q] = -k[i] / pivot;
  t[p][q] = 1 / pivot;
}

TEST(PivotTest, BitIdenticalToTheStepByStepExchange) {
  std::mt19937 random(12345);
  const long double choices[] = {0.0L, -0.0L, 1.0L, -1.0L, 3.0L, 1e-17L, 0.1L, -7.25L};
  for (int trial = 0; trial < 200; ++trial) {
    const int rows = 2 + static_cast<int>(random() % 9);
    const int columns = 2 + static_cast<int>(random() % 6);
    std::vector<std::vector<long double>> expected(static_cast<std::size_t>(rows));
    for (auto& row : expected) {
      for (int c = 0; c < columns; ++c) {
        row.push_back(random() % 3 == 0
                          ? std::ldexp(static_cast<long double>(random()), -20)
                          : choices[random() % 8] * (1 + static_cast<int>(random() % 5)));
      }
    }
    const int p = static_cast<int>(random() % static_cast<unsigned>(rows));
    // q starts at 1 so that the right-hand side is never the pivot column.
    const int q = 1 + static_cast<int>(random() % static_cast<unsigned>(columns - 1));
    // Overwrites the random entry so that the pivot cannot be zero.
    expected[static_cast<std::size_t>(p)][static_cast<std::size_t>(q)] = 0.75L + trial;

    CoalitionTableau tableau;
    AllocateTableau(tableau, 6);
    tableau.TableauRowCount = rows;
    tableau.TableauColumnCount = columns;
    for (int i = 0; i < rows; ++i) {
      // The copy must come before StepByStepPivot, which changes expected in place.
      for (int c = 0; c < columns; ++c) tableau.T(i + 1, c + 1) = expected[i][c];
    }
    StepByStepPivot(expected, p, q);
    Pivot(tableau, p + 1, q + 1);
    EXPECT_EQ(tableau.PivotCount, 1);
    for (int i = 0; i < rows; ++i) {
      for (int c = 0; c < columns; ++c) {
        // Bits are compared because a reordered or fused operation can change the last digit, and
        // later pivots build on these values.
        ASSERT_TRUE(SameBits(tableau.T(i + 1, c + 1), expected[i][c]))
            << "trial " << trial << " row " << i + 1 << " column " << c + 1;
      }
    }
  }
}

TEST(PrepareNextLpTest, OnlyExactlyZeroRowsAreSettled) {
  // After an LP of a 2-player game: row 1 is the level row, column 2 a coalition slack
  // (label 5). Row 3 is settled (a negative zero is zero); row 4's tiny entry keeps it open.
  CoalitionTableau tableau = HandTableau(
      {{9, 1}, {0.7L, 1}, {0.3L, -0.0L}, {0.5L, 1e-30L}, {0.3L, -1}}, {3, 2, 6, 7, 1}, {5, 0});
  std::ostringstream out;
  PrepareNextLp(tableau, out);
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(tableau.Finished);
  EXPECT_TRUE(tableau.FirstPivot);
  ASSERT_EQ(tableau.TableauRowCount, 3);
  ASSERT_EQ(tableau.TableauColumnCount, 3);
  // The level row and settled slack 6 are gone, and the remaining rows keep their order.
  EXPECT_EQ(std::vector<int>(tableau.RowLabels.begin() + 1, tableau.RowLabels.begin() + 4),
            (std::vector<int>{2, 7, 1}));
  EXPECT_EQ(tableau.ColumnLabels, (std::vector<int>{0, 3, 5}));
  // The new level column: 1 for an open slack row, plus the row's slack-column entries.
  const std::vector<std::vector<long double>> expected = {
      {0.7L, 1, 1}, {0.5L, 1 + 1e-30L, 1e-30L}, {0.3L, -1, -1}};
  // In row 2, 1 + 1e-30 rounds to 1 in the new column 2, while the old slack column moves to
  // column 3 and keeps its 1e-30.
  for (int i = 1; i <= 3; ++i) {
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(tableau.T(i, c), expected[i - 1][c - 1]) << i << c;
  }
}

TEST(PrepareNextLpTest, EndsWhenOnlyThePlayersAreLeft) {
  // Player 2's row, a settled slack and player 1 still a column variable: it gets 0.
  CoalitionTableau tableau = HandTableau({{9, 1}, {0.75L, 1}, {0.25L, 0}}, {3, 2, 6}, {1, 0});
  std::ostringstream out;
  // Dropping the level row and settled slack 6 leaves only player 2's row, so the payoffs are
  // printed: 0.75 from its right-hand side and 0 for player 1. The LP count stays 0 because this
  // step does not raise it.
  PrepareNextLp(tableau, out);
  EXPECT_TRUE(tableau.Finished);
  EXPECT_EQ(out.str(),
            "Nu[1] = 0.00000000\nNu[2] = 0.75000000\nANZAHL LP                       : 0 \n");
}

}  // namespace
}  // namespace dunmerel
