#include "properties/properties.hpp"

#include <bit>

namespace nucleolus::properties {
namespace {

std::string Num(const mpz_class& scaled, const mpz_class& den) {
  mpq_class q(scaled, den);
  q.canonicalize();
  return q.get_str();
}

struct Checker {
  const ExactTable& T;
  std::uint64_t Grand;
  int N;

  const mpz_class& V(std::uint64_t mask) const { return T.Scaled[mask]; }
  std::string Shown(std::uint64_t mask) const { return "v(" + CoalitionText(mask) + ") = " + Num(V(mask), T.Denominator); }

  // v(S) + v(T) <= v(S u T) for disjoint S, T, over each U and its halves S < U \ S.
  Finding Superadditive() const {
    Finding f{"superadditive", true, {}, {}, {}};
    for (std::uint64_t u = 1; u <= Grand; ++u) {
      for (std::uint64_t s = (u - 1) & u; s; s = (s - 1) & u) {
        const std::uint64_t t = u ^ s;
        if (s > t) continue;
        if (V(s) + V(t) > V(u)) {
          f.Holds = false;
          f.Witness = {s, t};
          f.Detail = Shown(s) + " + " + Shown(t) + " > " + Shown(u);
          return f;
        }
      }
    }
    return f;
  }

  // v(S) <= v(S u {i}) for every S (the empty one too: v({i}) >= 0).
  Finding Monotone() const {
    Finding f{"monotone", true, {}, {}, {}};
    for (std::uint64_t s = 0; s < Grand; ++s) {
      for (int i = 0; i < N; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((s & bit) || V(s) <= V(s | bit)) continue;
        f.Holds = false;
        f.Witness = {s, s | bit};
        f.Detail = (s ? Shown(s) : std::string("v({}) = 0")) + " > " + Shown(s | bit);
        return f;
      }
    }
    return f;
  }

  // Supermodularity, by its local form v(S u i) + v(S u j) <= v(S u {i,j}) + v(S).
  Finding Convex() const {
    Finding f{"convex", true, {}, {}, {}};
    for (std::uint64_t s = 0; s < Grand; ++s) {
      for (int i = 0; i < N; ++i) {
        const std::uint64_t bi = std::uint64_t{1} << i;
        if (s & bi) continue;
        for (int j = i + 1; j < N; ++j) {
          const std::uint64_t bj = std::uint64_t{1} << j;
          if (s & bj) continue;
          if (V(s | bi) + V(s | bj) <= V(s | bi | bj) + V(s)) continue;
          f.Holds = false;
          f.Witness = {s | bi, s | bj};
          f.Detail = Shown(s | bi) + " + " + Shown(s | bj) + " > " + Shown(s | bi | bj) + " + " +
                     (s ? Shown(s) : std::string("v({}) = 0"));
          return f;
        }
      }
    }
    return f;
  }

  mpz_class SingletonSum() const {
    mpz_class sum = 0;
    for (int i = 0; i < N; ++i) sum += V(std::uint64_t{1} << i);
    return sum;
  }

  Finding Essential() const {
    const mpz_class sum = SingletonSum();
    Finding f{"essential", V(Grand) > sum, {}, {}, {}};
    if (!f.Holds) {
      f.Witness = {Grand};
      f.Detail = "v(N) = " + Num(V(Grand), T.Denominator) + " <= sum of v({i}) = " + Num(sum, T.Denominator);
    }
    return f;
  }

  Finding ZeroNormalised() const {
    Finding f{"zero-normalised", true, {}, {}, {}};
    for (int i = 0; i < N; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (sgn(V(bit)) == 0) continue;
      f.Holds = false;
      f.Witness = {bit};
      f.Detail = Shown(bit) + " != 0";
      break;
    }
    return f;
  }

  // i is a dummy when v(S u i) = v(S) + v({i}) for every S without i.
  Finding Dummies() const {
    Finding f{"dummies", false, {}, {}, {}};
    for (int i = 0; i < N; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      bool dummy = true;
      for (std::uint64_t s = 0; s <= Grand && dummy; ++s) {
        if (!(s & bit) && V(s | bit) != V(s) + V(bit)) dummy = false;
      }
      if (dummy) f.Players.push_back(i + 1);
    }
    f.Holds = !f.Players.empty();
    return f;
  }

  bool Simple() const {
    if (V(Grand) != T.Denominator) return false;
    for (std::uint64_t s = 1; s <= Grand; ++s)
      if (sgn(V(s)) != 0 && V(s) != T.Denominator) return false;
    return true;
  }
  bool Wins(std::uint64_t s) const { return sgn(V(s)) != 0; }

  // Proper: no winning coalition's complement wins. Strong: no losing one's loses.
  Finding Complements(const char* name, bool winning) const {
    Finding f{name, true, {}, {}, {}};
    for (std::uint64_t s = 1; s < Grand; ++s) {
      const std::uint64_t c = Grand ^ s;
      if (Wins(s) != winning || Wins(c) != winning) continue;
      f.Holds = false;
      f.Witness = {s, c};
      f.Detail = CoalitionText(s) + " and its complement " + CoalitionText(c) + (winning ? " both win" : " both lose");
      return f;
    }
    return f;
  }

  Finding Veto() const {
    Finding f{"veto-players", false, {}, {}, {}};
    for (int i = 0; i < N; ++i)
      if (!Wins(Grand ^ (std::uint64_t{1} << i))) f.Players.push_back(i + 1);
    f.Holds = !f.Players.empty();
    return f;
  }
};

}  // namespace

std::vector<Finding> Properties(const ExactTable& table) {
  const Checker c{table, table.Grand(), table.Players};
  std::vector<Finding> found = {c.Superadditive(), c.Monotone(), c.Convex(), c.Essential(),
                                c.ZeroNormalised(), c.Dummies()};
  const bool monotone = found[1].Holds;
  const bool simple = monotone && c.Simple();
  found.push_back({"simple", simple, {}, simple ? "" : "not a monotone game of values 0 and 1 with v(N) = 1", {}});
  if (simple) {
    Finding proper = c.Complements("proper", true);
    Finding strong = c.Complements("strong", false);
    Finding decisive = !proper.Holds ? proper : strong;
    decisive.Name = "decisive";
    found.push_back(std::move(proper));
    found.push_back(std::move(strong));
    found.push_back(std::move(decisive));
    found.push_back(c.Veto());
  }
  return found;
}

CoreTest TestCore(const ExactTable& table, const std::vector<mpq_class>& x) {
  const int n = table.Players;
  // Over the common denominator of the values and the point, so that the loop adds integers.
  mpz_class den = table.Denominator;
  for (const mpq_class& xi : x) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), xi.get_den_mpz_t());
  std::vector<mpz_class> scaledX;
  for (const mpq_class& xi : x) scaledX.push_back(xi.get_num() * (den / xi.get_den()));
  const mpz_class factor = den / table.Denominator;
  std::vector<mpz_class> sums(std::size_t{1} << n);
  CoreTest test;
  bool any = false;
  mpz_class worst;
  for (std::uint64_t s = 1; s < sums.size(); ++s) {
    sums[s] = sums[s & (s - 1)] + scaledX[static_cast<std::size_t>(std::countr_zero(s))];
    if (s == table.Grand()) break;
    mpz_class excess = table.Scaled[s] * factor - sums[s];
    if (!any || excess > worst) {
      worst = excess;
      test.Worst = s;
      any = true;
    }
  }
  test.Sum = mpq_class(sums[table.Grand()], den);
  test.Sum.canonicalize();
  test.Efficient = test.Sum == table.Value(table.Grand());
  if (any) {
    test.WorstExcess = mpq_class(worst, den);
    test.WorstExcess.canonicalize();
  }
  return test;
}

std::vector<std::uint64_t> LargestExcessCoalitions(const ExactTable& table, const std::vector<mpq_class>& x) {
  std::vector<std::uint64_t> found;
  mpq_class best;
  for (std::uint64_t s = 1; s < table.Grand(); ++s) {
    mpq_class e = table.Value(s);
    for (std::uint64_t m = s; m; m &= m - 1) e -= x[static_cast<std::size_t>(std::countr_zero(m))];
    if (found.empty() || e > best) {
      best = e;
      found = {s};
    } else if (e == best) {
      found.push_back(s);
    }
  }
  return found;
}

}  // namespace nucleolus::properties
