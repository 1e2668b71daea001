// Exact row space of a growing set of vectors in R^n, each carrying one extra
// right-hand-side entry, for rank tests and for solving a square system at the end.
#pragma once

#include <gmpxx.h>

#include <vector>

#include "reference.hpp"

namespace reference {

class RowSpan {
 public:
  explicit RowSpan(int n) : n_(n) {}

  int Rank() const { return int(rows_.size()); }
  int Dimension() const { return n_; }

  // True when `row` (n coefficients, rhs ignored) is a combination of the rows held.
  bool Contains(std::vector<mpq_class> row) const;
  // Adds the row a·x = rhs; returns false (and keeps nothing) when a is dependent.
  bool Add(std::vector<mpq_class> a, const mpq_class& rhs);
  // The unique x of a full-rank system.
  std::vector<mpq_class> Solve() const;

 private:
  // Reduces `row` (n + 1 entries) against the held rows in insertion order.
  void Reduce(std::vector<mpq_class>& row) const;

  int n_;
  std::vector<std::vector<mpq_class>> rows_;  // n + 1 entries; zero at earlier rows' pivots
  std::vector<int> pivots_;                   // pivot column of each row, entry there is 1
};

std::vector<mpq_class> Indicator(int n, Coalition s);

}  // namespace reference
