// The double nearest to a fraction, and a double's printed text.
#include "game/rounding.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace nucleolus {
namespace {

// A decimal such as "-2.5e-3", exactly.
mpq_class Decimal(const std::string& text) {
  // The sign and digits are gathered without the point, and each digit after the point lowers the
  // exponent by one: "-2.5e-3" gives digits "-25" and exponent -1, then -1 - 3 = -4, so the result
  // is -25/10^4.
  std::string digits;
  long exponent = 0;
  bool point = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') point = true;
    else {
      digits += text[i];
      if (point) --exponent;
    }
  }
  if (i < text.size()) exponent += std::stol(text.substr(i + 1));
  mpq_class q(mpz_class(digits, 10));
  mpz_class power;
  // The power function takes an unsigned exponent, so the sign is dropped here and decides below
  // between multiplying and dividing.
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(exponent)));
  if (exponent >= 0) q *= power;
  else q /= power;
  return q;
}

// 2^k exactly, even where a double would overflow or vanish, as with k = 5000 or k = -2000 below.
mpq_class PowerOfTwo(long k) {
  mpq_class q(1);
  if (k >= 0) mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(k));
  else mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(-k));
  return q;
}

// Decimals against the C library's correctly rounded strtod.
TEST(NearestDouble, AgreesWithStrtodOnDecimals) {
  // Several texts sit on either side of a rounding boundary: 2.4703282292062327e-324 is just under
  // half the smallest subnormal and gives 0, while the same text ending in 8 is just over it and
  // gives 2^-1074.
  for (const char* text :
       {"0.1", "30", "8", "1e20", "99999999999999999998", "1e-320", "5e-321", "2.4703282292062327e-324",
        "2.4703282292062328e-324", "4.9406564584124654e-324", "2.2250738585072011e-308",
        "2.2250738585072014e-308", "1.7976931348623157e308", "1.7976931348623158e308",
        "1.7976931348623159e308", "123456789012345678901234567890", "0.3333333333333333333333",
        "9007199254740993", "9007199254740995", "-0.1", "-4.9406564584124654e-324", "1e-400",
        "1e400", "0.00074", "57000000.008"}) {
    EXPECT_EQ(NearestDouble(Decimal(text)), std::strtod(text, nullptr)) << text;
  }
}

TEST(NearestDouble, HalfwayCasesGoToEven) {
  struct Case { mpq_class q; double expected; };
  const double dmax = DBL_MAX;
  // Near 1 doubles are 2^-52 apart, so 1 + 3 * 2^-53 lies midway between 1 + 2^-52 (odd) and 1 +
  // 2^-51 (even). At DBL_MAX the spacing is 2^971, so adding 2^970 is a tie, and it goes to
  // infinity because DBL_MAX has an odd last bit. 90/3 is passed unreduced.
  const Case cases[] = {
      {1 + PowerOfTwo(-53), 1.0},                                      // tie, 1 is even
      {1 + 3 * PowerOfTwo(-53), 1 + std::ldexp(1.0, -51)},             // tie, up to even
      {1 + PowerOfTwo(-53) + PowerOfTwo(-300), 1 + std::ldexp(1.0, -52)},  // past the tie
      {1 + PowerOfTwo(-53) - PowerOfTwo(-300), 1.0},
      {PowerOfTwo(-1075), 0.0},                                        // tie with 0
      {PowerOfTwo(-1075) + PowerOfTwo(-2000), std::ldexp(1.0, -1074)},
      {3 * PowerOfTwo(-1075), std::ldexp(1.0, -1073)},                 // subnormal tie
      {5 * PowerOfTwo(-1075), std::ldexp(1.0, -1073)},
      {mpq_class(dmax) + PowerOfTwo(970), HUGE_VAL},                   // half an ulp past
      {mpq_class(dmax) + PowerOfTwo(970) - 1, dmax},
      {-(mpq_class(dmax) + PowerOfTwo(970)), -HUGE_VAL},
      {PowerOfTwo(5000), HUGE_VAL},
      {-PowerOfTwo(-5000), -0.0},
      {mpq_class(90, 3), 30.0},
      {mpq_class(-7, 2), -3.5},
      {mpq_class(1, 3), 1.0 / 3.0},
      {mpq_class(mpz_class("9007199254740993")), 9007199254740992.0},  // 2^53 + 1
      {mpq_class(0), 0.0},
  };
  for (const Case& c : cases) {
    const double got = NearestDouble(c.q);
    EXPECT_EQ(got, c.expected) << c.q.get_str();
    // 0.0 == -0.0 holds, so only the sign bit shows that -2^-5000 must give -0.0.
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << c.q.get_str();
  }
}

// Random fractions: the result is at least as near as both neighbours, ties to even.
TEST(NearestDouble, NoNeighbourIsNearer) {
  std::mt19937_64 random(17);
  for (int trial = 0; trial < 20000; ++trial) {
    mpz_class p, q;
    mpz_set_ui(p.get_mpz_t(), random());
    p = p * (mpz_class(1) << static_cast<mp_bitcnt_t>(random() % 64)) + static_cast<unsigned long>(random() % 1000);
    // Adding 1 keeps the denominator nonzero. The numerator stays below 2^128, so x cannot
    // overflow, while the shift on the next line takes some fractions into the subnormals or down
    // to zero.
    mpz_set_ui(q.get_mpz_t(), random() % (trial % 2 ? 1000 : 1ull << 62) + 1);
    q <<= static_cast<mp_bitcnt_t>(random() % 1200);
    mpq_class x(trial % 3 ? p : -p, q);
    // GMP arithmetic and comparisons need fractions in lowest terms with a positive denominator.
    x.canonicalize();
    const double d = NearestDouble(x);
    ASSERT_TRUE(std::isfinite(d)) << x.get_str();
    // Every finite double is exactly a fraction, so both distances are computed without rounding.
    const mpq_class gap = abs(x - mpq_class(d));
    for (double neighbour : {std::nextafter(d, HUGE_VAL), std::nextafter(d, -HUGE_VAL)}) {
      const mpq_class other = abs(x - mpq_class(neighbour));
      ASSERT_LE(gap, other) << x.get_str();
      if (gap == other) {
        // At equal distance, the lowest bit of the double's pattern is the last bit of its
        // significand, and 0 there means even.
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        EXPECT_EQ(bits % 2, 0u) << x.get_str();
      }
    }
  }
}

TEST(DecimalText, ShortestDigitsInThePrintfLayout) {
  struct Case { double value; const char* text; };
  // With 10 digits, 1e10 is the first power of ten in exponent form. Subnormals stop at the digits
  // that identify them: 3 * 2^-1074 needs "1.5e-323", since 1e-323 reads back as 2 * 2^-1074.
  const Case cases[] = {
      {0.0, "0"}, {-0.0, "0"}, {1, "1"}, {100, "100"}, {-2.5, "-2.5"}, {1e10, "1e+10"},
      {1234567890, "1234567890"}, {12345678901, "1.23456789e+10"}, {0.0001, "0.0001"},
      {0.00001, "1e-05"}, {1.0 / 3.0, "0.3333333333"}, {std::strtod("5e-321", nullptr), "5e-321"},
      {1e20, "1e+20"}, {-1.5e-300, "-1.5e-300"}, {9999.99992, "9999.99992"},
      {0.503645, "0.503645"}, {HUGE_VAL, "inf"}, {-HUGE_VAL, "-inf"}, {123.456, "123.456"},
      {std::ldexp(1.0, -1074), "5e-324"}, {std::ldexp(3.0, -1074), "1.5e-323"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalText(c.value, 10), c.text) << c.text;
}

// For normal doubles the text is printf's %.10g.
TEST(DecimalText, MatchesPrintfOnNormalNumbers) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int trial = 0; trial < 20000; ++trial) {
    double value = std::ldexp(mantissa(random), exponent(random));
    if (trial % 2) value = std::round(value * 1e6) / 1e6;  // short decimals too
    // Rounding to six decimals turns tiny values into 0 or -0, and printf writes "-0" where
    // DecimalText gives "0".
    if (value == 0 || !std::isnormal(value)) continue;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.10g", value);
    ASSERT_EQ(DecimalText(value, 10), expected);
  }
}

}  // namespace
}  // namespace nucleolus
