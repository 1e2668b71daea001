/*
 * Builds an integer basis of the equality rows' member patterns by elimination without fractions.
 * The constructor reduces each pattern by the rows kept so far and stores it only if something is
 * left, so the stored rows are independent. Membership uses the same reduction: a pattern lies in
 * the span exactly when it reduces to zero.
 */
#include "equality_span.hpp"

#include <cstdlib>

namespace karvos {
namespace {

__int128 Magnitude(__int128 x) { return x < 0 ? -x : x; }

__int128 Gcd(__int128 a, __int128 b) {
  a = Magnitude(a);
  b = Magnitude(b);
  while (b != 0) {
    const __int128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Keeps the entries small: products of two of them stay far inside 128 bits for 0/1
// rows of at most 30 players.
void DivideByGcd(std::vector<__int128>& v) {
  // For an all-zero vector g stays 0, and the test below then skips the division.
  __int128 g = 0;
  for (__int128 x : v) g = Gcd(g, x);
  if (g > 1) {
    for (__int128& x : v) x /= g;
  }
}

}  // namespace

EqualitySpan::EqualitySpan(const LpState& state) : n_(state.PlayerCount) {
  for (int r = state.LeRowCount + state.GeRowCount + 1; r <= state.RowCount; ++r) {
    std::vector<__int128> v(static_cast<std::size_t>(n_));
    for (int i = 1; i <= n_; ++i)
      v[static_cast<std::size_t>(i - 1)] = state.ConstraintRows[r][i] == 1.0L ? 1 : 0;
    Reduce(v);
    if (IsZero(v)) continue;
    int pivot = 0;
    while (v[static_cast<std::size_t>(pivot)] == 0) ++pivot;
    rows_.push_back(std::move(v));
    pivots_.push_back(pivot);
  }
}

void EqualitySpan::Reduce(std::vector<__int128>& v) const {
  // The rows must be applied in stored order: each is zero at the pivots of the rows before it, so
  // a cleared entry stays cleared.
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    const std::size_t p = static_cast<std::size_t>(pivots_[k]);
    if (v[p] == 0) continue;
    const auto& row = rows_[k];
    const __int128 scale = row[p];
    const __int128 factor = v[p];
    // Cross-multiplying clears column p without a division: row (1, 1, 0) turns v = (1, 0, 1) into
    // (0, -1, 1).
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = v[i] * scale - row[i] * factor;
    DivideByGcd(v);
  }
}

bool EqualitySpan::IsZero(const std::vector<__int128>& v) {
  for (__int128 x : v) {
    if (x != 0) return false;
  }
  return true;
}

}  // namespace karvos
