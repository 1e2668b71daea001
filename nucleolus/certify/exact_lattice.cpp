#include "certify/exact_lattice.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace nucleolus {
namespace {

constexpr Wide kReduceFrom = Wide{1} << 32;  // reduce once entries pass this
constexpr std::size_t kExactReductionUpTo = 8;  // vectors reduced in exact integers
constexpr int kExactSweeps = 200;

Wide Abs(Wide v) { return v < 0 ? -v : v; }

Wide Dot(const std::vector<Wide>& z, const Coalition& s) {
  Wide sum = 0;
  for (std::size_t w = 0; w < s.Words.size(); ++w)
    for (std::uint64_t bits = s.Words[w]; bits; bits &= bits - 1)
      sum += z[w * 64 + std::countr_zero(bits)];
  return sum;
}

// z -= q y, false when an entry would pass the limit.
bool Subtract(std::vector<Wide>& z, const std::vector<Wide>& y, Wide q, Wide limit) {
  Wide largest = 0;
  for (Wide e : y) largest = std::max(largest, Abs(e));
  // q y must fit before it is formed: |q| |y| < 2^126 leaves room for z's own entry.
  if (static_cast<long double>(Abs(q)) * static_cast<long double>(largest) >= 0x1p125L) return false;
  for (std::size_t i = 0; i < z.size(); ++i) {
    const Wide v = z[i] - q * y[i];
    if (v >= limit || v <= -limit) return false;
  }
  for (std::size_t i = 0; i < z.size(); ++i) z[i] -= q * y[i];
  return true;
}

Wide Largest(const std::vector<std::vector<Wide>>& basis) {
  Wide largest = 0;
  for (const auto& z : basis)
    for (Wide e : z) largest = std::max(largest, Abs(e));
  return largest;
}

// LLL reduction (delta = 0.99). Gram-Schmidt in long double only guides the steps; the
// row operations on the integer basis are exact and unimodular, so whatever precision
// does, the result is a basis of the same lattice.
void Reduce(std::vector<std::vector<Wide>>& basis, Wide limit) {
  const std::size_t k = basis.size();
  if (k < 2) return;
  const std::size_t n = basis[0].size();
  std::vector<std::vector<long double>> star(k, std::vector<long double>(n));
  std::vector<std::vector<long double>> mu(k, std::vector<long double>(k, 0));
  std::vector<long double> B(k, 0);
  auto orthogonalise = [&](std::size_t i) {
    for (std::size_t t = 0; t < n; ++t) star[i][t] = static_cast<long double>(basis[i][t]);
    for (std::size_t j = 0; j < i; ++j) {
      long double dot = 0;
      for (std::size_t t = 0; t < n; ++t) dot += static_cast<long double>(basis[i][t]) * star[j][t];
      mu[i][j] = B[j] > 0 ? dot / B[j] : 0;
      for (std::size_t t = 0; t < n; ++t) star[i][t] -= mu[i][j] * star[j][t];
    }
    B[i] = 0;
    for (std::size_t t = 0; t < n; ++t) B[i] += star[i][t] * star[i][t];
  };
  orthogonalise(0);
  std::size_t i = 1;
  long long steps = 0;
  const long long maxSteps = 8LL * static_cast<long long>(k * k) + 100;
  while (i < k && steps++ < maxSteps) {
    orthogonalise(i);
    for (std::size_t j = i; j-- > 0;) {
      const long double q = std::nearbyint(mu[i][j]);
      if (q == 0 || std::fabs(q) > 1e18L) continue;
      if (!Subtract(basis[i], basis[j], static_cast<Wide>(q), limit)) continue;
      for (std::size_t l = 0; l < j; ++l) mu[i][l] -= q * mu[j][l];
      mu[i][j] -= q;
    }
    orthogonalise(i);
    if (B[i] < (0.99L - mu[i][i - 1] * mu[i][i - 1]) * B[i - 1]) {
      std::swap(basis[i], basis[i - 1]);
      i = i > 1 ? i - 1 : 1;
      orthogonalise(i - 1);
    } else {
      ++i;
    }
  }
}

// Few vectors: pairwise reduction in exact integers, z^i -= round(<z^i,z^j>/<z^j,z^j>) z^j
// while any norm falls (for two vectors this is Lagrange's reduction, which is optimal).
// Floating point loses the small lattice vectors once the entries pass 2^64.
void ReduceExactly(std::vector<std::vector<Wide>>& basis, Wide limit) {
  const std::size_t k = basis.size();
  auto dot = [&](std::size_t a, std::size_t b) {
    mpz_class sum = 0;
    for (std::size_t t = 0; t < basis[a].size(); ++t)
      if (basis[a][t] != 0 && basis[b][t] != 0) sum += WideToMpz(basis[a][t]) * WideToMpz(basis[b][t]);
    return sum;
  };
  for (int sweep = 0; sweep < kExactSweeps; ++sweep) {
    bool changed = false;
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = 0; j < k; ++j) {
        if (i == j) continue;
        const mpz_class norm = dot(j, j);
        if (sgn(norm) == 0) continue;
        mpz_class mu = 2 * dot(i, j) + norm;
        mpz_fdiv_q(mu.get_mpz_t(), mu.get_mpz_t(), mpz_class(2 * norm).get_mpz_t());
        if (sgn(mu) == 0 || mpz_sizeinbase(mu.get_mpz_t(), 2) > 120) continue;
        if (Subtract(basis[i], basis[j], MpzToWide(mu), limit)) changed = true;
      }
    }
    if (!changed) break;
  }
}

}  // namespace

OrthogonalLattice::OrthogonalLattice(int players) : Players(players) {
  // e_i - e_0: the integer vectors orthogonal to 1_N.
  for (int i = 1; i < players; ++i) {
    std::vector<Wide> z(players, 0);
    z[i] = 1;
    z[0] = -1;
    Basis.push_back(std::move(z));
  }
}

LatticeAdd OrthogonalLattice::Add(const Coalition& s) {
  const std::size_t k = Basis.size();
  std::vector<Wide> a(k);
  bool any = false;
  for (std::size_t j = 0; j < k; ++j) {
    a[j] = Dot(Basis[j], s);
    any = any || a[j] != 0;
  }
  if (!any) return LatticeAdd::Dependent;
  const Wide limit = EntryLimit();
  for (;;) {
    std::size_t pivot = k;
    int nonzero = 0;
    for (std::size_t j = 0; j < k; ++j) {
      if (a[j] == 0) continue;
      ++nonzero;
      if (pivot == k || Abs(a[j]) < Abs(a[pivot])) pivot = j;
    }
    if (nonzero == 1) {
      Basis.erase(Basis.begin() + static_cast<std::ptrdiff_t>(pivot));
      break;
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (j == pivot || a[j] == 0) continue;
      const Wide q = a[j] / a[pivot];
      if (q == 0) continue;
      if (!Subtract(Basis[j], Basis[pivot], q, limit)) return LatticeAdd::Overflow;
      a[j] -= q * a[pivot];
    }
  }
  if (Largest(Basis) >= kReduceFrom) {
    if (Basis.size() <= kExactReductionUpTo) {
      ReduceExactly(Basis, limit);
    } else {
      Reduce(Basis, limit);
    }
  }
  return LatticeAdd::Independent;
}

bool OrthogonalLattice::Assign(const std::vector<std::vector<mpz_class>>& basis) {
  const mpz_class limit = WideToMpz(EntryLimit());
  std::vector<std::vector<Wide>> wide;
  for (const std::vector<mpz_class>& z : basis) {
    std::vector<Wide> w;
    for (const mpz_class& e : z) {
      if (abs(e) >= limit) return false;
      w.push_back(MpzToWide(e));
    }
    wide.push_back(std::move(w));
  }
  Basis = std::move(wide);
  return true;
}

ExactComplement::ExactComplement(const OrthogonalLattice& lattice) {
  for (const std::vector<Wide>& z : lattice.Basis) {
    std::vector<mpz_class> e;
    for (Wide v : z) e.push_back(WideToMpz(v));
    Basis.push_back(std::move(e));
  }
}

bool ExactComplement::Add(const Coalition& s) {
  std::vector<mpz_class> a(Basis.size(), mpz_class(0));
  std::size_t pivot = Basis.size();
  for (std::size_t j = 0; j < Basis.size(); ++j) {
    for (std::size_t w = 0; w < s.Words.size(); ++w)
      for (std::uint64_t bits = s.Words[w]; bits; bits &= bits - 1) a[j] += Basis[j][w * 64 + std::countr_zero(bits)];
    // The smallest nonzero value as the pivot keeps the products small.
    if (sgn(a[j]) != 0 && (pivot == Basis.size() || mpz_cmpabs(a[j].get_mpz_t(), a[pivot].get_mpz_t()) < 0)) pivot = j;
  }
  if (pivot == Basis.size()) return false;
  // z^j <- a_p z^j - a_j z^p vanishes on s; with z^p gone the rest spans the new complement.
  const std::vector<mpz_class>& p = Basis[pivot];
  for (std::size_t j = 0; j < Basis.size(); ++j) {
    if (j == pivot) continue;
    std::vector<mpz_class>& z = Basis[j];
    if (sgn(a[j]) != 0) {
      mpz_class g = gcd(a[j], a[pivot]);
      const mpz_class fz = a[pivot] / g, fp = a[j] / g;
      for (std::size_t i = 0; i < z.size(); ++i) z[i] = fz * z[i] - fp * p[i];
    }
    mpz_class content = 0;
    for (const mpz_class& e : z) mpz_gcd(content.get_mpz_t(), content.get_mpz_t(), e.get_mpz_t());
    if (content > 1)
      for (mpz_class& e : z) mpz_divexact(e.get_mpz_t(), e.get_mpz_t(), content.get_mpz_t());
  }
  Basis.erase(Basis.begin() + static_cast<std::ptrdiff_t>(pivot));
  return true;
}

bool RebuildLattice(OrthogonalLattice& lattice, const OrthogonalLattice& start, const std::vector<Coalition>& added) {
  ExactComplement exact(start);
  for (const Coalition& s : added) exact.Add(s);
  return lattice.Assign(exact.Basis);
}

}  // namespace nucleolus
