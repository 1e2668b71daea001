/*
 * Checks the text that common::FormatInt and common::FormatReal build from a number, a width and,
 * for reals, a count of decimals. Each table row is an independent call compared with its exact
 * text, blanks included. The width is a minimum: 123 at width 2 stays "123".
 */
#include "format.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FormatInt, RightAlignedAndNeverCut) {
  struct Case { long long value; int width; const char* text; };
  const Case cases[] = {{5, 3, "  5"}, {123, 2, "123"}, {0, 0, "0"}, {-4, 3, " -4"},
                        {7, 2, " 7"}, {100, 2, "100"}};
  for (const Case& c : cases) EXPECT_EQ(common::FormatInt(c.value, c.width), c.text) << c.value;
}

TEST(FormatReal, FixedDecimalsRightAligned) {
  struct Case { long double value; int width; int decimals; const char* text; };
  const Case cases[] = {
      {0.5L, 8, 8, "0.50000000"},       {50.0L, 8, 8, "50.00000000"},
      {1.0L / 3, 3, 7, "0.3333333"},    {2.0L / 3, 3, 7, "0.6666667"},
      {123.045L, 0, 3, "123.045"},      {0.0L, 3, 7, "0.0000000"},
      {1.0L, 3, 7, "1.0000000"},        {0.25L, 12, 2, "        0.25"},
      {90.400390625L, 0, 8, "90.40039062"},  // a tie at the ninth decimal rounds to even
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::FormatReal(c.value, c.width, c.decimals), c.text) << c.text;
  }
}

TEST(FormatReal, ANegativeValueThatPrintsAsZeroHasNoSign) {
  struct Case { long double value; int width; int decimals; const char* text; };
  // -4.9e-9 is less than half of the last printed unit, 1e-8, so it rounds to zero and loses its
  // sign, while -5.1e-9 rounds to -0.00000001. At width 12 the zero gets two blanks, so padding
  // must be counted after the sign is dropped.
  const Case cases[] = {
      {-1e-17L, 3, 7, "0.0000000"},    {-0.0L, 8, 8, "0.00000000"},   {-4.9e-9L, 12, 8, "  0.00000000"},
      {-5.1e-9L, 0, 8, "-0.00000001"}, {-0.4L, 0, 0, "0"},            {-0.6L, 3, 0, " -1"},
      {-10.0L, 0, 1, "-10.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::FormatReal(c.value, c.width, c.decimals), c.text) << c.text;
  }
}

TEST(FormatReal, DoubleArgumentsPrintTheirExactValue) {
  EXPECT_EQ(common::FormatReal(0.1, 0, 20), "0.10000000000000000555");
}

}  // namespace
