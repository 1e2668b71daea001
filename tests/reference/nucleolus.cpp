// Lexicographic sequence of LPs. LP k, over the open coalitions O and the equalities E
// fixed so far (x(N) = v(N) among them):
//     maximise t  s.t.  x(S) - t >= v(S)   (S in O)     dual y_S >= 0
//                       a_E·x = beta_E     (E in E)     dual u_E free
//                       x >= 0                          dual slack s_i >= 0
// It is solved through its dual, which has one row per player and one for t:
//     maximise  sum_O v(S) y_S - sum_E beta_E u_E
//     s.t.      sum_O y_S = 1
//               sum_E u_E a_E(i) - sum_{S in O, S contains i} y_S - s_i = 0   (each i)
// whose optimum is -t*. By strict complementarity (Goldman-Tucker), S is tight in every
// optimal solution of LP k exactly when some optimal dual has y_S > 0, and x_i is 0 in
// every optimal solution exactly when some optimal dual has s_i > 0. Those supports
// are found exactly, and every such coalition (x(S) = v(S) + t*) and player (x_i = 0)
// becomes an equality. The equalities then describe the affine hull of the optimal
// face, so the sequence ends when they have rank n. An open coalition whose indicator
// lies in their span has a constant excess from then on and leaves O; every LP fixes at
// least one coalition outside the span, so at most n - 1 LPs are needed.
#include <stdexcept>

#include "exact_simplex.hpp"
#include "reference.hpp"
#include "span.hpp"

namespace reference {
namespace {

struct Equality {
  std::vector<mpq_class> a;
  mpq_class beta;
};

struct DualLp {
  lp::Simplex simplex;
  int openCount = 0;    // columns 0..openCount-1: y_S
  int playerCount = 0;  // next n columns: s_i; then u_E^+ and u_E^- in pairs
  mpq_class level;      // t*
};

void SolveDual(DualLp& dual, const Game& game, const std::vector<Coalition>& open,
               const std::vector<Equality>& equalities) {
  const int n = game.playerCount;
  const int m = int(open.size());
  std::vector<lp::SparseColumn> columns;
  std::vector<mpq_class> c;
  columns.reserve(m + n + 2 * equalities.size());
  for (int k = 0; k < m; ++k) {
    lp::SparseColumn column{{0, mpq_class(1)}};
    for (int i = 0; i < n; ++i) {
      if (open[k] >> i & 1) column.emplace_back(i + 1, mpq_class(-1));
    }
    columns.push_back(std::move(column));
    c.push_back(game.Value(open[k]));
  }
  for (int i = 0; i < n; ++i) {
    columns.push_back({{i + 1, mpq_class(-1)}});
    c.emplace_back(0);
  }
  for (const Equality& e : equalities) {
    lp::SparseColumn plus, minus;
    for (int i = 0; i < n; ++i) {
      if (sgn(e.a[i]) == 0) continue;
      plus.emplace_back(i + 1, e.a[i]);
      minus.emplace_back(i + 1, -e.a[i]);
    }
    columns.push_back(std::move(plus));
    columns.push_back(std::move(minus));
    c.push_back(-e.beta);
    c.push_back(e.beta);
  }
  std::vector<mpq_class> b(n + 1, mpq_class(0));
  b[0] = 1;
  dual.openCount = m;
  dual.playerCount = n;
  if (lp::StartFeasible(dual.simplex, std::move(columns), b, n + 1) != lp::Outcome::Optimal) {
    throw std::logic_error("ExactNucleolus: dual LP infeasible");
  }
  lp::SetObjective(dual.simplex, c);
  if (lp::Maximise(dual.simplex) != lp::Outcome::Optimal) {
    throw std::logic_error("ExactNucleolus: dual LP unbounded");
  }
  dual.level = -dual.simplex.Value();
}

// Columns among the y_S and s_i that are positive in some optimal dual solution.
std::vector<char> OptimalSupport(DualLp& dual) {
  lp::Simplex& s = dual.simplex;
  const int candidates = dual.openCount + dual.playerCount;
  std::vector<char> inSupport(candidates, 0), undecided(candidates, 0);
  // A negative reduced profit pins its column at 0 on the optimal face; banning all
  // such columns leaves exactly the optimal face as the feasible set.
  const lp::ScaledPrices prices = s.Scale(s.Prices());
  for (int j = 0; j < s.structuralCount; ++j) {
    if (s.rowOfColumn[j] < 0 && s.ReducedProfitSign(prices, j) < 0) s.banned[j] = 1;
  }
  for (int j = 0; j < candidates; ++j) {
    if (s.banned[j]) continue;
    if (sgn(s.ColumnValue(j)) > 0) {
      inSupport[j] = 1;
    } else {
      undecided[j] = 1;
    }
  }
  // Maximise the sum of the undecided columns over the face: 0 proves them all zero on
  // it; otherwise the solution (or the ray) shows at least one of them positive.
  for (;;) {
    std::vector<mpq_class> c(s.structuralCount, mpq_class(0));
    bool any = false;
    for (int j = 0; j < candidates; ++j) {
      if (undecided[j]) {
        c[j] = 1;
        any = true;
      }
    }
    if (!any) break;
    lp::SetObjective(s, c);
    const lp::Outcome outcome = lp::Maximise(s);
    if (outcome == lp::Outcome::Optimal && sgn(s.Value()) == 0) break;
    bool progress = false;
    auto mark = [&](int j) {
      if (j < candidates && undecided[j]) {
        undecided[j] = 0;
        inSupport[j] = 1;
        progress = true;
      }
    };
    if (outcome == lp::Outcome::Unbounded) {
      mark(s.rayColumn);
      for (int i = 0; i < s.rowCount; ++i) {
        if (sgn(s.rayDirection[i]) < 0) mark(s.basis[i]);
      }
    } else {
      for (int j = 0; j < candidates; ++j) {
        if (undecided[j] && sgn(s.ColumnValue(j)) > 0) mark(j);
      }
    }
    if (!progress) throw std::logic_error("ExactNucleolus: support search made no progress");
  }
  return inSupport;
}

}  // namespace

NucleolusResult ExactNucleolus(const Game& game) {
  const int n = game.playerCount;
  const Coalition grand = game.Grand();
  if (sgn(game.Value(grand)) < 0) throw std::invalid_argument("ExactNucleolus: v(N) < 0");

  RowSpan span(n);
  std::vector<Equality> equalities;
  auto addEquality = [&](std::vector<mpq_class> a, const mpq_class& beta) {
    if (!span.Add(a, beta)) return false;
    equalities.push_back({std::move(a), beta});
    return true;
  };
  addEquality(Indicator(n, grand), game.Value(grand));

  std::vector<Coalition> open;
  for (Coalition s = 1; s < grand; ++s) {
    if (!span.Contains(Indicator(n, s))) open.push_back(s);
  }

  NucleolusResult result;
  while (span.Rank() < n) {
    if (open.empty()) throw std::logic_error("ExactNucleolus: no open coalition left");
    DualLp dual;
    SolveDual(dual, game, open, equalities);
    result.levels.push_back(dual.level);
    const std::vector<char> support = OptimalSupport(dual);

    bool fixedCoalition = false;
    for (int k = 0; k < dual.openCount; ++k) {
      if (support[k] && addEquality(Indicator(n, open[k]), game.Value(open[k]) + dual.level)) {
        fixedCoalition = true;
      }
    }
    if (!fixedCoalition) throw std::logic_error("ExactNucleolus: LP fixed no coalition");
    for (int i = 0; i < n; ++i) {
      if (support[dual.openCount + i]) {
        std::vector<mpq_class> unit(n, mpq_class(0));
        unit[i] = 1;
        addEquality(std::move(unit), mpq_class(0));
      }
    }

    std::vector<Coalition> stillOpen;
    for (int k = 0; k < dual.openCount; ++k) {
      if (!support[k] && !span.Contains(Indicator(n, open[k]))) stillOpen.push_back(open[k]);
    }
    open.swap(stillOpen);
  }
  result.payoffs = span.Solve();
  for (const mpq_class& xi : result.payoffs) {
    if (sgn(xi) < 0) throw std::logic_error("ExactNucleolus: negative payoff");
  }
  return result;
}

}  // namespace reference
