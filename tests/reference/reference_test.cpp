/*
 * Tests the exact solver against known answers and against a separate optimality check. In the
 * parameterised test each game is solved, its payoffs are compared with the expected vector where
 * one is given, and Kohlberg's criterion must accept them and, where a shift is possible, reject a
 * shifted copy. The remaining tests use small games worked by hand, points outside the payoff set
 * and a directory of five-player games read from disk. Payoffs are compared as exact fractions,
 * except in the directory test, which allows a tolerance.
 */
#include "reference.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "families.hpp"

namespace reference::families {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// GameCase; otherwise a failing case would not be shown by its name.
void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }
}  // namespace reference::families

namespace reference {
namespace {

using families::GameCase;

// Equal values give equal text only in lowest terms. mpq_class(2, 4) is not reduced on
// construction and would print as 2/4, so write expected fractions already reduced.
std::string Show(const std::vector<mpq_class>& x) {
  std::string text;
  for (const mpq_class& xi : x) text += (text.empty() ? "" : ", ") + xi.get_str();
  return "(" + text + ")";
}

// Moves a seventh of the largest payoff to the next player: a point of X that is not
// the nucleolus, so Kohlberg's criterion must reject it.
std::vector<mpq_class> Perturbed(std::vector<mpq_class> x) {
  // The first of equal maxima wins, and the receiver wraps round: (0, 1) becomes (1/7, 6/7).
  std::size_t richest = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i] > x[richest]) richest = i;
  }
  // Declared mpq_class rather than auto, because gmpxx division yields an unevaluated expression
  // that would read x[richest] again after the next line has changed it.
  const mpq_class shift = x[richest] / 7;
  x[richest] -= shift;
  x[(richest + 1) % x.size()] += shift;
  return x;
}

class FamilyTest : public testing::TestWithParam<GameCase> {};

TEST_P(FamilyTest, NucleolusPassesKohlbergAndAPerturbationFails) {
  const GameCase& c = GetParam();
  const Game game = families::ToGame(c);
  const NucleolusResult result = ExactNucleolus(game);
  const std::vector<mpq_class>& x = result.payoffs;
  ASSERT_EQ(int(x.size()), game.playerCount);
  if (!c.expected.empty()) {
    EXPECT_EQ(Show(x), Show(c.expected));
  }
  const KohlbergVerdict verdict = VerifyKohlberg(game, x);
  EXPECT_TRUE(verdict.holds) << Show(x) << ": " << verdict.detail;
  // With one player the shift returns to its giver, and with v(N) = 0 the largest payoff is 0, so
  // the shifted point would equal x and rightly pass.
  if (game.playerCount > 1 && sgn(game.Value(game.Grand())) > 0) {
    const std::vector<mpq_class> other = Perturbed(x);
    EXPECT_FALSE(VerifyKohlberg(game, other).holds) << Show(other);
  }
}

// GoogleTest accepts only letters, digits and underscores here, and the names must be unique
// within one instantiation.
std::string CaseName(const testing::TestParamInfo<GameCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(WorkedExamples, FamilyTest, testing::ValuesIn(families::WorkedExamples()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(RandomGeneral, FamilyTest,
                         testing::ValuesIn(families::RandomGeneralGames()), CaseName);
INSTANTIATE_TEST_SUITE_P(RandomVoting, FamilyTest, testing::ValuesIn(families::RandomVotingGames()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Degenerate, FamilyTest, testing::ValuesIn(families::DegenerateGames()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Bankruptcy, FamilyTest, testing::ValuesIn(families::BankruptcyGames()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(FaultReports, FamilyTest, testing::ValuesIn(families::FaultReportGames()),
                         CaseName);

// The half-claims are 50, 100 and 150, 300 in total. Estate 200 lies below that: player 1 stops at
// 50 and the other 150 is split 75 and 75. Estate 400 lies above, so the shortfall of 200 is
// shared the same way as losses 50, 75, 75, leaving 50, 125, 225.
TEST(TalmudRule, TextbookEstates) {
  const std::vector<mpq_class> claims{100, 200, 300};
  struct Case {
    int estate;
    std::vector<mpq_class> award;
  };
  const Case cases[] = {
      {100, {mpq_class(100, 3), mpq_class(100, 3), mpq_class(100, 3)}},
      {200, {50, 75, 75}},
      {300, {50, 100, 150}},
      {400, {50, 125, 225}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(families::TalmudRule(c.estate, claims)), Show(c.award)) << c.estate;
  }
}

// x >= 0 binds: without it player 1 would get -1/2. The bound enters Kohlberg's
// criterion as a singleton of optional weight, and the unconstrained equal split fails.
TEST(BoundConstraint, PlayerHeldAtZero) {
  // The numbers are v(N) = 1, v({1}) = 0, v({2}) = 2. At (0, 1) the smallest excess is 1 - 2 = -1,
  // while the equal split has 1/2 - 2 = -3/2.
  const Game game = GeneralGame({mpq_class(1), mpq_class(0), mpq_class(2)});
  const std::vector<mpq_class> x = ExactNucleolus(game).payoffs;
  EXPECT_EQ(Show(x), "(0, 1)");
  EXPECT_TRUE(VerifyKohlberg(game, x).holds);
  EXPECT_FALSE(VerifyKohlberg(game, {mpq_class(1, 2), mpq_class(1, 2)}).holds);
}

// Any two players reach the quota of 4. The first three points fail for different reasons: a sum
// of 3/2, a negative entry although the sum is 1, and too few entries. The last, (1, 0, 0), lies
// in X and fails on balancedness, so it carries a level, which is v(S) - x(S) and therefore
// positive.
TEST(VerifyKohlberg, RejectsPointsOutsideThePayoffSet) {
  const Game game = VotingGame(4, {3, 2, 2});
  EXPECT_FALSE(VerifyKohlberg(game, {mpq_class(1, 2), mpq_class(1, 2), mpq_class(1, 2)}).holds);
  EXPECT_FALSE(VerifyKohlberg(game, {mpq_class(2, 3), mpq_class(2, 3), mpq_class(-1, 3)}).holds);
  EXPECT_FALSE(VerifyKohlberg(game, {mpq_class(1, 2), mpq_class(1, 2)}).holds);
  const KohlbergVerdict verdict = VerifyKohlberg(game, {1, 0, 0});
  EXPECT_FALSE(verdict.holds);
  ASSERT_TRUE(verdict.failingLevel.has_value());
  EXPECT_EQ(*verdict.failingLevel, 1);  // {2,3} gets nothing at all
}

TEST(ExactNucleolus, SmallestGames) {
  EXPECT_EQ(Show(ExactNucleolus(GeneralGame({mpq_class(7, 2)})).payoffs), "(7/2)");
  EXPECT_EQ(Show(ExactNucleolus(GeneralGame({0, 5, 5})).payoffs), "(0, 0)");
  EXPECT_THROW(ExactNucleolus(GeneralGame({-1, 0, 0})), std::invalid_argument);
}

// The published nucleoli of all n = 5 benchmark games, to 1e-9.
TEST(PublishedBenchmark, AllFivePlayerGames) {
  namespace fs = std::filesystem;
  // BNF_DATA_DIR is a macro the build must define; a game and its expected payoffs share one file
  // name under the two subdirectories.
  const fs::path dir = BNF_DATA_DIR;
  const mpq_class tolerance(1, 1000000000);
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir / "games")) {
    const std::string name = entry.path().filename().string();
    if (name.find("n5j") == std::string::npos) continue;
    const Game game = ReadGeneralGameFile(entry.path().string());
    const std::vector<mpq_class> expected = ReadNumbers((dir / "expected" / name).string());
    const std::vector<mpq_class> x = ExactNucleolus(game).payoffs;
    ASSERT_EQ(x.size(), expected.size()) << name;
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_LE(abs(x[i] - expected[i]), tolerance) << name << " player " << i + 1;
    }
    EXPECT_TRUE(VerifyKohlberg(game, x).holds) << name;
    ++checked;
  }
  // Without this count an empty directory or a changed naming pattern would let the loop pass with
  // nothing checked.
  EXPECT_EQ(checked, 200);
}

}  // namespace
}  // namespace reference
