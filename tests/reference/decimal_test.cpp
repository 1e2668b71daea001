/*
 * Checks the decimal conversions, the coalition order and the game constructors against fixed
 * answers. The conversions are also tested against each other, by printing fractions and
 * recovering them from the rounded text. Coalitions are written as bit masks in which bit i stands
 * for player i + 1.
 */
#include <gtest/gtest.h>

#include "reference.hpp"

namespace reference {
namespace {

TEST(RationalFromDecimal, SmallestDenominatorWithinHalfAUnit) {
  struct Case {
    const char* text;
    long maxDenominator;
    std::optional<mpq_class> expected;
  };
  // 90.400390625 is exactly 46285/512, so the same text passes with the bound 1000 and fails with
  // 100.
  const Case cases[] = {
      {"0.33333333", 1000, mpq_class(1, 3)},
      {"0.3333333", 1000, mpq_class(1, 3)},
      {"0.1041667", 1000, mpq_class(5, 48)},
      {"0.0384615", 1000, mpq_class(1, 26)},
      {"0.40000000", 1000, mpq_class(2, 5)},
      {"20.00000000", 1000, mpq_class(20)},
      {"0.00000000", 1000, mpq_class(0)},
      {"-0.5", 1000, mpq_class(-1, 2)},
      {"90.400390625", 1000, mpq_class(46285, 512)},
      {"90.400390625", 100, std::nullopt},
      {"0.12345678", 1000, std::nullopt},
      {"1e5", 1000, std::nullopt},
      {"abc", 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RationalFromDecimal(c.text, c.maxDenominator), c.expected) << c.text;
  }
}

TEST(RationalFromDecimal, RoundTripsSmallFractionsAtEightDecimals) {
  // Two different fractions with denominators up to 60 lie at least 1/3600 apart, far more than
  // the 10^-8 width of the search interval, so the simplest fraction found must be x itself.
  for (long q = 1; q <= 60; ++q) {
    for (long p = 0; p <= 3 * q; ++p) {
      mpq_class x(p, q);
      // Pairs such as 2/4 have to be reduced first, since GMP compares rationals in canonical
      // form.
      x.canonicalize();
      const std::string printed = DecimalString(x, 8);
      EXPECT_EQ(RationalFromDecimal(printed, 1000), std::optional<mpq_class>(x)) << printed;
    }
  }
}

TEST(DecimalString, RoundsHalfAwayFromZero) {
  struct Case {
    mpq_class x;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {mpq_class(1, 3), 10, "0.3333333333"}, {mpq_class(2, 3), 10, "0.6666666667"},
      {mpq_class(-1, 2), 0, "-1"},           {mpq_class(1, 8), 2, "0.13"},
      {mpq_class(-1, 1000), 2, "0.00"},      {mpq_class(50), 8, "50.00000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalString(c.x, c.decimals), c.text);
}

TEST(ParseDecimal, ExactValues) {
  EXPECT_EQ(ParseDecimal("1e-4"), mpq_class(1, 10000));
  EXPECT_EQ(ParseDecimal("-2.50"), mpq_class(-5, 2));
  EXPECT_EQ(ParseDecimal("+3"), mpq_class(3));
  EXPECT_EQ(ParseDecimal("2.5E+2"), mpq_class(250));
  EXPECT_EQ(ParseDecimal("."), std::nullopt);
  EXPECT_EQ(ParseDecimal("1.2.3"), std::nullopt);
  EXPECT_EQ(ParseDecimal("12x"), std::nullopt);
}

TEST(CoalitionOrder, MatchesTheFileLayout) {
  // Coalitions are sorted by their member lists, {1}, {1,2}, {1,3}, {2}, {2,3}, {3}; the grand
  // coalition 0b111 is left out.
  EXPECT_EQ(CoalitionOrder(3), (std::vector<Coalition>{0b001, 0b011, 0b101, 0b010, 0b110, 0b100}));
  // {1}, {1,2}, {1,2,3}, {1,2,4}, {1,3}, {1,3,4}, {1,4}, {2}, {2,3}, {2,3,4}, {2,4}, {3}, {3,4},
  // {4}
  EXPECT_EQ(CoalitionOrder(4),
            (std::vector<Coalition>{1, 3, 7, 11, 5, 13, 9, 2, 6, 14, 10, 4, 12, 8}));
  // Positions count from 1, and five players have 2^5 - 2 = 30 coalitions besides the empty and
  // the grand one.
  for (std::size_t k = 1; k <= 30; ++k)
    EXPECT_EQ(CoalitionPosition(5, CoalitionAtPosition(5, k)), k);
  EXPECT_TRUE(CoalitionOrder(1).empty());
}

TEST(Games, VotingAndGeneralLayouts) {
  const Game voting = VotingGame(4, {3, 2, 1, 1});
  EXPECT_EQ(voting.Value(0b1110), 1);  // weight 4 reaches the quota exactly
  EXPECT_EQ(voting.Value(0b0001), 0);
  EXPECT_EQ(VotingGame(10, {1, 1}).Value(0b11), 1);  // v(N) = 1 whatever the quota
  // The first number is v(N) and the rest follow CoalitionOrder(3), so 80 belongs to {1,3} and 90
  // to {2,3}.
  const Game general = GeneralGame({100, 0, 60, 80, 0, 90, 0});
  EXPECT_EQ(general.Value(0b101), 80);
  EXPECT_EQ(general.Value(0b110), 90);
  EXPECT_EQ(GeneralGameNumbers(general), (std::vector<mpq_class>{100, 0, 60, 80, 0, 90, 0}));
  // Six values fit no player count: two players need 3 and three need 7.
  EXPECT_THROW(GeneralGame(std::vector<mpq_class>(6, mpq_class(0))), std::invalid_argument);
}

}  // namespace
}  // namespace reference
