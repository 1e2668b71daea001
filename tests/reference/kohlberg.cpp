// Kohlberg's criterion for the nucleolus over X = {x >= 0, x(N) = v(N)}.
//
// With f(S) = v(S) - x(S), B_d = {proper S : f(S) >= d} and Z = {i : x_i = 0}, x is the
// nucleolus iff for every level d no feasible direction of X at x, y(N) = 0 and y_i >= 0
// on Z, has y(S) >= 0 on B_d with y(S) > 0 for some S in B_d: moving along it would
// raise the lowest excesses without lowering any other at or below that level. By LP
// duality (each S of B_d must be an implicit equality of that cone) this holds iff
//     sum_{S in B_d} lambda_S 1_S + sum_{i in Z} mu_i e_i = c 1_N
// has a solution with every lambda_S > 0 and mu_i >= 0: the players held at their bound
// join as singletons that may, but need not, carry weight. The weights scale freely, so
// lambda_S >= 1 decides it with one feasibility LP.
//
// Only levels where B_d enlarges the span of {1_N} and B_d need an LP: a coalition
// whose indicator is already in that span vanishes on the cone of the previous level,
// so it is an implicit equality whenever the previous level passed. Once the span is
// all of R^n, the cone is {0} and every remaining level passes.
#include <algorithm>

#include "exact_simplex.hpp"
#include "reference.hpp"
#include "span.hpp"

namespace reference {
namespace {

bool Balanced(int n, const std::vector<Coalition>& collection, const std::vector<int>& atBound) {
  // Columns: lambda_S - 1 for each S, mu_i for each player at bound, c.
  std::vector<lp::SparseColumn> columns;
  std::vector<mpq_class> b(n, mpq_class(0));
  for (Coalition s : collection) {
    lp::SparseColumn column;
    for (int i = 0; i < n; ++i) {
      if (s >> i & 1) {
        column.emplace_back(i, mpq_class(1));
        b[i] -= 1;
      }
    }
    columns.push_back(std::move(column));
  }
  for (int i : atBound) columns.push_back({{i, mpq_class(1)}});
  lp::SparseColumn level;
  for (int i = 0; i < n; ++i) level.emplace_back(i, mpq_class(-1));
  columns.push_back(std::move(level));
  lp::Simplex s;
  return lp::StartFeasible(s, std::move(columns), std::move(b), n) == lp::Outcome::Optimal;
}

}  // namespace

KohlbergVerdict VerifyKohlberg(const Game& game, const std::vector<mpq_class>& x) {
  const int n = game.playerCount;
  const Coalition grand = game.Grand();
  KohlbergVerdict verdict;
  if (int(x.size()) != n) {
    verdict.detail = "payoff vector has the wrong length";
    return verdict;
  }
  mpq_class total = 0;
  std::vector<int> atBound;
  for (int i = 0; i < n; ++i) {
    if (sgn(x[i]) < 0) {
      verdict.detail = "payoff of player " + std::to_string(i + 1) + " is negative";
      return verdict;
    }
    if (sgn(x[i]) == 0) atBound.push_back(i);
    total += x[i];
  }
  if (total != game.Value(grand)) {
    verdict.detail = "payoffs do not add up to v(N)";
    return verdict;
  }

  std::vector<mpq_class> dissatisfaction(grand, mpq_class(0));
  std::vector<Coalition> byLevel;
  for (Coalition s = 1; s < grand; ++s) {
    mpq_class paid = 0;
    for (int i = 0; i < n; ++i) {
      if (s >> i & 1) paid += x[i];
    }
    dissatisfaction[s] = game.Value(s) - paid;
    byLevel.push_back(s);
  }
  std::stable_sort(byLevel.begin(), byLevel.end(), [&](Coalition p, Coalition q) {
    return dissatisfaction[p] > dissatisfaction[q];
  });

  RowSpan span(n);
  span.Add(Indicator(n, grand), 0);
  std::size_t first = 0;
  while (first < byLevel.size() && span.Rank() < n) {
    const mpq_class level = dissatisfaction[byLevel[first]];
    std::size_t last = first;
    bool enlarges = false;
    while (last < byLevel.size() && dissatisfaction[byLevel[last]] == level) {
      if (span.Add(Indicator(n, byLevel[last]), 0)) enlarges = true;
      ++last;
    }
    if (enlarges) {
      const std::vector<Coalition> collection(byLevel.begin(), byLevel.begin() + last);
      if (!Balanced(n, collection, atBound)) {
        verdict.failingLevel = level;
        verdict.detail = "collection at dissatisfaction " + level.get_str() + " is not balanced";
        return verdict;
      }
    }
    first = last;
  }
  verdict.holds = true;
  return verdict;
}

}  // namespace reference
