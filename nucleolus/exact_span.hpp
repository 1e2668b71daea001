// The exact linear span of coalition indicators (and 1_N), kept in reduced row echelon
// form over the rationals, with an integer basis of its orthogonal complement.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "coalition.hpp"

namespace nucleolus {

struct ExactSpan {
  int Players = 0;                          // n
  std::vector<std::vector<mpq_class>> Rows;  // reduced rows, each [0..n-1], 1 at its pivot
  std::vector<int> Pivots;                   // pivot column of each row
  std::vector<char> IsPivot;                 // [0..n-1]

  explicit ExactSpan(int players) : Players(players), IsPivot(players, 0) {}
  int Rank() const { return static_cast<int>(Rows.size()); }
  // Adds the indicator of s; false when it was in the span already.
  bool Add(const Coalition& s);
  // Integer vectors z^1..z^m (m = n - rank) spanning the vectors orthogonal to the span,
  // each primitive; nullopt when an entry does not fit in int64 with room for sums of n.
  std::optional<std::vector<std::vector<std::int64_t>>> Complement() const;
};

}  // namespace nucleolus
