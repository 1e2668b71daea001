// Duals that prove a given point optimal, found without a simplex: the point's tight rows
// a_r (r in T) and the columns off their bounds must satisfy
//     sum_r p_r a_r = c,   p_r >= 0 for an inequality, free for an equality,
// and among such p the one of largest entropy, p_r = exp(a_r . theta), is the minimum of
// the convex  f(theta) = sum_r exp(a_r . theta) - c . theta  over the theta the equalities
// leave free (A_E theta = 0). Newton's method with conjugate gradients on the Hessian
// A^T diag(p) A needs only products with A and A^T, so it scales with the rows' elements
// where a basis of n + 1 rows costs n^2 per pivot and n^3 per factorisation. Every p_r of
// an inequality comes out positive: each such row is tight in every optimal point.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace nucleolus {

struct TightRow {
  std::span<const int> Columns;         // into the columns of the system, no repeats
  std::span<const double> Coefficients;  // one per column
  bool Free = false;                    // an equality: its dual has either sign
};

// The duals p (one per row, in order) with |sum_r p_r a_r - c|_inf <= tolerance, or
// nothing when Newton's method does not get there within its budget (no such p has
// every inequality's dual positive, or the system is too ill-conditioned for it), or when
// `cancelled` (polled once per product pair) says so.
std::optional<std::vector<double>> InteriorDuals(int columns, const std::vector<TightRow>& rows,
                                                 std::span<const double> cost, double tolerance,
                                                 const std::function<bool()>& cancelled = {});

}  // namespace nucleolus
