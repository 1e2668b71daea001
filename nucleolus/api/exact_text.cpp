/*
 * Turns a number's text into an exact GMP rational, with no detour through a double. ParseExact
 * trims the blanks and looks for a slash: with one, both sides go through ParseInteger, without
 * one the whole text goes to ParseDecimal. Faults come back as a TextFault, and value is written
 * only when the result is None.
 */
#include "api/exact_text.hpp"

#include <cstdlib>

namespace nucleolus::api {
namespace {

constexpr long long kMaxExponent = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// [sign] digits: the integer, or false.
bool ParseInteger(std::string_view s, mpz_class& value) {
  std::size_t k = s.size() > 0 && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (k == s.size()) return false;
  for (std::size_t j = k; j < s.size(); ++j)
    if (!IsDigit(s[j])) return false;
  // GMP's set_str takes no leading plus, so the sign is cut off first and a minus applied
  // afterwards.
  value.set_str(std::string(s.substr(k)), 10);
  if (s[0] == '-') value = -value;
  return true;
}

TextFault ParseDecimal(std::string_view s, mpq_class& value) {
  std::size_t k = 0;
  bool negative = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
  std::string digits;
  long long exponent = 0;
  while (k < s.size() && IsDigit(s[k])) digits += s[k++];
  std::size_t fraction = 0;
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (k < s.size() && IsDigit(s[k])) digits += s[k++], ++fraction;
  }
  if (digits.empty()) return TextFault::NotANumber;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    bool down = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) down = s[k++] == '-';
    if (k == s.size() || !IsDigit(s[k])) return TextFault::NotANumber;
    // The cap of 2^40 keeps e from overflowing on a long run of digits.
    long long e = 0;
    while (k < s.size() && IsDigit(s[k])) e = std::min<long long>(e * 10 + (s[k++] - '0'), 1LL << 40);
    exponent = down ? -e : e;
  }
  if (k != s.size()) return TextFault::NotANumber;
  // For -2.5e-3 the digits are 25, one of them a fraction digit, so the exponent becomes -3 - 1 =
  // -4 and the value -25/10^4 = -1/400.
  exponent -= static_cast<long long>(fraction);
  const std::size_t lead = digits.find_first_not_of('0');
  // Zero leaves before the range test, so 0e5000 is accepted, and the loop below can count on a
  // nonzero digit to stop at.
  if (lead == std::string::npos) {
    value = 0;
    return TextFault::None;
  }
  digits.erase(0, lead);
  while (digits.back() == '0') digits.pop_back(), ++exponent;
  const long long significant = static_cast<long long>(digits.size());
  // The value is below 10^(exponent + significant): 1e999 gives 999 + 1 and passes, 1e1000 gives
  // 1001 and does not.
  if (exponent + significant > kMaxExponent || exponent < -kMaxExponent) return TextFault::OutOfRange;
  mpz_class numerator(digits, 10), power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::llabs(exponent)));
  if (exponent >= 0) {
    value = mpq_class(numerator * power);
  } else {
    value = mpq_class(numerator, power);
    value.canonicalize();
  }
  if (negative) value = -value;
  return TextFault::None;
}

}  // namespace

TextFault ParseExact(std::string_view text, mpq_class& value) {
  const std::string_view s = Trimmed(text);
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return ParseDecimal(s, value);
  mpz_class numerator, denominator;
  const std::string_view below = s.substr(slash + 1);
  if (!ParseInteger(s.substr(0, slash), numerator) || below.empty() || below[0] == '+' ||
      below[0] == '-' || !ParseInteger(below, denominator)) {
    return TextFault::NotANumber;
  }
  // Tested before canonicalize, which would divide by zero.
  if (denominator == 0) return TextFault::ZeroDenominator;
  value = mpq_class(numerator, denominator);
  value.canonicalize();
  return TextFault::None;
}

}  // namespace nucleolus::api
