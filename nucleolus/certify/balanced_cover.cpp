#include "certify/balanced_cover.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "certify/cancellation.hpp"
#include "certify/exact_lifting.hpp"

namespace nucleolus {
namespace {

// The lifting's factors take about 40 bytes per entry of the basis (its rows as offered,
// L and U mod p): 2 GB at this many columns.
constexpr int kMaxColumns = 7000;
// The largest rounded weight is below 2^kWeightBits: the rounding stays far below the
// duals' own error, and each fits a long.
constexpr int kWeightBits = 50;

}  // namespace

std::optional<BalancedCover> ExactBalancedCover(
    int columns, std::size_t count, const std::function<void(std::size_t, std::vector<Wide>&)>& row,
    const std::vector<mpz_class>& target, std::span<const double> duals, std::string& reason) {
  if (columns < 1 || target.size() != static_cast<std::size_t>(columns) || duals.size() != count) {
    reason = "the cover's rows, duals and target do not match";
    return std::nullopt;
  }
  if (columns > kMaxColumns) {
    reason = "its exact basis would have " + std::to_string(columns) + " columns, more than " +
             std::to_string(kMaxColumns);
    return std::nullopt;
  }
  double largest = 0;
  for (double p : duals) {
    if (!std::isfinite(p)) {
      reason = "a float dual is not finite";
      return std::nullopt;
    }
    largest = std::max(largest, p);
  }
  if (largest <= 0) {
    reason = "no float dual is positive";
    return std::nullopt;
  }

  // The basis from the rows of largest duals first: their exact weights absorb the
  // rounding of all the others, and large ones absorb it without changing sign.
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return duals[a] > duals[b]; });
  LiftingSolver solver(columns);
  std::vector<std::size_t> basis =
      OfferRows(solver, count, [&](std::size_t k, std::vector<Wide>& out) { row(order[k], out); });
  std::vector<char> inBasis(count, 0);
  for (std::size_t& k : basis) {
    k = order[k];
    inBasis[k] = 1;
  }
  if (solver.Rank() < columns) {
    reason = "its rows have rank " + std::to_string(solver.Rank()) + " of " + std::to_string(columns);
    return std::nullopt;
  }

  // Every other row keeps its dual rounded to a multiple of 2^-scale; the basis solves
  // B^T y = target 2^scale - sum of the others.
  const int scale = kWeightBits - std::ilogb(largest) - 1;
  if (scale < 0) {
    reason = "the float duals are too large";
    return std::nullopt;
  }
  std::vector<long> rounded(count, 0);
  for (std::size_t r = 0; r < count; ++r)
    if (!inBasis[r]) rounded[r] = std::max(0L, std::lround(std::ldexp(duals[r], scale)));
  std::vector<mpz_class> b(columns);
  for (int j = 0; j < columns; ++j) b[j] = target[j] << static_cast<unsigned long>(scale);
  std::vector<Wide> a(columns);
  mpz_class term;
  for (std::size_t r = 0; r < count; ++r) {
    if (rounded[r] == 0) continue;
    PollCancelled();
    row(r, a);
    for (int j = 0; j < columns; ++j) {
      if (a[j] == 0) continue;
      if (a[j] == 1) {
        mpz_sub_ui(b[j].get_mpz_t(), b[j].get_mpz_t(), static_cast<unsigned long>(rounded[r]));
      } else {
        term = WideToMpz(a[j]);
        mpz_submul_ui(b[j].get_mpz_t(), term.get_mpz_t(), static_cast<unsigned long>(rounded[r]));
      }
    }
  }
  const std::optional<ExactSolution> y = solver.Solve(b, true);
  if (!y) {
    reason = "the lifting of its basis weights found no solution";
    return std::nullopt;
  }
  for (const mpz_class& v : y->Numerators) {
    if (sgn(v) <= 0) {
      reason = "a weight of its basis is not positive";
      return std::nullopt;
    }
  }
  BalancedCover cover;
  cover.Basis = basis;
  cover.Weights.assign(count, mpq_class(0));
  mpz_class unit = 1;
  unit <<= static_cast<unsigned long>(scale);
  for (std::size_t r = 0; r < count; ++r) {
    if (rounded[r] == 0) continue;
    cover.Weights[r] = mpq_class(mpz_class(rounded[r]), unit);
    cover.Weights[r].canonicalize();
  }
  const mpz_class den = y->Denominator * unit;
  for (std::size_t k = 0; k < basis.size(); ++k) {
    cover.Weights[basis[k]] = mpq_class(y->Numerators[k], den);
    cover.Weights[basis[k]].canonicalize();
  }
  return cover;
}

}  // namespace nucleolus
