#include "written_weights.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace common {
namespace {

// No exponent of a readable number comes near this; it keeps the arithmetic in range.
constexpr long long kExponentBound = 1'000'000'000'000'000LL;
constexpr long long kLimbBase = 1'000'000'000;
constexpr int kLimbDigits = 9;

long long TopOf(const WrittenDecimal& d) {
  return d.Exponent + static_cast<long long>(d.Digits.size());
}

// Exact sum of terms whose digits all lie at or above `low`: its sign.
int ClusterSign(const std::vector<const WrittenDecimal*>& terms, long long low, long long top) {
  const std::size_t limbs = static_cast<std::size_t>((top - low) / kLimbDigits) + 3;
  std::vector<long long> sum(limbs, 0);
  static constexpr long long kPowers[kLimbDigits] = {1,      10,      100,      1000,     10000,
                                                     100000, 1000000, 10000000, 100000000};
  for (const WrittenDecimal* d : terms) {
    const long long sign = d->Negative ? -1 : 1;
    const std::size_t length = d->Digits.size();
    for (std::size_t k = 0; k < length; ++k) {
      const long long position = d->Exponent - low + static_cast<long long>(length - 1 - k);
      sum[static_cast<std::size_t>(position / kLimbDigits)] +=
          sign * (d->Digits[k] - '0') * kPowers[position % kLimbDigits];
    }
  }
  // Floored carries leave every limb but the last in [0, base): the last one's sign,
  // else whether any limb is non-zero, is the sum's.
  bool nonZero = false;
  for (std::size_t i = 0; i + 1 < limbs; ++i) {
    long long carry = sum[i] / kLimbBase;
    if (sum[i] - carry * kLimbBase < 0) --carry;
    sum[i] -= carry * kLimbBase;
    sum[i + 1] += carry;
    nonZero = nonZero || sum[i] != 0;
  }
  if (sum.back() != 0) return sum.back() < 0 ? -1 : 1;
  return nonZero ? 1 : 0;
}

}  // namespace

WrittenDecimal ParseWrittenDecimal(std::string_view token) {
  WrittenDecimal d;
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) d.Negative = token[i++] == '-';
  long long fractionDigits = 0;
  bool afterPoint = false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c >= '0' && c <= '9') {
      if (!(d.Digits.empty() && c == '0')) d.Digits.push_back(c);
      if (afterPoint) ++fractionDigits;
    } else {
      break;
    }
  }
  long long exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
      exponent = std::min(kExponentBound, exponent * 10 + (token[i] - '0'));
    }
    if (negative) exponent = -exponent;
  }
  std::size_t trailing = 0;
  while (trailing < d.Digits.size() && d.Digits[d.Digits.size() - 1 - trailing] == '0') ++trailing;
  d.Digits.resize(d.Digits.size() - trailing);
  d.Exponent = exponent - fractionDigits + static_cast<long long>(trailing);
  if (d.Digits.empty()) {
    d.Negative = false;
    d.Exponent = 0;
  }
  return d;
}

// Terms are taken from the highest digit down and grouped while they overlap, with as
// many digits of slack as m, the count of terms, has. A group's sum, when not zero, is at
// least 10^(its lowest digit), while all lower groups together (fewer than m terms below
// 10^top each) stay below 10^(top + slack), at or below that digit: the first non-zero
// group decides.
int SignOfSum(const std::vector<const WrittenDecimal*>& terms) {
  std::vector<const WrittenDecimal*> sorted;
  for (const WrittenDecimal* d : terms) {
    if (!d->Digits.empty()) sorted.push_back(d);
  }
  std::sort(sorted.begin(), sorted.end(), [](const WrittenDecimal* a, const WrittenDecimal* b) {
    return TopOf(*a) > TopOf(*b);
  });
  long long slack = 1;
  for (std::size_t m = sorted.size(); m >= 10; m /= 10) ++slack;
  std::size_t first = 0;
  while (first < sorted.size()) {
    const long long top = TopOf(*sorted[first]);
    long long low = sorted[first]->Exponent;
    std::size_t last = first + 1;
    while (last < sorted.size() && TopOf(*sorted[last]) + slack > low) {
      low = std::min(low, sorted[last]->Exponent);
      ++last;
    }
    const std::vector<const WrittenDecimal*> group(sorted.begin() + static_cast<long>(first),
                                                   sorted.begin() + static_cast<long>(last));
    const int sign = ClusterSign(group, low, top + slack);
    if (sign != 0) return sign;
    first = last;
  }
  return 0;
}

void WrittenWeights::Assign(std::string_view quota, const std::vector<std::string_view>& weights) {
  quota_ = ParseWrittenDecimal(quota);
  quota_.Negative = !quota_.Negative && !quota_.Digits.empty();  // enters the sum as -q
  weights_.assign(1, WrittenDecimal{});
  for (std::string_view w : weights) weights_.push_back(ParseWrittenDecimal(w));
}

bool WrittenWeights::Wins(std::uint32_t members, double doubleSum, double quota) const {
  const bool byDouble = doubleSum >= quota;
  if (Empty()) return byDouble;
  // Each weight and the quota are rounded twice on reading (to long double, then double)
  // and each addition once more: a relative drift of about (2k + 1) * 2^-53 for k
  // members, and one absolute unit of the least subnormal per rounding.
  const double players = static_cast<double>(weights_.size() + 1);
  const double drift = 4.0 * players * 0x1p-53 * (std::fabs(doubleSum) + std::fabs(quota)) +
                       2.0 * players * std::numeric_limits<double>::denorm_min();
  if (std::fabs(doubleSum - quota) > drift) return byDouble;
  std::vector<const WrittenDecimal*> terms{&quota_};
  for (std::size_t j = 1; j < weights_.size(); ++j) {
    if (members & (std::uint32_t{1} << j)) terms.push_back(&weights_[j]);
  }
  return SignOfSum(terms) >= 0;
}

}  // namespace common
