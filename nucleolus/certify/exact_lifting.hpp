// Exact solutions of square integer systems by p-adic lifting (Dixon). Rows are offered
// one by one and kept while they are independent modulo a prime p; the kept rows S are
// factored mod p as they come (S = L U), so that S x = b (or S^T x = b) is solved mod p
// digit by digit: x = y_0 + y_1 p + y_2 p^2 + ..., each y_k from the residual
// r_{k+1} = (r_k - S y_k) / p, which stays small. The rational solution is recovered
// from x mod p^k (Wang's reconstruction, with a common denominator carried from one
// entry to the next) and checked exactly against S x = b before it is returned. The work
// is O(n^3) word operations for the factors and O(n^2) per digit, where fraction-free
// elimination over GMP integers costs O(n^3) operations on numbers of O(n log n) bits.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "certify/exact_lattice.hpp"

namespace nucleolus {

// x = Numerators / Denominator, Denominator > 0.
struct ExactSolution {
  std::vector<mpz_class> Numerators;
  mpz_class Denominator;
};

class LiftingSolver {
 public:
  explicit LiftingSolver(int columns);

  // Keeps `row` (columns entries) when it is independent mod p of the rows kept so far,
  // and says whether it did. Rank() < columns may also mean p divides a minor (rarely):
  // callers then fall back to an elimination over the integers.
  bool Offer(const std::vector<Wide>& row);
  // Offer for each row in order (until the rank is full), what it returns in `kept`; the
  // rows are reduced by the rows kept before the call on every core, each as Offer would.
  void OfferAll(const std::vector<std::vector<Wide>>& rows, std::vector<char>& kept);
  int Rank() const { return static_cast<int>(kept_.size()); }
  int Columns() const { return n_; }

  // The exact solution of S x = b, or of S^T x = b when `transposed`, S the kept rows in
  // the order kept. Requires Rank() == Columns(). Empty only if the lifting passes its
  // Hadamard bound without a solution that checks, which a system nonsingular mod p
  // cannot do.
  std::optional<ExactSolution> Solve(const std::vector<mpz_class>& b, bool transposed) const;

 private:
  // U's rows with their columns in pivot order (row-major), as the solves read them.
  std::vector<std::uint32_t> PermutedU() const;
  std::vector<std::uint32_t> SolveModP(const std::vector<std::uint32_t>& b, bool transposed,
                                       const std::vector<std::uint32_t>& up) const;
  // S^-1 (or S^-T) mod p, row-major: n solves, on every core.
  std::vector<std::uint32_t> InverseModP(bool transposed, const std::vector<std::uint32_t>& up) const;
  // S y (or S^T y) for y < p, exactly.
  void Multiply(const std::vector<std::uint32_t>& y, bool transposed, std::vector<mpz_class>& out) const;
  bool Checks(const ExactSolution& x, const std::vector<mpz_class>& b, bool transposed) const;
  // r (row mod p) less its multiples of U's rows [from, to), the multipliers recorded.
  void ReduceBy(std::vector<std::uint32_t>& r, std::vector<std::uint32_t>& multipliers, std::size_t from,
                std::size_t to) const;
  // ReduceBy(r[t], multipliers[t], 0, known) for each t in [from, to), together.
  void ReduceTile(std::vector<std::vector<std::uint32_t>>& r, std::vector<std::vector<std::uint32_t>>& multipliers,
                  std::size_t from, std::size_t to, std::size_t known) const;
  // Keeps the reduced row r, unless it is 0 mod p.
  bool Keep(const std::vector<Wide>& row, std::vector<std::uint32_t> r, std::vector<std::uint32_t> multipliers);

  int n_;
  std::vector<std::vector<Wide>> kept_;         // S, the rows as offered
  std::vector<std::vector<std::uint32_t>> u_;   // U, row k zero at the pivots of rows < k
  std::vector<std::vector<std::uint32_t>> l_;   // L, row k: its multipliers of rows < k
  std::vector<int> pivot_;                      // pivot column of U's row k
  std::vector<std::uint32_t> pivotInverse_;     // 1 / U[k][pivot_k] mod p
  bool smallEntries_ = true;                    // S y fits 126 bits for every y < p
  bool narrowEntries_ = true;                   // ... and 62 bits: narrow_ holds S
  std::vector<std::vector<std::int32_t>> narrow_;
  long double log2Rows_ = 0;                    // sum of log2 ||row|| over the kept rows
};

// Offers row(0), row(1), ... to `solver` by blocks, each reduced on every core, until its
// rank is full; the indices of the rows it kept, in order. row(i, out) writes all of out.
std::vector<std::size_t> OfferRows(LiftingSolver& solver, std::size_t count,
                                   const std::function<void(std::size_t, std::vector<Wide>&)>& row);

// The unique x with row_i . x = rhs_i for every i < count, when the rows have rank n mod
// the lifting's prime and every one of them holds at the solution of n independent ones;
// empty otherwise (also past 4096 unknowns), and an elimination over Q then says why.
// row(i, out) writes row i into out (n entries).
std::optional<std::vector<mpq_class>> SolveDeterminedSystem(
    int n, std::size_t count, const std::function<void(std::size_t, std::vector<Wide>&)>& row,
    const std::vector<mpq_class>& rhs);

}  // namespace nucleolus
