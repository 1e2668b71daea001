/*
 * Does exact Gaussian elimination one row at a time. Contains and Add both send a candidate
 * through Reduce; Add then scales what is left to a unit pivot and stores it, and Solve needs n
 * such rows before it can substitute backwards.
 */
#include "span.hpp"

#include <stdexcept>

namespace reference {

std::vector<mpq_class> Indicator(int n, Coalition s) {
  std::vector<mpq_class> a(n, mpq_class(0));
  for (int i = 0; i < n; ++i) {
    if (s >> i & 1) a[i] = 1;
  }
  return a;
}

void RowSpan::Reduce(std::vector<mpq_class>& row) const {
  mpq_class product;
  // Insertion order matters: later rows are zero at earlier pivots, so subtracting them cannot
  // refill an entry already cleared.
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    const mpq_class factor = row[pivots_[k]];
    if (sgn(factor) == 0) continue;
    for (int c = 0; c <= n_; ++c) {
      if (sgn(rows_[k][c]) == 0) continue;
      product = factor * rows_[k][c];
      row[c] -= product;
    }
  }
}

bool RowSpan::Contains(std::vector<mpq_class> row) const {
  row.resize(n_ + 1, mpq_class(0));
  Reduce(row);
  for (int c = 0; c < n_; ++c) {
    if (sgn(row[c]) != 0) return false;
  }
  return true;
}

bool RowSpan::Add(std::vector<mpq_class> a, const mpq_class& rhs) {
  a.resize(n_ + 1);
  a[n_] = rhs;
  Reduce(a);
  int pivot = -1;
  for (int c = 0; c < n_ && pivot < 0; ++c) {
    if (sgn(a[c]) != 0) pivot = c;
  }
  if (pivot < 0) {
    // Holding x1 + x2 = 1 and adding 2 x1 + 2 x2 = 3 leaves 0 = 1, a contradiction rather than a
    // redundant row.
    if (sgn(a[n_]) != 0) throw std::logic_error("RowSpan: inconsistent equality");
    return false;
  }
  // A copy, since the loop turns a[pivot] itself into 1 partway through.
  const mpq_class scale = a[pivot];
  for (mpq_class& entry : a) entry /= scale;
  rows_.push_back(std::move(a));
  pivots_.push_back(pivot);
  return true;
}

std::vector<mpq_class> RowSpan::Solve() const {
  if (Rank() != n_) throw std::logic_error("RowSpan: system is not square");
  // Row k is zero at the pivots of earlier rows, so the last row holds its pivot alone
  // and back substitution runs in reverse insertion order.
  std::vector<mpq_class> x(n_, mpq_class(0));
  for (int k = n_ - 1; k >= 0; --k) {
    mpq_class value = rows_[k][n_];
    for (int j = k + 1; j < n_; ++j) value -= rows_[k][pivots_[j]] * x[pivots_[j]];
    x[pivots_[k]] = value;
  }
  return x;
}

}  // namespace reference
