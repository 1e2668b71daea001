// The quota and weights of a voting game as the file writes them, for the coalitions
// whose floating-point weight sum cannot tell whether they reach the quota.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A decimal number exactly: (-1)^Negative * Digits * 10^Exponent.
struct WrittenDecimal {
  bool Negative = false;
  std::string Digits;     // decimal digits, no leading or trailing zero; empty for zero
  long long Exponent = 0; // of the last digit
};

// A token that ParseRealToken takes as a number (sign, digits, point, exponent).
WrittenDecimal ParseWrittenDecimal(std::string_view token);

// The sign (-1, 0, 1) of the sum of `terms`, exactly; work grows with their digits, not
// with the distance between their exponents.
int SignOfSum(const std::vector<const WrittenDecimal*>& terms);

// Sums of the weights formed in double, in increasing player order, drift from the sums
// of the numbers as written: 6.2 + 3.0 + 3.6 is 12.799999999999999 and would lose
// against the quota 12.8. Where a sum lies within that drift of the quota, the written
// numbers decide; everywhere else the double comparison stands.
class WrittenWeights {
 public:
  // quota and weights[1..n] as written ([0] unused); empty texts leave it unused.
  void Assign(std::string_view quota, const std::vector<std::string_view>& weights);
  bool Empty() const { return weights_.empty(); }
  // Whether weight i is below zero as written (-1e-5000 is, though it reads as -0).
  bool Negative(int i) const { return weights_[static_cast<std::size_t>(i)].Negative; }

  // Whether the coalition `members` (bit j for player j = 1..n) reaches the quota, given
  // its double weight sum and the double quota.
  bool Wins(std::uint32_t members, double doubleSum, double quota) const;

 private:
  WrittenDecimal quota_;
  std::vector<WrittenDecimal> weights_;  // [1..n]; [0] unused
};

}  // namespace common
