#include "written_weights.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Show(const common::WrittenDecimal& d) {
  return (d.Negative ? "-" : "") + d.Digits + "e" + std::to_string(d.Exponent);
}

TEST(WrittenDecimal, ParsesAsWritten) {
  const struct {
    const char* token;
    const char* parsed;
  } cases[] = {
      {"12.8", "128e-1"},    {"-0.00100", "-1e-3"}, {"+3.0", "3e0"},      {"000", "e0"},
      {"-0.0", "e0"},        {"6.2E+3", "62e2"},    {"1e-400", "1e-400"}, {".5", "5e-1"},
      {"7.", "7e0"},         {"2500", "25e2"},      {"1.25e-99999999999999999999", "125e-1000000000000002"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(common::ParseWrittenDecimal(c.token)), c.parsed) << c.token;
}

int Sign(const std::vector<std::string>& tokens) {
  std::vector<common::WrittenDecimal> numbers;
  for (const std::string& t : tokens) numbers.push_back(common::ParseWrittenDecimal(t));
  std::vector<const common::WrittenDecimal*> terms;
  for (const common::WrittenDecimal& d : numbers) terms.push_back(&d);
  return common::SignOfSum(terms);
}

TEST(WrittenDecimal, SignOfSumIsExact) {
  const struct {
    std::vector<std::string> terms;
    int sign;
  } cases[] = {
      {{"6.2", "3.0", "3.6", "-12.8"}, 0},
      {{"0.1", "0.2", "-0.3"}, 0},
      {{"0.1", "0.2", "-0.30000000000000001"}, -1},
      {{"1e300", "1e-300", "-1e300"}, 1},
      {{"1e300", "-1e-300", "-1e300"}, -1},
      // Exponents far apart cost nothing: only the digits are worked on.
      {{"1e-999999999", "5", "-5"}, 1},
      {{"-1e-999999999", "1e-1000000000", "5", "-5"}, -1},
      {{"999999999999999999999", "1", "-1e21"}, 0},
      {{"999999999999999999999", "2", "-1e21"}, 1},
      {{"-0.999999999", "-0.000000001", "1"}, 0},
      {{"0", "-0"}, 0},
      {{}, 0},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& t : c.terms) shown += t + " ";
    EXPECT_EQ(Sign(c.terms), c.sign) << shown;
  }
}

// Only sums within rounding of the quota are decided by the written numbers.
TEST(WrittenWeights, DecidesOnlyNearTheQuota) {
  common::WrittenWeights w;
  w.Assign("12.8", {"6.2", "3.0", "3.6", "7"});
  const double weights[] = {0, 6.2, 3.0, 3.6, 7};
  const double sum123 = (weights[1] + weights[2]) + weights[3];
  ASSERT_LT(sum123, 12.8);
  EXPECT_TRUE(w.Wins(0b1110, sum123, 12.8));
  EXPECT_FALSE(w.Wins(0b0110, weights[1] + weights[2], 12.8));
  EXPECT_TRUE(w.Wins(0b10010, weights[1] + weights[4], 12.8));
  // A caller's sum far from the quota is taken as it is.
  EXPECT_FALSE(w.Wins(0b1110, 12.0, 12.8));
  common::WrittenWeights unused;
  EXPECT_FALSE(unused.Wins(0b1110, sum123, 12.8));
}

}  // namespace
