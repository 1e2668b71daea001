/*
 * Grows a reduced row echelon matrix by one coalition row at a time and reads its null space off
 * it. Add eliminates the known pivots from the new row, then the new pivot from the older rows,
 * and Complement relies on both. Pivots[j] belongs to Rows[j], so the two vectors and IsPivot must
 * change together.
 */
#include "exact_span.hpp"

#include <cstdlib>

namespace nucleolus {

bool ExactSpan::Add(const Coalition& s) {
  const int n = Players;
  std::vector<mpq_class> row(n);
  for (int i = 0; i < n; ++i)
    if (s.Has(i)) row[i] = 1;
  for (std::size_t j = 0; j < Rows.size(); ++j) {
    const int c = Pivots[j];
    if (sgn(row[c]) == 0) continue;
    // A copy, because row[c] itself becomes 0 when k reaches c.
    const mpq_class factor = row[c];
    for (int k = 0; k < n; ++k)
      if (sgn(Rows[j][k]) != 0) row[k] -= factor * Rows[j][k];
  }
  int pivot = -1;
  for (int k = 0; k < n && pivot < 0; ++k)
    if (sgn(row[k]) != 0) pivot = k;
  if (pivot < 0) return false;
  const mpq_class lead = row[pivot];
  for (int k = 0; k < n; ++k)
    if (sgn(row[k]) != 0) row[k] /= lead;
  // Without this back-elimination Complement could not solve for each pivot column separately.
  for (auto& other : Rows) {
    if (sgn(other[pivot]) == 0) continue;
    const mpq_class factor = other[pivot];
    for (int k = 0; k < n; ++k)
      if (sgn(row[k]) != 0) other[k] -= factor * row[k];
  }
  Rows.push_back(std::move(row));
  Pivots.push_back(pivot);
  IsPivot[pivot] = 1;
  return true;
}

std::optional<std::vector<std::vector<std::int64_t>>> ExactSpan::Complement() const {
  const int n = Players;
  std::vector<std::vector<std::int64_t>> basis;
  // Sums of up to n entries must stay below 2^62.
  const mpz_class limit = (mpz_class(1) << 62) / n;
  for (int f = 0; f < n; ++f) {
    if (IsPivot[f]) continue;
    std::vector<mpq_class> z(n);
    z[f] = 1;
    // Row j times z is z[Pivots[j]] + Rows[j][f] = 0; with the single row (1, 1, 0), f = 1 gives z
    // = (-1, 1, 0).
    for (std::size_t j = 0; j < Rows.size(); ++j) z[Pivots[j]] = -Rows[j][f];
    mpz_class den = 1;
    for (const mpq_class& e : z)
      if (sgn(e) != 0) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), e.get_den_mpz_t());
    std::vector<mpz_class> scaled(n);
    mpz_class g = 0;
    for (int i = 0; i < n; ++i) {
      scaled[i] = z[i].get_num() * (den / z[i].get_den());
      // g ends positive, since z[f] = 1 scales to den.
      mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), scaled[i].get_mpz_t());
    }
    std::vector<std::int64_t> entries(n);
    for (int i = 0; i < n; ++i) {
      const mpz_class e = scaled[i] / g;
      if (abs(e) >= limit) return std::nullopt;
      entries[i] = e.get_si();
    }
    basis.push_back(std::move(entries));
  }
  return basis;
}

}  // namespace nucleolus
