#include "certify/exact_lifting.hpp"

#include <algorithm>
#include <cmath>

#include "certify/cancellation.hpp"
#include "parallel/team.hpp"

namespace nucleolus {

// A product S y of at least this many entries per thread runs on several.
constexpr std::uint64_t kLiftingProductPerThread = std::uint64_t{1} << 19;
// Rows reduced together by each of U's rows.
constexpr std::size_t kTile = 4;
namespace {

// Residues stay below 2^31, so a product plus another residue stays below 2^63 and fits an
// unsigned 64-bit word without reducing first.
constexpr std::uint32_t kPrime = 2147483647u;  // 2^31 - 1
constexpr std::uint32_t kCheckPrime = 2147483629u;

// x mod p for x < 2^63, by folding: 2^31 = 1 mod p. Branch-free, so loops of it vectorise.
inline std::uint32_t Fold(std::uint64_t x) {
  x = (x & kPrime) + (x >> 31);  // < 2^32 + 2^31
  x = (x & kPrime) + (x >> 31);  // <= p + 2
  return static_cast<std::uint32_t>(x >= kPrime ? x - kPrime : x);
}

std::uint32_t MulMod(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(a) * b % kPrime);
}

std::uint32_t PowMod(std::uint32_t a, std::uint32_t e) {
  std::uint32_t result = 1;
  while (e) {
    if (e & 1) result = MulMod(result, a);
    a = MulMod(a, a);
    e >>= 1;
  }
  return result;
}

// Fermat's little theorem: a^(p-2) is the inverse of a modulo a prime p. Needs a nonzero residue;
// 0 would come back as 0.
std::uint32_t InverseMod(std::uint32_t a) { return PowMod(a, kPrime - 2); }

std::uint32_t Reduce(Wide v) {
  Wide r = v % static_cast<Wide>(kPrime);
  // The C++ remainder takes the sign of the dividend, so -3 leaves -3 and becomes p - 3 here.
  if (r < 0) r += kPrime;
  return static_cast<std::uint32_t>(r);
}

long double Log2(const mpz_class& v) {
  if (sgn(v) == 0) return 0;
  long exponent = 0;
  // Splitting off the exponent keeps integers beyond the range of a double from overflowing.
  const double mantissa = mpz_get_d_2exp(&exponent, v.get_mpz_t());
  return std::log2(std::fabs(mantissa)) + exponent;
}

long double Log2(Wide v) {
  if (v < 0) v = -v;
  return std::log2(static_cast<long double>(v));
}

// Wang's rational reconstruction: num / den = x mod m with |num| <= numBound and
// 0 < den <= denBound, unique when 2 numBound denBound < m. False when none exists.
bool Reconstruct(const mpz_class& x, const mpz_class& m, const mpz_class& numBound, const mpz_class& denBound,
                 mpz_class& num, mpz_class& den) {
  // Euclid's algorithm on m and x, keeping r1 = t1 x mod m throughout, so the first r1 within
  // numBound gives the fraction r1 / t1. With m = 101, x = 51 and both bounds 7, the remainders
  // run 51, 50, 1 and t1 runs 1, -1, 2, giving 1/2.
  mpz_class r0 = m, r1 = x, t0 = 0, t1 = 1, q, tmp;
  while (r1 > numBound) {
    mpz_fdiv_q(q.get_mpz_t(), r0.get_mpz_t(), r1.get_mpz_t());
    tmp = r0 - q * r1;
    r0 = std::move(r1);
    r1 = std::move(tmp);
    tmp = t0 - q * t1;
    t0 = std::move(t1);
    t1 = std::move(tmp);
  }
  if (sgn(t1) == 0 || abs(t1) > denBound) return false;
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), r1.get_mpz_t(), t1.get_mpz_t());
  if (g != 1) return false;
  num = sgn(t1) < 0 ? mpz_class(-r1) : r1;
  den = abs(t1);
  return true;
}

}  // namespace

LiftingSolver::LiftingSolver(int columns) : n_(columns) {}

void LiftingSolver::ReduceBy(std::vector<std::uint32_t>& r, std::vector<std::uint32_t>& multipliers,
                             std::size_t from, std::size_t to) const {
  multipliers.resize(to, 0);
  for (std::size_t k = from; k < to; ++k) {
    const std::uint32_t c = r[pivot_[k]];
    if (c == 0) continue;
    const std::uint32_t f = MulMod(c, pivotInverse_[k]);
    multipliers[k] = f;
    const std::uint64_t negF = kPrime - f;
    const std::vector<std::uint32_t>& uk = u_[k];
    for (int j = 0; j < n_; ++j)
      r[j] = Fold(r[j] + negF * uk[j]);
  }
}

void LiftingSolver::ReduceTile(std::vector<std::vector<std::uint32_t>>& r,
                               std::vector<std::vector<std::uint32_t>>& multipliers, std::size_t from,
                               std::size_t to, std::size_t known) const {
  constexpr int kStripe = 1024;  // entries of U's row kept in L1 over the tile
  std::uint64_t negF[kTile];
  for (std::size_t t = from; t < to; ++t) multipliers[t].assign(known, 0);
  for (std::size_t k = 0; k < known; ++k) {
    bool any = false;
    for (std::size_t t = from; t < to; ++t) {
      const std::uint32_t c = r[t][pivot_[k]];
      const std::uint32_t f = c == 0 ? 0 : MulMod(c, pivotInverse_[k]);
      multipliers[t][k] = f;
      negF[t - from] = kPrime - f;  // p when f = 0: adds 0 mod p
      any |= f != 0;
    }
    if (!any) continue;
    const std::uint32_t* uk = u_[k].data();
    for (int j0 = 0; j0 < n_; j0 += kStripe) {
      const int j1 = std::min(n_, j0 + kStripe);
      for (std::size_t t = from; t < to; ++t) {
        const std::uint64_t g = negF[t - from];
        std::uint32_t* rt = r[t].data();
        for (int j = j0; j < j1; ++j) rt[j] = Fold(rt[j] + g * uk[j]);
      }
    }
  }
}

bool LiftingSolver::Keep(const std::vector<Wide>& row, std::vector<std::uint32_t> r,
                         std::vector<std::uint32_t> multipliers) {
  int pivot = -1;
  for (int j = 0; j < n_ && pivot < 0; ++j)
    if (r[j] != 0) pivot = j;
  if (pivot < 0) return false;
  Wide largest = 0;
  long double norm2 = 0;
  for (Wide e : row) {
    const Wide a = e < 0 ? -e : e;
    largest = std::max(largest, a);
    norm2 += static_cast<long double>(a) * static_cast<long double>(a);
  }
  // |S y| <= n * largest * p must stay below 2^126, or below 2^62 for the narrow copy.
  const long double log2Sum = Log2(largest) + std::log2(static_cast<long double>(n_)) + 31;
  if (log2Sum > 125) smallEntries_ = false;
  if (narrowEntries_ && log2Sum < 62) {
    narrow_.emplace_back(row.begin(), row.end());
  } else if (narrowEntries_) {
    narrowEntries_ = false;
    narrow_ = {};
  }
  log2Rows_ += 0.5L * std::log2(norm2);
  kept_.push_back(row);
  u_.push_back(std::move(r));
  l_.push_back(std::move(multipliers));
  pivot_.push_back(pivot);
  pivotInverse_.push_back(InverseMod(u_.back()[pivot]));
  return true;
}

bool LiftingSolver::Offer(const std::vector<Wide>& row) {
  if (Rank() == n_) return false;
  PollCancelled();
  std::vector<std::uint32_t> r(n_);
  for (int j = 0; j < n_; ++j) r[j] = Reduce(row[j]);
  std::vector<std::uint32_t> multipliers;
  ReduceBy(r, multipliers, 0, kept_.size());
  return Keep(row, std::move(r), std::move(multipliers));
}

void LiftingSolver::OfferAll(const std::vector<std::vector<Wide>>& rows, std::vector<char>& kept) {
  constexpr std::size_t kBlock = 64;
  kept.assign(rows.size(), 0);
  std::vector<std::vector<std::uint32_t>> reduced, multipliers;
  for (std::size_t start = 0; start < rows.size() && Rank() < n_; start += kBlock) {
    PollCancelled();
    const std::size_t size = std::min(kBlock, rows.size() - start);
    const std::size_t known = kept_.size();
    reduced.assign(size, std::vector<std::uint32_t>(n_));
    multipliers.assign(size, {});
    const std::uint64_t work = static_cast<std::uint64_t>(size) * known * static_cast<std::uint64_t>(n_);
    // By tiles of rows, each of U's rows read once per tile (U outgrows the caches).
    const std::size_t tiles = (size + kTile - 1) / kTile;
#pragma omp parallel for schedule(static, 1) num_threads(parallel::TeamFor(work, kLiftingProductPerThread))
    for (std::size_t t = 0; t < tiles; ++t) {
      const std::size_t from = t * kTile, to = std::min(size, from + kTile);
      for (std::size_t k = from; k < to; ++k)
        for (int j = 0; j < n_; ++j) reduced[k][j] = Reduce(rows[start + k][j]);
      ReduceTile(reduced, multipliers, from, to, known);
    }
    // Then in order against the rows this block has kept, as one Offer after another.
    for (std::size_t k = 0; k < size && Rank() < n_; ++k) {
      ReduceBy(reduced[k], multipliers[k], known, kept_.size());
      kept[start + k] = Keep(rows[start + k], std::move(reduced[k]), std::move(multipliers[k]));
    }
  }
}

std::vector<std::uint32_t> LiftingSolver::PermutedU() const {
  const int n = n_;
  std::vector<std::uint32_t> up(static_cast<std::size_t>(n) * n);
  const int team = parallel::TeamFor(static_cast<std::uint64_t>(n) * n, kLiftingProductPerThread);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) up[static_cast<std::size_t>(k) * n + j] = u_[k][pivot_[j]];
  return up;
}

// The triangular passes read L and U (in pivot order) along their rows, without branches:
// a zero entry adds p * f = 0 mod p, and the loops vectorise.
std::vector<std::uint32_t> LiftingSolver::SolveModP(const std::vector<std::uint32_t>& b, bool transposed,
                                                    const std::vector<std::uint32_t>& up) const {
  const int n = n_;
  std::vector<std::uint32_t> x(n, 0), z(n, 0);
  if (!transposed) {
    // L z = b, then U x = z from the last pivot back (xp: x in pivot order).
    for (int k = 0; k < n; ++k) {
      const std::uint32_t* lk = l_[k].data();
      std::uint64_t s = 0;
      for (int j = 0; j < k; ++j) {
        const std::uint64_t product = static_cast<std::uint64_t>(kPrime - lk[j]) * z[j];
        s += (product & kPrime) + (product >> 31);
      }
      z[k] = Fold(Fold(s) + static_cast<std::uint64_t>(b[k]));
    }
    std::vector<std::uint32_t> xp(n, 0);
    for (int k = n - 1; k >= 0; --k) {
      const std::uint32_t* uk = up.data() + static_cast<std::size_t>(k) * n;
      std::uint64_t s = 0;
      for (int j = k + 1; j < n; ++j) {
        const std::uint64_t product = static_cast<std::uint64_t>(kPrime - uk[j]) * xp[j];
        s += (product & kPrime) + (product >> 31);
      }
      xp[k] = MulMod(Fold(Fold(s) + static_cast<std::uint64_t>(z[k])), pivotInverse_[k]);
      x[pivot_[k]] = xp[k];
    }
    return x;
  }
  // S^T = U^T L^T: U^T w = b in pivot order, then L^T x = w from the last row back. Each
  // solved entry is taken out of the later right-hand sides.
  std::vector<std::uint32_t> s(n);
  for (int k = 0; k < n; ++k) s[k] = b[pivot_[k]];
  for (int k = 0; k < n; ++k) {
    z[k] = MulMod(s[k], pivotInverse_[k]);
    if (z[k] == 0) continue;
    const std::uint64_t f = z[k];
    const std::uint32_t* uk = up.data() + static_cast<std::size_t>(k) * n;
    for (int j = k + 1; j < n; ++j) s[j] = Fold(s[j] + (kPrime - uk[j]) * f);
  }
  s = z;
  for (int k = n - 1; k >= 0; --k) {
    x[k] = s[k];
    if (x[k] == 0) continue;
    const std::uint64_t f = x[k];
    const std::uint32_t* lk = l_[k].data();
    for (int j = 0; j < k; ++j) s[j] = Fold(s[j] + (kPrime - lk[j]) * f);
  }
  return x;
}

std::vector<std::uint32_t> LiftingSolver::InverseModP(bool transposed, const std::vector<std::uint32_t>& up) const {
  const int n = n_;
  std::vector<std::uint32_t> inverse(static_cast<std::size_t>(n) * n);
  const int team = parallel::TeamFor(static_cast<std::uint64_t>(n) * n, kLiftingProductPerThread);
#pragma omp parallel for schedule(dynamic, 8) num_threads(team) if (team > 1)
  for (int i = 0; i < n; ++i) {
    std::vector<std::uint32_t> unit(n, 0);
    unit[i] = 1;
    const std::vector<std::uint32_t> column = SolveModP(unit, transposed, up);
    for (int j = 0; j < n; ++j) inverse[static_cast<std::size_t>(j) * n + i] = column[j];
  }
  return inverse;
}

namespace {

// inverse * r mod p, on every core. A product of two residues is below 2^62; folded
// (2^31 = 1 mod p) it is below 2^32, so n of them add up within 64 bits.
std::vector<std::uint32_t> ProductModP(const std::vector<std::uint32_t>& inverse, const std::vector<std::uint32_t>& r,
                                       int team) {
  const int n = static_cast<int>(r.size());
  std::vector<std::uint32_t> y(n);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int j = 0; j < n; ++j) {
    const std::uint32_t* row = inverse.data() + static_cast<std::size_t>(j) * n;
    std::uint64_t s = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t product = static_cast<std::uint64_t>(row[i]) * r[i];
      s += (product & kPrime) + (product >> 31);
    }
    y[j] = static_cast<std::uint32_t>(s % kPrime);
  }
  return y;
}

}  // namespace

void LiftingSolver::Multiply(const std::vector<std::uint32_t>& y, bool transposed,
                             std::vector<mpz_class>& out) const {
  const int n = n_;
  out.assign(n, mpz_class(0));
  if (narrowEntries_) {
    // The same products from 32-bit entries into 64-bit sums: a quarter of the memory
    // read per digit, and no 128-bit multiplications.
    // Each thread a range of S's rows, read along them: S y by rows, S^T y as a sum of
    // the threads' own partial sums over their rows.
    const int team = parallel::TeamFor(static_cast<std::uint64_t>(n) * n, kLiftingProductPerThread);
    const int chunks = team > 1 ? 4 * team : 1;
    std::vector<std::vector<std::int64_t>> partial(transposed ? chunks : 1, std::vector<std::int64_t>(n, 0));
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
    for (int c = 0; c < chunks; ++c) {
      const int from = static_cast<int>(static_cast<long long>(n) * c / chunks);
      const int to = static_cast<int>(static_cast<long long>(n) * (c + 1) / chunks);
      for (int k = from; k < to; ++k) {
        const std::int32_t* row = narrow_[k].data();
        if (transposed) {
          const std::int64_t yk = y[k];
          if (yk == 0) continue;
          std::int64_t* sum = partial[c].data();
          for (int j = 0; j < n; ++j) sum[j] += row[j] * yk;
        } else {
          std::int64_t s = 0;
          for (int j = 0; j < n; ++j) s += row[j] * static_cast<std::int64_t>(y[j]);
          partial[0][k] = s;
        }
      }
    }
    for (int i = 0; i < n; ++i) {
      std::int64_t s = 0;
      for (const std::vector<std::int64_t>& p : partial) s += p[i];
      out[i] = static_cast<long>(s);
    }
    return;
  }
  if (smallEntries_) {
    // Each thread its own range of the output: rows of S, or columns read along the rows.
    std::vector<Wide> sum(n, 0);
    const int team = parallel::TeamFor(static_cast<std::uint64_t>(n) * n, kLiftingProductPerThread);
    const int chunks = team > 1 ? 4 * team : 1;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
    for (int c = 0; c < chunks; ++c) {
      const int from = static_cast<int>(static_cast<long long>(n) * c / chunks);
      const int to = static_cast<int>(static_cast<long long>(n) * (c + 1) / chunks);
      if (transposed) {
        for (int k = 0; k < n; ++k) {
          const Wide yk = y[k];
          if (yk == 0) continue;
          const std::vector<Wide>& row = kept_[k];
          for (int j = from; j < to; ++j)
            if (row[j] != 0) sum[j] += row[j] * yk;
        }
      } else {
        for (int k = from; k < to; ++k) {
          const std::vector<Wide>& row = kept_[k];
          Wide s = 0;
          for (int j = 0; j < n; ++j)
            if (row[j] != 0) s += row[j] * static_cast<Wide>(y[j]);
          sum[k] = s;
        }
      }
    }
    for (int i = 0; i < n; ++i) out[i] = WideToMpz(sum[i]);
    return;
  }
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      if (kept_[k][j] == 0) continue;
      const mpz_class a = WideToMpz(kept_[k][j]);
      if (transposed) {
        out[j] += a * y[k];
      } else {
        out[k] += a * y[j];
      }
    }
}

bool LiftingSolver::Checks(const ExactSolution& x, const std::vector<mpz_class>& b, bool transposed) const {
  const int n = n_;
  // First modulo a second prime, which rejects a wrong candidate in O(n^2) word steps.
  std::vector<std::uint64_t> xm(n);
  // mpz_fdiv_ui returns a nonnegative remainder for negative numerators too, matching the
  // adjustment made to em below.
  for (int j = 0; j < n; ++j) xm[j] = mpz_fdiv_ui(x.Numerators[j].get_mpz_t(), kCheckPrime);
  const std::uint64_t dm = mpz_fdiv_ui(x.Denominator.get_mpz_t(), kCheckPrime);
  std::vector<std::uint64_t> sum(n, 0);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      const Wide e = kept_[k][j];
      if (e == 0) continue;
      Wide em = e % static_cast<Wide>(kCheckPrime);
      if (em < 0) em += kCheckPrime;
      const std::uint64_t a = static_cast<std::uint64_t>(em);
      if (transposed) {
        sum[j] = (sum[j] + a * xm[k]) % kCheckPrime;
      } else {
        sum[k] = (sum[k] + a * xm[j]) % kCheckPrime;
      }
    }
  // Compares S times the numerators with the denominator times b, so no division is needed.
  // Equality here is necessary but not sufficient, hence the exact pass.
  for (int i = 0; i < n; ++i)
    if (sum[i] != dm * mpz_fdiv_ui(b[i].get_mpz_t(), kCheckPrime) % kCheckPrime) return false;
  // Then exactly.
  std::vector<mpz_class> exact(n, mpz_class(0));
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      const Wide e = kept_[k][j];
      if (e == 0) continue;
      const mpz_class a = WideToMpz(e);
      if (transposed) {
        exact[j] += a * x.Numerators[k];
      } else {
        exact[k] += a * x.Numerators[j];
      }
    }
  for (int i = 0; i < n; ++i)
    if (exact[i] != x.Denominator * b[i]) return false;
  return true;
}

std::optional<ExactSolution> LiftingSolver::Solve(const std::vector<mpz_class>& b, bool transposed) const {
  const int n = n_;
  if (Rank() != n) return std::nullopt;
  // Hadamard: |det S| <= prod of the row norms, and prod of the column norms; a numerator
  // (Cramer) replaces one column of S, or of S^T, by b.
  std::vector<long double> column2(n, 0);
  for (const auto& row : kept_)
    for (int j = 0; j < n; ++j) column2[j] += static_cast<long double>(row[j]) * static_cast<long double>(row[j]);
  long double log2Columns = 0;
  for (long double c : column2) log2Columns += 0.5L * std::log2(std::max(c, 1.0L));
  mpz_class b2 = 0;
  for (const mpz_class& e : b) b2 += e * e;
  const long double log2B = 0.5L * Log2(b2) + 1;
  const long double log2Den = std::min(log2Rows_, log2Columns);
  const long double log2Num = (transposed ? log2Rows_ : log2Columns) + log2B;
  const long double log2P = std::log2(static_cast<long double>(kPrime));
  const long steps = static_cast<long>(std::ceil((log2Num + log2Den + 2) / log2P)) + 1;

  // Each digit solves mod p by two triangular passes on one core (n^2 steps), or by a
  // product with S^-1 mod p on every core once the n solves that make it (n^3 steps over
  // the team) are repaid by the digits.
  const int team = parallel::TeamFor(static_cast<std::uint64_t>(n) * n, kLiftingProductPerThread);
  const std::vector<std::uint32_t> up = PermutedU();
  const std::vector<std::uint32_t> inverse =
      steps * std::max(team - 1, 1) > 2L * n ? InverseModP(transposed, up) : std::vector<std::uint32_t>{};

  std::vector<mpz_class> r = b, sy;
  std::vector<mpz_class> X(n, mpz_class(0));
  mpz_class M = 1;
  std::vector<std::uint32_t> residue(n);
  long nextTry = 1;
  for (long step = 1; step <= steps; ++step) {
    PollCancelled();
    for (int i = 0; i < n; ++i) residue[i] = static_cast<std::uint32_t>(mpz_fdiv_ui(r[i].get_mpz_t(), kPrime));
    const std::vector<std::uint32_t> y =
        inverse.empty() ? SolveModP(residue, transposed, up) : ProductModP(inverse, residue, team);
    for (int i = 0; i < n; ++i)
      if (y[i]) mpz_addmul_ui(X[i].get_mpz_t(), M.get_mpz_t(), y[i]);
    M *= kPrime;
    Multiply(y, transposed, sy);
    for (int i = 0; i < n; ++i) {
      r[i] -= sy[i];
      mpz_divexact_ui(r[i].get_mpz_t(), r[i].get_mpz_t(), kPrime);
    }
    if (step != nextTry && step != steps) continue;
    nextTry *= 2;
    // Denominators divide det S, so past its bound the rest of M is the numerators'.
    // x_i = t_i / d_i with d_i the denominator carried so far; a small d X_i mod M needs
    // no reconstruction of its own.
    mpz_class denBound;
    mpz_fdiv_q_2exp(denBound.get_mpz_t(), M.get_mpz_t(), 1);
    mpz_sqrt(denBound.get_mpz_t(), denBound.get_mpz_t());
    if (log2Den + 1 < Log2(denBound)) {
      denBound = 1;
      denBound <<= static_cast<unsigned long>(std::ceil(log2Den)) + 1;
    }
    const mpz_class numBound = (M - 1) / (2 * denBound);
    mpz_class d = 1, t, num, den;
    std::vector<mpz_class> tops(n), dens(n);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
      t = d * X[i];
      mpz_fdiv_r(t.get_mpz_t(), t.get_mpz_t(), M.get_mpz_t());
      if (t > numBound) t -= M;
      if (abs(t) <= numBound) {
        tops[i] = t;
      } else {
        if (t < 0) t += M;
        ok = Reconstruct(t, M, numBound, denBound, num, den) && d * den <= denBound;
        if (!ok) break;
        d *= den;
        tops[i] = num;
      }
      dens[i] = d;
    }
    if (!ok) continue;
    ExactSolution x;
    x.Denominator = d;
    x.Numerators.resize(n);
    for (int i = 0; i < n; ++i) x.Numerators[i] = tops[i] * (d / dens[i]);
    if (Checks(x, b, transposed)) return x;
  }
  return std::nullopt;
}

std::vector<std::size_t> OfferRows(LiftingSolver& solver, std::size_t count,
                                   const std::function<void(std::size_t, std::vector<Wide>&)>& row) {
  constexpr std::size_t kBlock = 256;
  const int n = solver.Columns();
  std::vector<std::size_t> kept;
  std::vector<std::vector<Wide>> block;
  std::vector<char> keeps;
  for (std::size_t start = 0; start < count && solver.Rank() < n; start += kBlock) {
    const std::size_t size = std::min(kBlock, count - start);
    block.assign(size, std::vector<Wide>(n));
    for (std::size_t k = 0; k < size; ++k) row(start + k, block[k]);
    solver.OfferAll(block, keeps);
    for (std::size_t k = 0; k < size; ++k)
      if (keeps[k]) kept.push_back(start + k);
  }
  return kept;
}

std::optional<std::vector<mpq_class>> SolveDeterminedSystem(
    int n, std::size_t count, const std::function<void(std::size_t, std::vector<Wide>&)>& row,
    const std::vector<mpq_class>& rhs) {
  // Past this the factors (about 24 n^2 bytes) give way to the caller's elimination.
  constexpr int kMaxUnknowns = 4096;
  if (n > kMaxUnknowns) return std::nullopt;
  mpz_class common = 1;
  for (const mpq_class& r : rhs) mpz_lcm(common.get_mpz_t(), common.get_mpz_t(), r.get_den_mpz_t());
  LiftingSolver solver(n);
  std::vector<mpz_class> b;
  for (std::size_t i : OfferRows(solver, count, row)) b.push_back(rhs[i].get_num() * (common / rhs[i].get_den()));
  if (solver.Rank() < n) return std::nullopt;
  const std::optional<ExactSolution> y = solver.Solve(b, false);
  if (!y) return std::nullopt;
  // x = y / common; every row, kept or not, must hold.
  const mpz_class den = y->Denominator * common;
  mpz_class sum;
  std::vector<Wide> a(n);
  for (std::size_t i = 0; i < count; ++i) {
    PollCancelled();
    row(i, a);
    sum = 0;
    for (int j = 0; j < n; ++j) {
      if (a[j] == 1) {
        sum += y->Numerators[j];
      } else if (a[j] == -1) {
        sum -= y->Numerators[j];
      } else if (a[j] != 0) {
        sum += WideToMpz(a[j]) * y->Numerators[j];
      }
    }
    if (sum * rhs[i].get_den() != den * rhs[i].get_num()) return std::nullopt;
  }
  std::vector<mpq_class> x(n);
  for (int j = 0; j < n; ++j) {
    x[j] = mpq_class(y->Numerators[j], den);
    x[j].canonicalize();
  }
  return x;
}

}  // namespace nucleolus
