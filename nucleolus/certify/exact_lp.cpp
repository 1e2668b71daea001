#include "certify/exact_lp.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "certify/cancellation.hpp"
#include "certify/exact_lifting.hpp"
#include "parallel/team.hpp"

namespace nucleolus {
namespace {

constexpr int kMaxPivots = 200000;
constexpr int kKernelExtraColumns = 16;  // columns beyond m the kernel shortcut takes
constexpr int kLiftingMaxRows = 4096;     // past it the lifting's factors give way to Bareiss
constexpr int kLiftingParallelRows = 64;   // from this size the other columns lift on several cores

// The basis inverse is held fraction-free, B^-1 = M / den with M integral and den > 0
// (|det B|), and updated by Edmonds' integer-preserving pivot: every division is exact,
// so no rational ever needs a gcd.
struct ConeLp {
  int m = 0;
  std::vector<IntColumn> pool;
  std::vector<long double> poolNorm;  // sum_j |a_j| of each pool column
  std::vector<int> basis;             // column of each row: j s+_j, m + j s-_j, 2m + r pool r
  std::vector<mpz_class> M;           // den B^-1, row-major m x m
  mpz_class den = 1;
  std::vector<mpz_class> beta;        // den B^-1 b

  mpz_class& At(int i, int k) { return M[std::size_t(i) * m + k]; }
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

long double Norm(const IntColumn& a) {
  long double norm = 0;
  for (Wide e : a) norm += static_cast<long double>(e < 0 ? -e : e);
  return norm;
}

// The kernel directions u_e on the pivot columns by fraction-free elimination (Bareiss);
// empty when the pool's rank is short of m.
std::vector<std::vector<mpq_class>> KernelByElimination(int m, const std::vector<IntColumn>& pool) {
  const int k = static_cast<int>(pool.size());
  std::vector<mpz_class> A(std::size_t(m) * k);
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < m; ++i) A[std::size_t(i) * k + j] = WideToMpz(pool[j][i]);
  auto at = [&](int i, int j) -> mpz_class& { return A[std::size_t(i) * k + j]; };
  mpz_class previous = 1, t;
  std::vector<int> pivotColumn;
  std::vector<char> isPivot(k, 0);
  for (int c = 0; c < k && static_cast<int>(pivotColumn.size()) < m; ++c) {
    const int r = static_cast<int>(pivotColumn.size());
    int row = r;
    while (row < m && sgn(at(row, c)) == 0) ++row;
    if (row == m) continue;
    if (row != r)
      for (int j = 0; j < k; ++j) std::swap(at(row, j), at(r, j));
    for (int i = r + 1; i < m; ++i) {
      for (int j = c + 1; j < k; ++j) {
        mpz_mul(t.get_mpz_t(), at(r, c).get_mpz_t(), at(i, j).get_mpz_t());
        mpz_submul(t.get_mpz_t(), at(i, c).get_mpz_t(), at(r, j).get_mpz_t());
        mpz_divexact(at(i, j).get_mpz_t(), t.get_mpz_t(), previous.get_mpz_t());
      }
      at(i, c) = 0;
    }
    previous = at(r, c);
    pivotColumn.push_back(c);
    isPivot[c] = 1;
  }
  if (static_cast<int>(pivotColumn.size()) < m) return {};
  std::vector<std::vector<mpq_class>> u;  // u_e on the pivot columns, one per other column
  for (int e = 0; e < k; ++e) {
    if (isPivot[e]) continue;
    std::vector<mpq_class> x(m);
    // Row r of the echelon form: pivot columns p_j (j >= r) plus column e.
    for (int r = m - 1; r >= 0; --r) {
      mpq_class sum = mpq_class(at(r, e));
      for (int j = r + 1; j < m; ++j)
        if (sgn(at(r, pivotColumn[j])) != 0) sum += mpq_class(at(r, pivotColumn[j])) * x[j];
      x[r] = -sum / mpq_class(at(r, pivotColumn[r]));
    }
    u.push_back(std::move(x));
  }
  return u;
}

// The same directions by lifting: the pool's first m columns independent mod p are the
// pivots (the greedy choice is the elimination's), and B u_e = -a_e. Empty when the
// rank mod p is short of m, so that the elimination decides.
std::vector<std::vector<mpq_class>> KernelByLifting(int m, const std::vector<IntColumn>& pool) {
  if (m > kLiftingMaxRows) return {};
  LiftingSolver solver(m);
  std::vector<char> isPivot;
  solver.OfferAll(pool, isPivot);
  if (solver.Rank() < m) return {};
  std::vector<std::size_t> others;
  for (std::size_t e = 0; e < pool.size(); ++e)
    if (!isPivot[e]) others.push_back(e);
  // One lifting per other column, each on a core of its own (the factors are shared).
  std::vector<std::vector<mpq_class>> u(others.size());
  std::vector<char> solved(others.size(), 0);
  parallel::Failure failure;
  const int team = std::min<int>(parallel::Team(), static_cast<int>(others.size()));
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1 && m >= kLiftingParallelRows)
  for (std::size_t o = 0; o < others.size(); ++o) {
    failure.Run([&] {
      if (failure.Failed()) return;
      std::vector<mpz_class> b(m);
      for (int i = 0; i < m; ++i) b[i] = -WideToMpz(pool[others[o]][i]);
      const std::optional<ExactSolution> x = solver.Solve(b, true);
      if (!x) return;
      std::vector<mpq_class> direction(m);
      for (int r = 0; r < m; ++r) {
        direction[r] = mpq_class(x->Numerators[r], x->Denominator);
        direction[r].canonicalize();
      }
      u[o] = std::move(direction);
      solved[o] = 1;
    });
  }
  failure.Rethrow();
  for (char ok : solved)
    if (!ok) return {};
  return u;
}

// A shortcut for pools of rank m with few more columns than m: the first m independent
// columns are pivots; each other column e with the pivot columns spans one kernel
// direction u_e (u_e = 1 at e). A combination of them positive in every entry gives
// sum_r lambda_r a_r = 0 with lambda > 0, so g (a sum of pool columns) plus a large
// multiple of it is 0. With one or two other columns that combination is decided
// exactly; with more, only the plain sum of nonnegative u_e is tried. False when none
// comes out (the simplex then decides).
bool PositiveKernel(int m, const std::vector<IntColumn>& pool) {
  std::vector<std::vector<mpq_class>> u = KernelByLifting(m, pool);
  if (u.empty()) u = KernelByElimination(m, pool);
  if (u.empty()) return false;
  if (u.size() == 2) {
    // lambda = u_1 + s u_2 with s > 0: each pivot entry bounds s from one side.
    std::optional<mpq_class> low, high;  // s > low, s < high
    for (int r = 0; r < m; ++r) {
      const mpq_class& a = u[0][r];
      const mpq_class& b = u[1][r];
      if (sgn(b) == 0) {
        if (sgn(a) <= 0) return false;
        continue;
      }
      const mpq_class bound = -a / b;
      if (sgn(b) > 0) {
        if (!low || bound > *low) low = bound;
      } else if (!high || bound < *high) {
        high = bound;
      }
    }
    const mpq_class floor = low && sgn(*low) > 0 ? *low : mpq_class(0);
    return !high || floor < *high;
  }
  // Otherwise: every u_e >= 0 and their sum positive on each pivot column.
  std::vector<mpq_class> total(m, mpq_class(0));
  for (const auto& x : u) {
    for (int r = 0; r < m; ++r) {
      if (sgn(x[r]) < 0) return false;
      total[r] += x[r];
    }
  }
  for (const mpq_class& v : total)
    if (sgn(v) <= 0) return false;
  return true;
}

}  // namespace

ConeResult ZeroInCone(int m, const std::vector<mpz_class>& g, std::vector<IntColumn> pool,
                      const ColumnOracle* oracle) {
  ConeResult result;
  const int extra = static_cast<int>(pool.size()) - m;
  if (extra >= 1 && extra <= kKernelExtraColumns && PositiveKernel(m, pool)) {
    result.Outcome = ConeOutcome::Reached;
    return result;
  }
  ConeLp lp;
  lp.m = m;
  lp.pool = std::move(pool);
  for (const IntColumn& a : lp.pool) lp.poolNorm.push_back(Norm(a));
  lp.M.assign(std::size_t(m) * m, mpz_class(0));
  lp.beta.resize(m);
  lp.basis.resize(m);
  for (int j = 0; j < m; ++j) {
    // Row j reads -s+_j + s-_j = -g_j: the slack that makes it nonnegative is basic.
    if (sgn(g[j]) <= 0) {
      lp.basis[j] = m + j;
      lp.At(j, j) = 1;
      lp.beta[j] = -g[j];
    } else {
      lp.basis[j] = j;
      lp.At(j, j) = -1;
      lp.beta[j] = g[j];
    }
  }

  bool bland = false;
  int degenerate = 0;
  std::vector<mpz_class> d(m), scaled(m), wide(m);
  mpz_class scratch;
  std::vector<std::int64_t> small(m);
  for (;;) {
    PollCancelled();
    mpz_class objective = 0;
    for (int i = 0; i < m; ++i)
      if (lp.Cost(lp.basis[i])) objective += lp.beta[i];
    if (sgn(objective) == 0) {
      result.Outcome = ConeOutcome::Reached;
      return result;
    }
    if (result.Pivots >= kMaxPivots) {
      result.Reason = "the exact LP took too many pivots";
      return result;
    }
    // Duals y = c_B B^-1 = Y / den; Y serves as the integer multiple of y.
    mpz_class maxY = 0;
    for (int k = 0; k < m; ++k) {
      mpz_class sum = 0;
      for (int i = 0; i < m; ++i)
        if (lp.Cost(lp.basis[i]) && sgn(lp.At(i, k)) != 0) sum += lp.At(i, k);
      scaled[k] = std::move(sum);
      if (abs(scaled[k]) > maxY) maxY = abs(scaled[k]);
    }
    long double maxNorm = 1;
    for (long double norm : lp.poolNorm) maxNorm = std::max(maxNorm, norm);
    const std::size_t yBits = mpz_sizeinbase(maxY.get_mpz_t(), 2);
    const bool fast = yBits < 62 && static_cast<long double>(yBits) + std::log2(maxNorm) + 2 < 125;
    if (fast)
      for (int k = 0; k < m; ++k) small[k] = scaled[k].get_si();

    // Reduced costs, all times den: s+_j: den + Y_j, s-_j: den - Y_j, pool r: -Y.a_r.
    int entering = -1;
    mpz_class best = 0;
    auto consider = [&](int column, const mpz_class& reduced) {
      if (sgn(reduced) >= 0) return false;
      if (entering < 0 || (!bland && reduced < best)) {
        entering = column;
        best = reduced;
      }
      return bland;
    };
    bool stop = false;
    for (int j = 0; j < m && !stop; ++j) stop = consider(j, lp.den + scaled[j]);
    for (int j = 0; j < m && !stop; ++j) stop = consider(m + j, lp.den - scaled[j]);
    for (std::size_t r = 0; r < lp.pool.size() && !stop; ++r) {
      if (fast) {
        const Wide v = Dot128(small, lp.pool[r]);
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
        if (sgn(DotMpz(scaled, *column)) <= 0) {
          result.Reason = "the column oracle returned a column that does not improve";
          return result;
        }
        lp.poolNorm.push_back(Norm(*column));
        lp.pool.push_back(std::move(*column));
        entering = 2 * m + int(lp.pool.size()) - 1;
      }
    }
    if (entering < 0) {
      result.Outcome = ConeOutcome::NotReached;
      return result;
    }

    // D = M a_entering = den B^-1 a_entering.
    if (entering < 2 * m) {
      const int j = entering % m;
      for (int i = 0; i < m; ++i) d[i] = entering < m ? mpz_class(-lp.At(i, j)) : lp.At(i, j);
    } else {
      const IntColumn& a = lp.pool[entering - 2 * m];
      for (int k = 0; k < m; ++k)
        if (a[k] != 0) wide[k] = WideToMpz(a[k]);
      for (int i = 0; i < m; ++i) {
        mpz_class sum = 0;
        for (int k = 0; k < m; ++k)
          if (a[k] != 0 && sgn(lp.At(i, k)) != 0) sum += lp.At(i, k) * wide[k];
        d[i] = std::move(sum);
      }
    }
    // Ratio test on beta_i / d_i = betaN_i / D_i over D_i > 0, Bland's tie-break.
    int leaving = -1;
    for (int i = 0; i < m; ++i) {
      if (sgn(d[i]) <= 0) continue;
      if (leaving < 0) {
        leaving = i;
        continue;
      }
      const int c = cmp(lp.beta[i] * d[leaving], lp.beta[leaving] * d[i]);
      if (c < 0 || (c == 0 && lp.basis[i] < lp.basis[leaving])) leaving = i;
    }
    if (leaving < 0) {
      result.Reason = "the exact LP is unbounded, which a norm cannot be";
      return result;
    }
    if (sgn(lp.beta[leaving]) == 0) {
      if (++degenerate > 2 * m) bland = true;
    } else {
      degenerate = 0;
    }
    // Edmonds: row l stays, row i becomes (D_l row_i - D_i row_l) / den; den becomes |D_l|.
    const mpz_class pivot = d[leaving];
    const bool sameScale = pivot == lp.den;
    mpz_ptr t = scratch.get_mpz_t();
    mpz_srcptr p = pivot.get_mpz_t(), q = lp.den.get_mpz_t();
    auto update = [&](mpz_class& e, const mpz_class& di, const mpz_class& el) {
      if (sgn(di) == 0 || sgn(el) == 0) {
        if (sameScale || sgn(e) == 0) return;
        mpz_mul(t, e.get_mpz_t(), p);
      } else {
        mpz_mul(t, e.get_mpz_t(), p);
        mpz_submul(t, di.get_mpz_t(), el.get_mpz_t());
      }
      mpz_divexact(e.get_mpz_t(), t, q);
    };
    for (int i = 0; i < m; ++i) {
      if (i == leaving) continue;
      for (int k = 0; k < m; ++k) update(lp.At(i, k), d[i], lp.At(leaving, k));
      update(lp.beta[i], d[i], lp.beta[leaving]);
    }
    lp.den = pivot;  // > 0: the leaving row had D_l > 0
    lp.basis[leaving] = entering;
    ++result.Pivots;
  }
}

}  // namespace nucleolus
