/*
 * Rounds a fraction to a double in integer arithmetic and prints a double with as few digits as it
 * needs. NearestDouble forms a quotient with at least two spare bits, cuts it at the last bit a
 * double can hold and rounds once, so normal and subnormal results share one path. DecimalText
 * takes digits and exponent from to_chars and lays them out itself, leaving snprintf for values
 * whose shortest digits exceed the limit.
 */
#include "game/rounding.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nucleolus {

double NearestDouble(const mpq_class& q) {
  const int sign = sgn(q);
  if (sign == 0) return 0.0;
  const mpz_class a = abs(q.get_num());
  const mpz_class& b = q.get_den();
  // a / b lies in (2^(e-1), 2^(e+1)).
  const long e = static_cast<long>(mpz_sizeinbase(a.get_mpz_t(), 2)) -
                 static_cast<long>(mpz_sizeinbase(b.get_mpz_t(), 2));
  if (e >= 1025) return sign * std::numeric_limits<double>::infinity();
  if (e < -1076) return sign * 0.0;  // below 2^-1076, under half the smallest subnormal

  // quotient = floor(a 2^k / b) in [2^54, 2^56), with a sticky remainder.
  const long k = 55 - e;
  mpz_class numerator = a, denominator = b;
  if (k >= 0) numerator <<= static_cast<mp_bitcnt_t>(k);
  else denominator <<= static_cast<mp_bitcnt_t>(-k);
  mpz_class quotient, remainder;
  mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), numerator.get_mpz_t(),
              denominator.get_mpz_t());
  const long bits = static_cast<long>(mpz_sizeinbase(quotient.get_mpz_t(), 2));
  const long top = bits - 1 - k;  // a / b lies in [2^top, 2^(top+1))
  // The last bit kept: 53 significant bits, or 2^-1074 for a subnormal.
  const long unit = std::max(top - 52, -1074L);
  const long drop = unit + k;  // >= 2

  mpz_class kept;
  mpz_fdiv_q_2exp(kept.get_mpz_t(), quotient.get_mpz_t(), static_cast<mp_bitcnt_t>(drop));
  mpz_class rest;
  mpz_fdiv_r_2exp(rest.get_mpz_t(), quotient.get_mpz_t(), static_cast<mp_bitcnt_t>(drop));
  const mpz_class half = mpz_class(1) << static_cast<mp_bitcnt_t>(drop - 1);
  const int side = cmp(rest, half);
  // A nonzero remainder puts the true value above an apparent tie, so it rounds up; an exact tie
  // goes to the even neighbour.
  if (side > 0 || (side == 0 && (remainder != 0 || mpz_odd_p(kept.get_mpz_t())))) ++kept;
  // kept <= 2^53 is a double exactly; the scaling is exact or overflows to infinity.
  return sign * std::ldexp(kept.get_d(), static_cast<int>(unit));
}

std::string DecimalText(double value, int digits) {
  if (value == 0) return "0";
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
  char shortest[64];
  const std::to_chars_result r =
      std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
  const std::string text(shortest, r.ptr);  // [-]d[.ddd]e(+|-)xx
  const std::size_t e = text.find('e');
  std::string mantissa;
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] >= '0' && text[i] <= '9') mantissa += text[i];
  // The shortest form is too long here. printf rounds from the double itself, whereas rounding the
  // shortest digits again could round twice.
  if (static_cast<int>(mantissa.size()) > digits) {
    std::string rounded(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*g", digits, value)), '\0');
    std::snprintf(rounded.data(), rounded.size() + 1, "%.*g", digits, value);
    return rounded;
  }
  const int exponent = std::stoi(text.substr(e + 1));
  std::string out = value < 0 ? "-" : "";
  if (exponent < -4 || exponent >= digits) {
    out += mantissa[0];
    if (mantissa.size() > 1) out += '.' + mantissa.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
  }
  // 0.00025 has mantissa 25 and exponent -4, hence three zeros after the point.
  if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + mantissa;
  // 1500 has mantissa 15 and whole = 4, so two zeros are appended; 1234.5 has mantissa 12345 and
  // is split after four digits.
  const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  if (mantissa.size() <= whole) return out + mantissa + std::string(whole - mantissa.size(), '0');
  return out + mantissa.substr(0, whole) + '.' + mantissa.substr(whole);
}

}  // namespace nucleolus
