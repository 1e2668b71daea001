/*
 * Decides in exact rationals whether g plus a nonnegative combination of integer columns can be
 * zero, by minimising the sum of |g + sum_r x_r a_r| with a revised simplex method. Slacks s+ and
 * s- hold the remainder and form the first basis. Each round computes duals from the basis
 * inverse, prices slacks and pool, and asks the oracle for a new column only when none of those
 * improves. A ratio test then picks the leaving row and the inverse is updated in place. The loop
 * ends at objective zero, at a positive optimum, or with a Reason.
 */
#include "exact_lp.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace nucleolus {
namespace {

constexpr int kMaxPivots = 200000;

// The basis, its inverse and beta describe one state and must change together. beta stays
// nonnegative throughout.
struct ConeLp {
  int m = 0;
  std::vector<IntColumn> pool;
  std::vector<long double> poolNorm;  // sum_j |a_j| of each pool column
  std::vector<int> basis;              // column of each row: j s+_j, m + j s-_j, 2m + r pool r
  std::vector<mpq_class> inverse;      // B^-1, row-major m x m
  std::vector<mpq_class> beta;         // B^-1 b

  mpq_class& Inv(int i, int k) { return inverse[std::size_t(i) * m + k]; }
  // Slacks cost 1 and pool columns nothing, so the objective is the remainder's 1-norm. With m =
  // 3, columns 0 to 2 are s+, 3 to 5 are s-, and 7 is pool[1].
  int Cost(int column) const { return column < 2 * m ? 1 : 0; }
};

// Only when |y| sum_j |a_j| < 2^125, which the caller checks.
Wide Dot128(const std::vector<std::int64_t>& y, const IntColumn& a) {
  Wide sum = 0;
  for (std::size_t j = 0; j < a.size(); ++j) sum += static_cast<Wide>(y[j]) * a[j];
  return sum;
}

mpz_class DotMpz(const std::vector<mpz_class>& y, const IntColumn& a) {
  mpz_class sum = 0;
  for (std::size_t j = 0; j < a.size(); ++j)
    if (a[j] != 0) sum += y[j] * WideToMpz(a[j]);
  return sum;
}

// Rounded, which is enough because it only estimates how many bits a dot product needs.
long double Norm(const IntColumn& a) {
  long double norm = 0;
  for (Wide e : a) norm += static_cast<long double>(e < 0 ? -e : e);
  return norm;
}

}  // namespace

// g and every column must have m entries. The oracle may be null; the answer then concerns the
// given pool alone.
ConeResult ZeroInCone(int m, const std::vector<mpz_class>& g, std::vector<IntColumn> pool,
                      const ColumnOracle* oracle) {
  ConeResult result;
  ConeLp lp;
  lp.m = m;
  lp.pool = std::move(pool);
  for (const IntColumn& a : lp.pool) lp.poolNorm.push_back(Norm(a));
  lp.inverse.assign(std::size_t(m) * m, mpq_class(0));
  lp.beta.resize(m);
  lp.basis.resize(m);
  for (int j = 0; j < m; ++j) {
    // Row j reads -s+_j + s-_j = -g_j: the slack that makes it nonnegative is basic.
    if (sgn(g[j]) <= 0) {
      lp.basis[j] = m + j;
      lp.Inv(j, j) = 1;
      lp.beta[j] = -g[j];
    } else {
      // For g_j = 5 the basic slack is s+_j = 5. Its column is -e_j, hence the -1 in the inverse.
      lp.basis[j] = j;
      lp.Inv(j, j) = -1;
      lp.beta[j] = g[j];
    }
  }

  bool bland = false;
  int degenerate = 0;
  std::vector<mpq_class> y(m), d(m);
  std::vector<mpz_class> scaled(m);
  std::vector<std::int64_t> small(m);
  for (;;) {
    mpq_class objective = 0;
    for (int i = 0; i < m; ++i)
      if (lp.Cost(lp.basis[i])) objective += lp.beta[i];
    // The arithmetic is exact, so this needs no tolerance.
    if (sgn(objective) == 0) {
      result.Outcome = ConeOutcome::Reached;
      return result;
    }
    if (result.Pivots >= kMaxPivots) {
      result.Reason = "the exact LP took too many pivots";
      return result;
    }
    // Duals y = c_B B^-1, scaled to integers Y = L y.
    for (int k = 0; k < m; ++k) {
      mpq_class sum = 0;
      for (int i = 0; i < m; ++i)
        if (lp.Cost(lp.basis[i]) && sgn(lp.Inv(i, k)) != 0) sum += lp.Inv(i, k);
      y[k] = sum;
    }
    mpz_class scale = 1;
    for (const mpq_class& e : y) mpz_lcm(scale.get_mpz_t(), scale.get_mpz_t(), e.get_den_mpz_t());
    mpz_class maxY = 0;
    for (int k = 0; k < m; ++k) {
      scaled[k] = y[k].get_num() * (scale / y[k].get_den());
      if (abs(scaled[k]) > maxY) maxY = abs(scaled[k]);
    }
    long double maxNorm = 1;
    for (long double norm : lp.poolNorm) maxNorm = std::max(maxNorm, norm);
    // The first test lets every Y_k fit 64 bits, the second keeps the dot products within 128.
    // With 40 bits in Y and a norm of 2^80 the estimate is 122 and the fast path runs; at 2^90 it
    // is 132 and GMP takes over.
    const bool fast = mpz_sizeinbase(maxY.get_mpz_t(), 2) < 62 &&
                      static_cast<long double>(mpz_sizeinbase(maxY.get_mpz_t(), 2)) + std::log2(maxNorm) + 2 < 125;
    if (fast)
      for (int k = 0; k < m; ++k) small[k] = scaled[k].get_si();

    // Reduced costs, all times L: s+_j: L + Y_j, s-_j: L - Y_j, pool r: -Y.a_r.
    int entering = -1;
    mpz_class best = 0;
    // Normally the most negative reduced cost wins. Under Bland's rule the first negative one
    // does, and returning true ends the pricing. The common factor L is positive, so signs and
    // order are those of the true costs.
    auto consider = [&](int column, const mpz_class& reduced) {
      if (sgn(reduced) >= 0) return false;
      if (entering < 0 || (!bland && reduced < best)) {
        entering = column;
        best = reduced;
      }
      return bland;
    };
    bool stop = false;
    for (int j = 0; j < m && !stop; ++j) stop = consider(j, scale + scaled[j]);
    for (int j = 0; j < m && !stop; ++j) stop = consider(m + j, scale - scaled[j]);
    for (std::size_t r = 0; r < lp.pool.size() && !stop; ++r) {
      if (fast) {
        const __int128 v = Dot128(small, lp.pool[r]);
        if (v <= 0) continue;
        stop = consider(2 * m + int(r), -WideToMpz(v));
      } else {
        stop = consider(2 * m + int(r), -DotMpz(scaled, lp.pool[r]));
      }
    }
    if (entering < 0 && oracle) {
      ++result.OracleCalls;
      std::optional<IntColumn> column = (*oracle)(scaled);
      if (column) {
        // A column with Y.a <= 0 could not lower the objective, so it is refused rather than
        // pivoted on.
        if (sgn(DotMpz(scaled, *column)) <= 0) {
          result.Reason = "the column oracle returned a column that does not improve";
          return result;
        }
        lp.poolNorm.push_back(Norm(*column));
        lp.pool.push_back(std::move(*column));
        entering = 2 * m + int(lp.pool.size()) - 1;
      }
    }
    // Nothing improves and the objective is still positive, so this is the minimum and zero is out
    // of reach.
    if (entering < 0) {
      result.Outcome = ConeOutcome::NotReached;
      return result;
    }

    // d = B^-1 a_entering.
    if (entering < 2 * m) {
      // A slack column is a signed unit vector, so d is one column of the inverse. With m = 3,
      // column 4 gives j = 1 and sign 1.
      const int j = entering % m;
      const int sign = entering < m ? -1 : 1;
      for (int i = 0; i < m; ++i) d[i] = sign * lp.Inv(i, j);
    } else {
      const IntColumn& a = lp.pool[entering - 2 * m];
      for (int i = 0; i < m; ++i) {
        mpq_class sum = 0;
        for (int k = 0; k < m; ++k)
          if (a[k] != 0 && sgn(lp.Inv(i, k)) != 0) sum += lp.Inv(i, k) * WideToMpz(a[k]);
        d[i] = sum;
      }
    }
    int leaving = -1;
    mpq_class ratio;
    // The smallest ratio keeps every beta nonnegative after the pivot. Ties go to the lowest
    // column number, which Bland's rule needs to exclude cycling.
    for (int i = 0; i < m; ++i) {
      if (sgn(d[i]) <= 0) continue;
      mpq_class r = lp.beta[i] / d[i];
      if (leaving < 0 || r < ratio || (r == ratio && lp.basis[i] < lp.basis[leaving])) {
        leaving = i;
        ratio = r;
      }
    }
    if (leaving < 0) {
      result.Reason = "the exact LP is unbounded, which a norm cannot be";
      return result;
    }
    if (sgn(ratio) == 0) {
      // After more than 2m pivots in a row without progress, Bland's rule stays on for the rest of
      // the run.
      if (++degenerate > 2 * m) bland = true;
    } else {
      degenerate = 0;
    }
    const mpq_class pivot = d[leaving];
    // The leaving row is divided first because the other rows subtract multiples of the result.
    // With d = 2 and beta = 6 it becomes 3, and a row with d = 1 and beta = 5 drops to 2.
    for (int k = 0; k < m; ++k)
      if (sgn(lp.Inv(leaving, k)) != 0) lp.Inv(leaving, k) /= pivot;
    lp.beta[leaving] /= pivot;
    for (int i = 0; i < m; ++i) {
      if (i == leaving || sgn(d[i]) == 0) continue;
      const mpq_class factor = d[i];
      for (int k = 0; k < m; ++k)
        if (sgn(lp.Inv(leaving, k)) != 0) lp.Inv(i, k) -= factor * lp.Inv(leaving, k);
      lp.beta[i] -= factor * lp.beta[leaving];
    }
    lp.basis[leaving] = entering;
    ++result.Pivots;
  }
}

}  // namespace nucleolus
