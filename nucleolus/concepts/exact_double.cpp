#include "concepts/exact_double.hpp"

#include <algorithm>
#include <cmath>

namespace nucleolus::concepts {

double NearestDouble(const mpq_class& value) {
  const int sign = sgn(value);
  if (sign == 0) return 0.0;
  mpz_class num = abs(value.get_num());
  mpz_class den = value.get_den();
  // |value| = num / den lies in [2^(e-1), 2^(e+1)) with e = bits(num) - bits(den).
  const long e = static_cast<long>(mpz_sizeinbase(num.get_mpz_t(), 2)) -
                 static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 2));
  // q = floor(|value| * 2^shift) gets 53 or 54 bits; a subnormal result keeps the grid
  // of 2^-1074 instead.
  const long shift = std::min(53 - e, 1074L);
  if (shift >= 0) num <<= static_cast<mp_bitcnt_t>(shift);
  else den <<= static_cast<mp_bitcnt_t>(-shift);
  mpz_class q, r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  long scale = -shift;
  bool above, half;  // the dropped part against half a unit of the last kept bit
  if (mpz_sizeinbase(q.get_mpz_t(), 2) > 53) {
    const bool dropped = mpz_odd_p(q.get_mpz_t());
    q >>= 1;
    ++scale;
    above = dropped && sgn(r) != 0;
    half = dropped && sgn(r) == 0;
  } else {
    const int cmp = mpz_cmp(mpz_class(2 * r).get_mpz_t(), den.get_mpz_t());
    above = cmp > 0;
    half = cmp == 0;
  }
  if (above || (half && mpz_odd_p(q.get_mpz_t()))) ++q;
  // q <= 2^53, exact as a double; the power of two is exact unless the result overflows,
  // where infinity is the right rounding.
  const double magnitude = std::ldexp(q.get_d(), static_cast<int>(std::clamp(scale, -4000L, 4000L)));
  return sign < 0 ? -magnitude : magnitude;
}

}  // namespace nucleolus::concepts
