// Which coalitions have a payoff sum that the equality rows of the LP already fix.
#pragma once

#include <vector>

#include "lp_state.hpp"

namespace karvos {

// The span of the member patterns of the equality rows, kept as integer rows in echelon
// form (exact: no tolerance decides whether a pattern lies in it).
class EqualitySpan {
 public:
  explicit EqualitySpan(const LpState& state);

  // members: n entries 1 (or 1.0) for a member, 0 otherwise.
  // Number of independent equality rows; n means they fix the payoff vector.
  int Rank() const { return static_cast<int>(rows_.size()); }

  template <class Members>
  bool Contains(const Members& members) const {
    std::vector<__int128> v(static_cast<std::size_t>(n_));
    for (int i = 0; i < n_; ++i) v[static_cast<std::size_t>(i)] = members[i] == 1 ? 1 : 0;
    Reduce(v);
    return IsZero(v);
  }

 private:
  void Reduce(std::vector<__int128>& v) const;
  static bool IsZero(const std::vector<__int128>& v);

  int n_ = 0;
  std::vector<std::vector<__int128>> rows_;  // echelon rows, each divided by the gcd of its entries
  std::vector<int> pivots_;                  // first nonzero column of each row, 0-based
};

}  // namespace karvos
