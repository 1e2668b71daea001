/*
 * Converts between decimal text and exact GMP rationals without passing through floating point.
 * One parser turns the text into a value and its count of places. One caller returns that value
 * unchanged; the other takes the text as a rounded number and searches half a unit either side for
 * the simplest fraction. Printing goes the opposite way, by rounding a scaled integer and placing
 * the point.
 */
#include <cctype>

#include "reference.hpp"

namespace reference {
namespace {

mpz_class TenToThe(unsigned long k) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, k);
  return p;
}

// Rounds toward minus infinity, so -1/2 gives -1, where truncating division would give 0.
mpz_class Floor(const mpq_class& x) {
  mpz_class f;
  mpz_fdiv_q(f.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
  return f;
}

// The rational with the smallest denominator in the closed interval [low, high].
mpq_class Simplest(const mpq_class& low, const mpq_class& high) {
  if (sgn(low) <= 0 && sgn(high) >= 0) return 0;
  if (sgn(high) < 0) return -Simplest(-high, -low);
  const mpq_class whole(Floor(low));
  if (whole == low) return low;
  if (whole + 1 <= high) return whole + 1;
  // Both ends lie strictly inside (whole, whole + 1): continue with the reciprocals
  // of the fractional parts, as the continued fraction does.
  const mpq_class inner = Simplest(1 / (high - whole), 1 / (low - whole));
  // For [0.35, 0.45] the recursion sees [20/9, 20/7], then [7/6, 9/2], which contains 2; unwinding
  // gives 2 + 1/2 = 5/2, then 2/5.
  return whole + 1 / inner;
}

struct Decimal {
  mpq_class value;
  int decimals = 0;  // digits after the point
  bool exponent = false;
};

std::optional<Decimal> Parse(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  int decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return std::nullopt;
  long exponent = 0;
  bool hasExponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    hasExponent = true;
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    std::string expDigits;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      expDigits += text[i++];
    // The six-digit cap keeps stol in range and bounds the power of ten built below.
    if (expDigits.empty() || expDigits.size() > 6) return std::nullopt;
    exponent = std::stol(expDigits) * (negativeExponent ? -1 : 1);
  }
  if (i != text.size()) return std::nullopt;
  // Base 10 is explicit because "0.10" yields the digits "010", which GMP's default base detection
  // would read as octal.
  mpq_class value(mpz_class(digits, 10), TenToThe(decimals));
  if (exponent > 0) value *= mpq_class(TenToThe(exponent));
  if (exponent < 0) value /= mpq_class(TenToThe(-exponent));
  value.canonicalize();
  if (negative) value = -value;
  return Decimal{value, decimals, hasExponent};
}

}  // namespace

std::optional<mpq_class> ParseDecimal(const std::string& text) {
  const std::optional<Decimal> parsed = Parse(text);
  if (!parsed) return std::nullopt;
  return parsed->value;
}

std::optional<mpq_class> RationalFromDecimal(const std::string& text,
                                             const mpz_class& maxDenominator) {
  const std::optional<Decimal> parsed = Parse(text);
  // With an exponent, `decimals` no longer gives the size of the last place, so the half unit
  // would be wrong.
  if (!parsed || parsed->exponent) return std::nullopt;
  const mpq_class halfUnit(1, 2 * TenToThe(parsed->decimals));
  const mpq_class simplest = Simplest(parsed->value - halfUnit, parsed->value + halfUnit);
  // The simplest fraction has the smallest denominator in the interval, so if it exceeds the
  // bound, no other fraction there can meet it.
  if (simplest.get_den() > maxDenominator) return std::nullopt;
  return simplest;
}

std::string DecimalString(const mpq_class& x, int decimals) {
  const mpz_class scale = TenToThe(decimals);
  // Rounding the magnitude sends halves away from zero: 1/8 at 2 places is floor(12.5 + 0.5) = 13.
  const mpz_class rounded = Floor(abs(x) * scale + mpq_class(1, 2));
  std::string digits = rounded.get_str();
  // Zeros are added until one digit stands before the point: 13 at 2 places becomes "013", printed
  // as 0.13.
  if (int(digits.size()) <= decimals)
    digits.insert(0, std::size_t(decimals + 1 - digits.size()), '0');
  const std::size_t whole = digits.size() - std::size_t(decimals);
  std::string out;
  if (sgn(x) < 0 && rounded != 0) out.push_back('-');
  out.append(digits, 0, whole);
  if (decimals > 0) {
    out.push_back('.');
    out.append(digits, whole, std::string::npos);
  }
  return out;
}

}  // namespace reference
