#include "game/double_decimal.hpp"
#include "parallel/team.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace nucleolus {
namespace {

constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
constexpr double kExactScaledLimit = kExactIntegerLimit / 16;  // 2^49

}  // namespace

int ShortestDecimalPlaces(double v) {
  const double a = std::fabs(v);
  if (a < kExactIntegerLimit && v == std::trunc(v)) return 0;
  double power = 1;
  for (int p = 1; p <= kMaxDoublePlaces; ++p) {
    power *= 10;  // exact up to 10^22
    const double r = std::nearbyint(v * power);
    if (std::fabs(r) >= kExactScaledLimit) break;
    // r / 10^p is correctly rounded: it is v exactly when the decimal r 10^-p reads as v.
    if (r / power == v) return p;
  }
  return kDoubleNotShort;
}

void ShortestDecimalParts(double v, std::int64_t& digits, int& exponent) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
  (void)error;  // 64 bytes hold any double
  // [-]d[.ddd]e(+|-)xx, at most 17 digits, none of them a trailing zero after the point
  const std::string_view s(text, static_cast<std::size_t>(end - text));
  const std::size_t e = s.find('e');
  digits = 0;
  int fraction = 0;
  bool point = false;
  for (char c : s.substr(0, e)) {
    if (c == '.') {
      point = true;
    } else if (c != '-') {
      digits = digits * 10 + (c - '0');
      fraction += point;
    }
  }
  if (s[0] == '-') digits = -digits;
  int written = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), written);
  exponent = written - fraction;
}

mpq_class ShortestDecimal(double v) {
  std::int64_t digits = 0;
  int exponent = 0;
  ShortestDecimalParts(v, digits, exponent);
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::abs(exponent)));
  mpq_class value(mpz_class(static_cast<long>(digits)));
  if (exponent >= 0) {
    value *= power;
  } else {
    value /= power;
  }
  value.canonicalize();
  return value;
}

std::vector<mpq_class> ShortestDecimals(const std::vector<double>& values) {
  std::vector<mpq_class> exact(values.size());
  const std::int64_t count = static_cast<std::int64_t>(values.size());
  parallel::Failure failure;
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (count >= (1 << 16))
  for (std::int64_t k = 0; k < count; ++k) {
    if (failure.Failed()) continue;
    failure.Run([&] { exact[k] = ShortestDecimal(values[k]); });
  }
  failure.Rethrow();
  return exact;
}

}  // namespace nucleolus
