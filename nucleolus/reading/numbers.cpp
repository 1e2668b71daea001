// The numbers of a game file: decimals, integers and fractions p/q, each read to a double
// and to what its exact value needs.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/double_decimal.hpp"
#include "game_file.hpp"
#include "reading/reader_parts.hpp"

namespace nucleolus::reading {
namespace {

// A decimal magnitude beyond 10^+-this is refused: no double holds such a number.
constexpr long long kMaxExponent = 1000;
// A token quoted in a message is cut after this many bytes.
constexpr std::size_t kShownTokenLength = 40;

// A decimal token split into its parts: value = sign * digits * 10^Exponent.
struct Decimal {
  bool Valid = false;
  bool Negative = false;
  std::string_view IntegerPart, FractionPart;
  long long Exponent = 0;  // of the token's own notation (the part after e/E)
};

std::size_t CountDigits(std::string_view s, std::size_t from) {
  std::size_t k = from;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
  return k - from;
}

// Sign, digits with an optional decimal point (at least one digit), optional exponent;
// the same tokens the two other programs take.
Decimal SplitDecimal(std::string_view s) {
  Decimal d;
  std::size_t k = 0;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) d.Negative = s[k++] == '-';
  const std::size_t whole = CountDigits(s, k);
  d.IntegerPart = s.substr(k, whole);
  k += whole;
  std::size_t fraction = 0;
  if (k < s.size() && s[k] == '.') {
    ++k;
    fraction = CountDigits(s, k);
    d.FractionPart = s.substr(k, fraction);
    k += fraction;
  }
  if (whole + fraction == 0) return d;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
    const std::size_t digits = CountDigits(s, k);
    if (digits == 0) return d;
    long long e = 0;
    for (std::size_t j = k; j < k + digits; ++j) e = std::min<long long>(e * 10 + (s[j] - '0'), 1LL << 40);
    d.Exponent = negative ? -e : e;
    k += digits;
  }
  d.Valid = k == s.size();
  return d;
}

// The power of ten of the last significant digit and the count of significant digits.
void DecimalShape(const Decimal& d, long long& exponent, long long& significant) {
  const std::string_view a = d.IntegerPart, b = d.FractionPart;
  const std::size_t total = a.size() + b.size();
  auto at = [&](std::size_t k) { return k < a.size() ? a[k] : b[k - a.size()]; };
  std::size_t lead = 0;
  while (lead < total && at(lead) == '0') ++lead;
  if (lead == total) {
    exponent = 0;
    significant = 0;
    return;
  }
  std::size_t trail = 0;
  while (at(total - 1 - trail) == '0') ++trail;
  exponent = d.Exponent - static_cast<long long>(b.size()) + static_cast<long long>(trail);
  significant = static_cast<long long>(total - lead - trail);
}

mpq_class ExactDecimal(const Decimal& d) {
  std::string digits(d.IntegerPart);
  digits.append(d.FractionPart);
  long long exponent = d.Exponent - static_cast<long long>(d.FractionPart.size());
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (digits.empty()) return 0;
  mpz_class numerator(digits, 10), power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::llabs(exponent)));
  mpq_class value;
  if (exponent >= 0) {
    value = mpq_class(numerator * power);
  } else {
    value = mpq_class(numerator, power);
    value.canonicalize();
  }
  return d.Negative ? mpq_class(-value) : value;
}

// Most game files hold integers: up to 15 digits convert exactly and need no decimals.
bool ReadSmallInteger(std::string_view token, double& value) {
  std::size_t k = token[0] == '+' || token[0] == '-' ? 1 : 0;
  const std::size_t digits = token.size() - k;
  if (digits == 0 || digits > 15) return false;
  std::int64_t magnitude = 0;
  for (std::size_t j = k; j < token.size(); ++j) {
    const unsigned digit = static_cast<unsigned char>(token[j]) - '0';
    if (digit > 9) return false;
    magnitude = magnitude * 10 + digit;
  }
  value = static_cast<double>(token[0] == '-' ? -magnitude : magnitude);
  return true;
}

// p/q: a signed integer over a positive one; the parts' texts when it is one.
bool SplitFraction(std::string_view token, std::string_view& p, std::string_view& q) {
  const std::size_t slash = token.find('/');
  if (slash == std::string_view::npos) return false;
  p = token.substr(0, slash);
  q = token.substr(slash + 1);
  const std::size_t sign = !p.empty() && (p[0] == '+' || p[0] == '-') ? 1 : 0;
  return p.size() > sign && CountDigits(p, sign) == p.size() - sign && !q.empty() &&
         CountDigits(q, 0) == q.size();
}

mpz_class Integer(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  mpz_class value(std::string(text), 10);
  return negative ? mpz_class(-value) : value;
}

std::size_t SignificantDigits(std::string_view digits) {
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
  return digits.size() - lead;
}

// p / q rounded once to the nearest double: 40 significant digits and a sticky digit for
// a non-zero remainder, so that from_chars' rounding is the rounding of p / q itself.
double RoundedQuotient(const mpq_class& value) {
  if (value == 0) return 0;
  mpz_class p = abs(value.get_num()), q = value.get_den();
  const long long shift = 40 - static_cast<long long>(mpz_sizeinbase(p.get_mpz_t(), 10)) +
                          static_cast<long long>(mpz_sizeinbase(q.get_mpz_t(), 10));
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::llabs(shift)));
  if (shift >= 0) p *= power; else q *= power;
  mpz_class m, r;
  mpz_tdiv_qr(m.get_mpz_t(), r.get_mpz_t(), p.get_mpz_t(), q.get_mpz_t());
  long long exponent = -shift;
  if (r != 0) {
    m = m * 10 + 1;
    --exponent;
  }
  const std::string text = m.get_str() + "e" + std::to_string(exponent);
  double result = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (error == std::errc::result_out_of_range) result = std::strtod(text.c_str(), nullptr);
  return value < 0 ? -result : result;
}

NumberFault ReadFraction(std::string_view p, std::string_view q, NumberInfo& info) {
  const long long size = static_cast<long long>(SignificantDigits(p)) - static_cast<long long>(SignificantDigits(q));
  if (SignificantDigits(q) == 0) return NumberFault::NotANumber;  // no number has denominator 0
  if (SignificantDigits(p) == 0) {
    info = {0.0, 0};
    return NumberFault::None;
  }
  if (size > kMaxExponent || size < -kMaxExponent) return NumberFault::OutOfRange;
  mpq_class value(Integer(p), Integer(q));
  value.canonicalize();
  info.Value = RoundedQuotient(value);
  if (std::isinf(info.Value)) return NumberFault::OutOfRange;
  // A denominator 2^a 5^b is a decimal of max(a, b) places.
  mpz_class d = value.get_den();
  const int twos = static_cast<int>(mpz_scan1(d.get_mpz_t(), 0));
  mpz_tdiv_q_2exp(d.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(twos));
  int fives = 0;
  while (fives <= kMaxDecimalPlaces && mpz_divisible_ui_p(d.get_mpz_t(), 5)) {
    mpz_divexact_ui(d.get_mpz_t(), d.get_mpz_t(), 5);
    ++fives;
  }
  info.Places = d == 1 ? std::max(twos, fives) : kNotDecimal;
  if (info.Places > kMaxDecimalPlaces) info.Places = kNotDecimal;
  return NumberFault::None;
}

}  // namespace

std::string Shown(std::string_view text) { return common::EscapeForMessage(text); }

std::string Quoted(std::string_view token) {
  std::string quoted(1, '"');
  if (token.size() <= kShownTokenLength) {
    quoted += Shown(token);
  } else {
    quoted += Shown(token.substr(0, kShownTokenLength));
    quoted += "...";
  }
  quoted += '"';
  return quoted;
}

bool NumberInfo::Recoverable() const {
  return Places <= kMaxDecimalPlaces && std::fabs(Value) * std::pow(10.0, Places) < kExactScaledLimit;
}

NumberFault ReadNumber(std::string_view token, NumberInfo& info) {
  info = NumberInfo{};
  if (token.empty()) return NumberFault::NotANumber;
  if (ReadSmallInteger(token, info.Value)) return NumberFault::None;
  const Decimal d = SplitDecimal(token);
  if (!d.Valid) {
    std::string_view p, q;
    if (SplitFraction(token, p, q)) return ReadFraction(p, q, info);
    return NumberFault::NotANumber;
  }
  long long exponent, significant;
  DecimalShape(d, exponent, significant);
  // By magnitude alone: a token within kMaxNumberLength has at most that many places, and
  // a long decimal of a usual size (1.000...0001) is taken whole.
  if (significant > 0 && (exponent + significant > kMaxExponent || exponent + significant < -kMaxExponent)) {
    return NumberFault::OutOfRange;
  }
  const char* begin = token.data() + (token[0] == '+' ? 1 : 0);
  double value = 0;
  auto [stop, error] = std::from_chars(begin, token.data() + token.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Overflow is refused; a number below the smallest double keeps strtod's value.
    const std::string copy(begin, token.data() + token.size());
    value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return NumberFault::OutOfRange;
  } else if (error != std::errc() || stop != token.data() + token.size()) {
    return NumberFault::NotANumber;
  }
  if (value == 0) value = 0;  // no negative zero
  info.Value = value;
  info.Places = exponent < 0 ? static_cast<int>(std::min<long long>(-exponent, kNotDecimal)) : 0;
  return NumberFault::None;
}

bool IsNumberText(std::string_view token) {
  double ignored;
  if (token.empty()) return false;
  if (ReadSmallInteger(token, ignored) || SplitDecimal(token).Valid) return true;
  std::string_view p, q;
  return SplitFraction(token, p, q) && SignificantDigits(q) > 0;
}

bool IsShortestDecimalText(std::string_view token, double value) {
  const Decimal d = SplitDecimal(token);
  if (!d.Valid) return false;  // a fraction
  long long exponent = 0, significant = 0;
  DecimalShape(d, exponent, significant);
  std::int64_t digits = 0;
  int shortest = 0;
  ShortestDecimalParts(value, digits, shortest);
  if (significant == 0 || digits == 0) return significant == 0 && digits == 0;
  if (significant > 17 || exponent != shortest) return false;
  const std::string_view a = d.IntegerPart, b = d.FractionPart;
  std::int64_t own = 0;
  long long taken = 0;
  for (std::size_t k = 0; k < a.size() + b.size() && taken < significant; ++k) {
    const char c = k < a.size() ? a[k] : b[k - a.size()];
    if (own == 0 && c == '0') continue;  // a leading zero
    own = own * 10 + (c - '0');
    ++taken;
  }
  return (d.Negative ? -own : own) == digits;
}

mpq_class ExactNumberText(std::string_view token) {
  const Decimal d = SplitDecimal(token);
  if (d.Valid) return ExactDecimal(d);
  std::string_view p, q;
  SplitFraction(token, p, q);
  mpq_class value(Integer(p), Integer(q));
  value.canonicalize();
  return value;
}

void ExactShape::Merge(const ExactShape& other) {
  Places = std::max(Places, other.Places);
  LargestAbs = std::max(LargestAbs, other.LargestAbs);
  NeedsRationals = NeedsRationals || other.NeedsRationals;
}

bool ExactShape::DoublesSuffice() const {
  return !NeedsRationals && LargestAbs * std::pow(10.0, Places) < kExactScaledLimit;
}

mpq_class RecoveredValue(double value, int places) {
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(places));
  const long double scaled = std::round(static_cast<long double>(value) * std::pow(10.0L, places));
  // A value too large to be a recoverable decimal is taken as its double.
  if (!(std::fabs(scaled) < 0x1p62L)) return mpq_class(value);
  mpq_class exact(mpz_class(static_cast<long>(scaled)), scale);
  exact.canonicalize();
  return exact;
}

std::string CoalitionName(std::uint64_t mask) {
  std::string name = "{";
  for (int i = 0; i < 64; ++i) {
    if (!((mask >> i) & 1)) continue;
    if (name.size() > 1) name += ',';
    name += std::to_string(i + 1);
  }
  name += '}';
  return name;
}

}  // namespace nucleolus::reading
