// The LP interface on both libraries: the sign conventions the fixing relies on, rows
// that come and go, and warm re-solves.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sequence/lp/lp.hpp"
#include "sequence/lp/tight_duals.hpp"

namespace nucleolus {
namespace {

// minimise t  s.t.  x1 + x2 = 1,  x1 + t >= a,  x2 + t >= b,  x1, x2 >= 0, t free.
LpColumns Columns() {
  LpColumns c;
  c.Lower = {0, 0, -kLpInfinity};
  c.Upper = {kLpInfinity, kLpInfinity, kLpInfinity};
  c.Cost = {0, 0, 1};
  return c;
}

LpRow Row(std::vector<int> columns, double lower, double upper, RowStart start = RowStart::Basic) {
  LpRow row;
  row.Coefficients.assign(columns.size(), 1.0);
  row.Columns = std::move(columns);
  row.Lower = lower;
  row.Upper = upper;
  row.Start = start;
  return row;
}

class LpEngineTest : public ::testing::TestWithParam<LpLibrary> {};

TEST_P(LpEngineTest, DualsOfTightRowsArePositiveAndSumToOne) {
  std::unique_ptr<LpEngine> lp = MakeLpEngine(GetParam(), Columns());
  const std::vector<LpRow> rows = {Row({0, 1}, 1, 1), Row({0, 2}, 0.8, kLpInfinity),
                                   Row({1, 2}, 0.6, kLpInfinity)};
  lp->AddRows(rows);
  ASSERT_EQ(lp->Solve(), LpOutcome::Optimal);
  // x1 - x2 = 0.2 at the optimum: x = (0.6, 0.4), t = 0.2.
  EXPECT_NEAR(lp->Objective(), 0.2, 1e-12);
  EXPECT_NEAR(lp->ColumnValues()[0], 0.6, 1e-12);
  EXPECT_NEAR(lp->RowDuals()[1], 0.5, 1e-12);
  EXPECT_NEAR(lp->RowDuals()[2], 0.5, 1e-12);
  EXPECT_NEAR(lp->RowActivities()[1], 0.8, 1e-12);

  // A row that makes x2 pay: x2 + t >= 0.9 forces t up; solved warm.
  const LpRow extra = Row({1, 2}, 0.9, kLpInfinity);
  lp->AddRows(std::span<const LpRow>(&extra, 1));
  ASSERT_EQ(lp->Solve(), LpOutcome::Optimal);
  EXPECT_NEAR(lp->Objective(), 0.35, 1e-12);  // x1 + t = 0.8, x2 + t = 0.9, x1 + x2 = 1
  EXPECT_EQ(lp->RowCount(), 4);
  EXPECT_NEAR(lp->RowDuals()[2], 0.0, 1e-12);  // the weaker row of x2 has slack
  EXPECT_NEAR(lp->RowDuals()[1] + lp->RowDuals()[3], 1.0, 1e-12);

  // Deleting the binding row of x2 brings back the first optimum; rows keep their order.
  const int doomed[] = {3};
  lp->DeleteRows(doomed);
  ASSERT_EQ(lp->RowCount(), 3);
  ASSERT_EQ(lp->Solve(), LpOutcome::Optimal);
  EXPECT_NEAR(lp->Objective(), 0.2, 1e-12);
  EXPECT_NEAR(lp->RowActivities()[2], 0.6, 1e-12);
}

TEST_P(LpEngineTest, ReducedCostOfAColumnAtItsBoundIsPositive) {
  std::unique_ptr<LpEngine> lp = MakeLpEngine(GetParam(), Columns());
  // x1 + t >= 2 and x2 + t >= 0: the bound x2 >= 0 binds, x = (1, 0), t = 1.
  const std::vector<LpRow> rows = {Row({0, 1}, 1, 1), Row({0, 2}, 2, kLpInfinity),
                                   Row({1, 2}, 0, kLpInfinity)};
  lp->AddRows(rows);
  ASSERT_EQ(lp->Solve(), LpOutcome::Optimal);
  EXPECT_NEAR(lp->Objective(), 1.0, 1e-12);
  EXPECT_NEAR(lp->ColumnValues()[1], 0.0, 1e-12);
  EXPECT_GT(lp->ReducedCosts()[1], 0.5);
  EXPECT_NEAR(lp->RowDuals()[2], 0.0, 1e-12);

  // Fixing x2 at its bound and replacing a tight row by its equality keeps the optimum.
  lp->SetColumnBounds(1, 0, 0);
  const int doomed[] = {1};
  lp->DeleteRows(doomed);
  const LpRow fixed = Row({0}, 1, 1, RowStart::AtBound);
  lp->AddRows(std::span<const LpRow>(&fixed, 1));
  ASSERT_EQ(lp->Solve(), LpOutcome::Optimal);
  EXPECT_NEAR(lp->ColumnValues()[0], 1.0, 1e-12);
}

// Three players: min t  s.t.  x(N) = g,  x_i + x_j + t >= 1 (each pair, the rows of most
// of the grand coalition's columns),  x_i + t >= 0,  x >= 0,  t >= -16. At x = g/3 all
// pairs are tight (t = 1/3), with duals 1/3, and the equality's dual is -2/3.
TEST_P(LpEngineTest, PairRowsBesideTheEqualityFromAStartPoint) {
  LpColumns columns;
  columns.Lower = {0, 0, 0, -16};
  columns.Upper.assign(4, kLpInfinity);
  columns.Cost = {0, 0, 0, 1};
  for (const bool start : {false, true}) {
    std::unique_ptr<LpEngine> lp = MakeLpEngine(GetParam(), columns);
    const LpRow grand = Row({0, 1, 2}, 1, 1);
    lp->AddRows(std::span<const LpRow>(&grand, 1));
    const std::vector<LpRow> rows = {Row({1, 2, 3}, 1, kLpInfinity), Row({0, 2, 3}, 1, kLpInfinity),
                                     Row({0, 1, 3}, 1, kLpInfinity), Row({0, 3}, 0, kLpInfinity),
                                     Row({1, 3}, 0, kLpInfinity),    Row({2, 3}, 0, kLpInfinity)};
    lp->AddRows(rows);
    if (start) {
      const double point[] = {1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3};
      lp->StartFrom(point);
    }
    ASSERT_EQ(lp->Solve(), LpOutcome::Optimal);
    EXPECT_NEAR(lp->Objective(), 1.0 / 3, 1e-12);
    for (int r = 1; r <= 3; ++r) {
      EXPECT_NEAR(lp->RowDuals()[r], 1.0 / 3, 1e-12);
      EXPECT_NEAR(lp->RowActivities()[r], 1.0, 1e-12);
    }
    EXPECT_NEAR(lp->RowDuals()[0], -2.0 / 3, 1e-12);
    EXPECT_NEAR(lp->RowDuals()[4], 0.0, 1e-12);

    // The equality leaves and another takes its place: x = 2/3 each, t = -1/3.
    const int doomed[] = {0};
    lp->DeleteRows(doomed);
    const LpRow twice = Row({0, 1, 2}, 2, 2);
    lp->AddRows(std::span<const LpRow>(&twice, 1));
    ASSERT_EQ(lp->Solve(), LpOutcome::Optimal);
    EXPECT_NEAR(lp->Objective(), -1.0 / 3, 1e-12);
    EXPECT_NEAR(lp->ColumnValues()[0], 2.0 / 3, 1e-12);
    for (int r = 0; r <= 2; ++r) {
      EXPECT_NEAR(lp->RowDuals()[r], 1.0 / 3, 1e-12);
      EXPECT_NEAR(lp->RowActivities()[r], 1.0, 1e-12);
    }
    EXPECT_NEAR(lp->RowDuals()[6], -2.0 / 3, 1e-12);
  }
}

// GLPK only where the build has it (NUCLEOLUS_GLPK).
std::vector<LpLibrary> Libraries() {
  if (kGlpkBuilt) return {LpLibrary::Clp, LpLibrary::ClpDual, LpLibrary::Glpk};
  return {LpLibrary::Clp, LpLibrary::ClpDual};
}

// A caller's "stop" ends a solve that takes iterations, and an empty question changes nothing.
TEST_P(LpEngineTest, ACancelledSolveStops) {
  if (GetParam() == LpLibrary::Glpk) GTEST_SKIP() << "the GLPK engine solves to the end";
  const int n = 12;
  LpColumns columns;
  columns.Lower.assign(n, 0);
  columns.Upper.assign(n, kLpInfinity);
  columns.Cost.assign(n, 0);
  columns.Lower.push_back(-kLpInfinity);
  columns.Upper.push_back(kLpInfinity);
  columns.Cost.push_back(1);
  std::vector<LpRow> rows;
  std::vector<int> all;
  for (int i = 0; i < n; ++i) all.push_back(i);
  rows.push_back(Row(all, 1, 1));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) rows.push_back(Row({i, j, n}, 0.1 + 0.01 * ((i * 7 + j * 3) % 11), kLpInfinity));
  for (const bool cancel : {true, false}) {
    std::unique_ptr<LpEngine> lp = MakeLpEngine(GetParam(), columns);
    int asked = 0;
    lp->SetCancelled([&] {
      ++asked;
      return cancel;
    });
    lp->AddRows(rows);
    EXPECT_EQ(lp->Solve(), cancel ? LpOutcome::Cancelled : LpOutcome::Optimal);
    EXPECT_GT(asked, 0);
  }
}

// Interior duals of tight rows: sum_r p_r a_r = c with every inequality's p_r > 0, or none.
TEST(InteriorDualsTest, PositiveWhereTheyExistNoneWhereTheyCannotBe) {
  struct Case {
    const char* Name;
    int Columns;
    std::vector<std::vector<double>> Rows;  // dense, over the columns
    std::vector<bool> Free;
    std::vector<double> Cost;
    bool Exists;
    std::vector<double> Expected;  // the duals, where known
  };
  const double big = 1e6, near = 1 + 1e-9;
  const std::vector<Case> cases = {
      // The pairs of three players at level t beside the grand coalition: 1/3 each.
      {"pairs", 4, {{1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}}, {false, false, false, true},
       {0, 0, 0, 1}, true, {1.0 / 3, 1.0 / 3, 1.0 / 3, -2.0 / 3}},
      // One row a million times the others, another off them by 1e-9.
      {"scaled", 4, {{big, big, 0, big}, {near, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}}, {false, false, false, true},
       {0, 0, 0, 1}, true, {}},
      // c is no combination of the rows.
      {"outside", 2, {{1, 0}}, {false}, {0, 1}, false, {}},
      // Only p = (1, 0, 0) solves it: the duals that must vanish come out within the tolerance.
      {"boundary", 2, {{1, 0}, {0, 1}, {1, 1}}, {false, false, false}, {1, 0}, true, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::vector<int>> columns(c.Rows.size());
    std::vector<std::vector<double>> values(c.Rows.size());
    std::vector<TightRow> rows;
    for (std::size_t r = 0; r < c.Rows.size(); ++r) {
      for (int j = 0; j < c.Columns; ++j)
        if (c.Rows[r][j] != 0) columns[r].push_back(j), values[r].push_back(c.Rows[r][j]);
      rows.push_back({columns[r], values[r], c.Free[r]});
    }
    const std::optional<std::vector<double>> p = InteriorDuals(c.Columns, rows, c.Cost, 1e-10);
    ASSERT_EQ(p.has_value(), c.Exists);
    if (!p) continue;
    std::vector<double> sum(c.Columns, 0.0);
    for (std::size_t r = 0; r < c.Rows.size(); ++r) {
      if (!c.Free[r]) {
        EXPECT_GT((*p)[r], 0);
      }
      for (int j = 0; j < c.Columns; ++j) sum[j] += (*p)[r] * c.Rows[r][j];
    }
    for (int j = 0; j < c.Columns; ++j) EXPECT_NEAR(sum[j], c.Cost[j], 1e-10);
    for (std::size_t r = 0; r < c.Expected.size(); ++r) EXPECT_NEAR((*p)[r], c.Expected[r], 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, LpEngineTest, ::testing::ValuesIn(Libraries()),
                         [](const auto& info) {
                           return info.param == LpLibrary::Clp       ? "Clp"
                                  : info.param == LpLibrary::ClpDual ? "ClpDual"
                                                                     : "Glpk";
                         });

}  // namespace
}  // namespace nucleolus
