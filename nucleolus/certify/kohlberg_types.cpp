#include "certify/kohlberg_types.hpp"

#include <algorithm>

#include "certify/exact_lp.hpp"
#include "certify/kohlberg.hpp"
#include "oracles/count_search.hpp"

namespace nucleolus {
namespace {

// Count vectors listed at most, over all levels checked: past it the ties are too many to
// list and the answer is left uncertified.
constexpr std::int64_t kMaxListed = 200'000;
// The per-player check that takes over from too many ties, up to this many players (its
// cost grows with n times the quota, and its lattice with n).
constexpr int kPerPlayerCheckUpTo = 300;

mpq_class ExactValueOf(const PlayerTypes& types, const Counts& c) {
  if (types.Proper(c)) return types.Wins(c) ? 1 : 0;
  return std::all_of(c.begin(), c.end(), [](std::int32_t v) { return v == 0; }) ? 0 : 1;
}

// Reduced row echelon form over Q of rows [a | rhs].
struct RationalEchelon {
  int Columns = 0;
  std::vector<std::vector<mpq_class>> Rows;
  std::vector<int> Pivots;

  // 1 added, 0 dependent and consistent, -1 inconsistent.
  int Add(std::vector<mpq_class> row) {
    for (std::size_t j = 0; j < Rows.size(); ++j) {
      const int p = Pivots[j];
      if (sgn(row[p]) == 0) continue;
      const mpq_class f = row[p];
      for (int k = 0; k <= Columns; ++k)
        if (sgn(Rows[j][k]) != 0) row[k] -= f * Rows[j][k];
    }
    int p = -1;
    for (int k = 0; k < Columns && p < 0; ++k)
      if (sgn(row[k]) != 0) p = k;
    if (p < 0) return sgn(row[Columns]) == 0 ? 0 : -1;
    const mpq_class inv = 1 / row[p];
    for (int k = 0; k <= Columns; ++k) row[k] *= inv;
    for (auto& other : Rows) {
      if (sgn(other[p]) == 0) continue;
      const mpq_class f = other[p];
      for (int k = 0; k <= Columns; ++k)
        if (sgn(row[k]) != 0) other[k] -= f * row[k];
    }
    Rows.push_back(std::move(row));
    Pivots.push_back(p);
    return 1;
  }
};

// An integer basis of the vectors orthogonal to the count vectors added (and to m),
// kept a lattice basis by unimodular row operations (Euclid on the products with u).
struct OrthogonalBasis {
  int Types = 0;
  std::vector<std::vector<mpz_class>> Basis;

  explicit OrthogonalBasis(int types) : Types(types) {
    for (int t = 0; t < types; ++t) {
      Basis.emplace_back(types, mpz_class(0));
      Basis.back()[t] = 1;
    }
  }
  mpz_class Dot(const std::vector<mpz_class>& z, const Counts& c) const {
    mpz_class s = 0;
    for (int t = 0; t < Types; ++t)
      if (c[t] != 0) s += z[t] * c[t];
    return s;
  }
  bool Outside(const Counts& c) const {
    for (const auto& z : Basis)
      if (sgn(Dot(z, c)) != 0) return true;
    return false;
  }
  void Add(const Counts& c) {
    std::vector<mpz_class> dots(Basis.size());
    for (std::size_t j = 0; j < Basis.size(); ++j) dots[j] = Dot(Basis[j], c);
    while (true) {
      int pivot = -1, nonzero = 0;
      for (std::size_t j = 0; j < Basis.size(); ++j) {
        if (sgn(dots[j]) == 0) continue;
        ++nonzero;
        if (pivot < 0 || abs(dots[j]) < abs(dots[pivot])) pivot = static_cast<int>(j);
      }
      if (nonzero == 0) return;
      if (nonzero == 1) {
        Basis.erase(Basis.begin() + pivot);
        return;
      }
      for (std::size_t j = 0; j < Basis.size(); ++j) {
        if (static_cast<int>(j) == pivot || sgn(dots[j]) == 0) continue;
        mpz_class q;
        mpz_tdiv_q(q.get_mpz_t(), dots[j].get_mpz_t(), dots[pivot].get_mpz_t());
        for (int t = 0; t < Types; ++t)
          if (sgn(Basis[pivot][t]) != 0) Basis[j][t] -= q * Basis[pivot][t];
        dots[j] -= q * dots[pivot];
      }
    }
  }
};

bool FitsWide(const mpz_class& v) { return mpz_sizeinbase(v.get_mpz_t(), 2) <= 120; }

}  // namespace

std::vector<mpq_class> TypedExactPoint(const TypedStructure& typed, std::string& reason,
                                       std::vector<mpq_class>* levels) {
  const PlayerTypes& types = typed.Types;
  const int T = types.Count();
  RationalEchelon system;
  system.Columns = T;
  auto add = [&](std::vector<mpq_class> row) {
    if (system.Add(std::move(row)) < 0) {
      reason = "the fixed count vectors contradict one another";
      return false;
    }
    return true;
  };
  std::vector<mpq_class> grand(T + 1);
  for (int t = 0; t < T; ++t) grand[t] = types.Size[t];
  grand[T] = 1;
  if (!add(grand)) return {};
  for (int t : typed.TypesAtLowerBound) {
    std::vector<mpq_class> row(T + 1, mpq_class(0));
    row[t] = 1;
    row[T] = types.Weight[t] >= types.Quota ? 1 : 0;
    if (!add(row)) return {};
  }
  // t_k = v(c0) - c0.y for the first count vector c0 of LP k; the others then give
  // (c - c0).y = v(c) - v(c0).
  for (const auto& level : typed.CountsAtLevel) {
    if (level.empty()) continue;
    const Counts& c0 = level.front();
    const mpq_class v0 = ExactValueOf(types, c0);
    for (std::size_t j = 1; j < level.size(); ++j) {
      std::vector<mpq_class> row(T + 1);
      for (int t = 0; t < T; ++t) row[t] = level[j][t] - c0[t];
      row[T] = ExactValueOf(types, level[j]) - v0;
      if (!add(row)) return {};
    }
  }
  if (static_cast<int>(system.Rows.size()) < T) {
    reason = "the fixed count vectors do not determine a single point";
    return {};
  }
  std::vector<mpq_class> y(T);
  for (std::size_t j = 0; j < system.Rows.size(); ++j) y[system.Pivots[j]] = system.Rows[j][T];
  if (levels != nullptr) {
    levels->clear();
    for (const auto& level : typed.CountsAtLevel) {
      if (level.empty()) continue;
      mpq_class t = ExactValueOf(types, level.front());
      for (int k = 0; k < T; ++k) t -= level.front()[k] * y[k];
      levels->push_back(t);
    }
  }
  return y;
}

namespace {
Certificate CheckByListing(const Game& game, const TypedStructure& typed, bool prenucleolus, bool& tooManyTies);
}

// Where the count vectors tie in numbers too large to list, the per-player check of the
// same exact point (which needs no listing) decides instead.
Certificate CertifyTyped(const Game& game, const TypedStructure& typed, bool prenucleolus) {
  bool tooManyTies = false;
  Certificate listed = CheckByListing(game, typed, prenucleolus, tooManyTies);
  if (!tooManyTies || game.Players > kPerPlayerCheckUpTo) return listed;
  Certificate perPlayer = CheckKohlberg(game, listed.Payoffs, prenucleolus);
  if (!perPlayer.Certified)
    perPlayer.Reason = listed.Reason + "; per player: " + perPlayer.Reason;
  return perPlayer;
}

namespace {
Certificate CheckByListing(const Game& game, const TypedStructure& typed, bool prenucleolus, bool& tooManyTies) {
  Certificate certificate;
  const PlayerTypes& types = typed.Types;
  const int T = types.Count();
  std::vector<mpq_class> levelsOfLps;
  const std::vector<mpq_class> y = TypedExactPoint(typed, certificate.Reason, &levelsOfLps);
  if (y.empty()) return certificate;
  certificate.Payoffs.resize(game.Players);
  for (int i = 0; i < game.Players; ++i) certificate.Payoffs[i] = y[types.TypeOf[i]];

  std::vector<int> atBound;
  for (int t = 0; t < T && !prenucleolus; ++t) {
    const mpq_class bound = types.Weight[t] >= types.Quota ? 1 : 0;
    if (y[t] < bound) {
      certificate.Reason = "the point is not an imputation: a player gets less than alone";
      return certificate;
    }
    if (y[t] == bound) atBound.push_back(t);
  }
  mpz_class D = 1;
  for (const mpq_class& v : y) mpz_lcm(D.get_mpz_t(), D.get_mpz_t(), v.get_den_mpz_t());
  std::vector<Wide> Y(T);
  const mpz_class sizeBound = mpz_class(1) << 100;
  if (D >= sizeBound) {
    certificate.Reason = "the payoffs' common denominator exceeds 100 bits";
    return certificate;
  }
  for (int t = 0; t < T; ++t) {
    const mpz_class scaled = y[t].get_num() * (D / y[t].get_den());
    if (abs(scaled) * types.Players() >= sizeBound) {
      certificate.Reason = "the scaled payoffs exceed 100 bits";
      return certificate;
    }
    Y[t] = MpzToWide(scaled);
  }
  mpq_class floor = levelsOfLps.empty() ? mpq_class(0) : *std::min_element(levelsOfLps.begin(), levelsOfLps.end());
  const mpq_class floorScaledQ = floor * D;  // an integer: D y is
  const Wide floorScaled = MpzToWide(floorScaledQ.get_num());

  CountSearch<Wide> search(types);
  search.Start(Y, MpzToWide(D), floorScaled - 1);
  OrthogonalBasis basis(T);
  basis.Add(Counts(types.Size.begin(), types.Size.end()));

  Counts counts, carry;
  Wide excess = 0, carryExcess = 0;
  bool wins = false, haveCarry = false;
  while (true) {
    // The count vectors of the next level.
    std::vector<Counts> level;
    Wide d = 0;
    if (haveCarry) {
      d = carryExcess;
      level.push_back(carry);
      haveCarry = false;
    } else if (search.Next(counts, excess, wins)) {
      d = excess;
      level.push_back(counts);
    } else {
      break;
    }
    while (search.Next(counts, excess, wins)) {
      if (search.Solutions() > kMaxListed) {
        certificate.Reason = "more than " + std::to_string(kMaxListed) +
                             " count vectors lie at the levels to check; too many ties to list";
        tooManyTies = true;
        return certificate;
      }
      if (excess != d) {
        carry = counts;
        carryExcess = excess;
        haveCarry = true;
        break;
      }
      level.push_back(counts);
    }
    // The empty set and N are listed too (excess 0); they are no level of their own.
    if (std::none_of(level.begin(), level.end(), [&](const Counts& c) { return types.Proper(c); })) continue;
    mpq_class levelValue(WideToMpz(d), D);
    levelValue.canonicalize();
    certificate.Levels.push_back(levelValue);
    std::vector<Counts> outside;
    for (const Counts& c : level)
      if (types.Proper(c) && basis.Outside(c)) outside.push_back(c);
    if (!outside.empty()) {
      const int m = static_cast<int>(basis.Basis.size());
      std::vector<mpz_class> g(m, mpz_class(0));
      std::vector<IntColumn> pool;
      auto project = [&](const Counts& c, IntColumn& a) {
        a.assign(m, 0);
        for (int j = 0; j < m; ++j) {
          const mpz_class v = basis.Dot(basis.Basis[j], c);
          if (!FitsWide(v)) return false;
          a[j] = MpzToWide(v);
        }
        return true;
      };
      for (const Counts& c : outside) {
        IntColumn a;
        if (!project(c, a)) {
          certificate.Reason = "the basis orthogonal to the span outgrew 120-bit integers";
          return certificate;
        }
        for (int j = 0; j < m; ++j) g[j] += WideToMpz(a[j]);
        pool.push_back(std::move(a));
      }
      for (int t : atBound) {
        Counts unit(T, 0);
        unit[t] = 1;
        IntColumn a;
        if (!project(unit, a)) {
          certificate.Reason = "the basis orthogonal to the span outgrew 120-bit integers";
          return certificate;
        }
        if (std::any_of(a.begin(), a.end(), [](Wide e) { return e != 0; })) pool.push_back(std::move(a));
      }
      const ConeResult cone = ZeroInCone(m, g, pool, nullptr);
      if (cone.Outcome != ConeOutcome::Reached) {
        certificate.Reason = LevelFailure(cone, levelValue);
        return certificate;
      }
      for (const Counts& c : outside) basis.Add(c);
    }
    if (basis.Basis.empty() && d <= floorScaled) {
      certificate.Certified = true;
      certificate.Payoffs.resize(game.Players);
      return certificate;
    }
  }
  if (basis.Basis.empty()) {
    certificate.Certified = true;
  } else {
    certificate.Reason = "the count vectors down to the lowest level do not span the payoff space";
  }
  return certificate;
}

}  // namespace

}  // namespace nucleolus
