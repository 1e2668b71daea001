/*
 * Gathers the equations that a fixed structure imposes on the payoffs and solves them in rational
 * arithmetic. SolveExactPoint first hands the system to SolveDeterminedSystem; when that yields
 * nothing, each equation becomes an integer row in an Echelon, which either solves the system or
 * tells whether inconsistency or lack of rank stands in the way. The levels come last, because
 * they are computed from the finished payoffs. Every early return leaves Solved false and puts the
 * cause in Reason.
 */
#include "certify/exact_point.hpp"

#include <optional>
#include <string>
#include <utility>

#include "certify/cancellation.hpp"
#include "certify/exact_lifting.hpp"

namespace nucleolus {
namespace {

// One equation a.x = rhs with integer a and rhs (the row is scaled to clear the
// denominator of its right-hand side); entry n is the right-hand side.
using Row = std::vector<mpz_class>;

// The gcd includes the right-hand side, so the equation keeps its solutions: (4, -6 | 10) becomes
// (2, -3 | 5). An all-zero row gives g = 0 and stays as it is.
void MakePrimitive(Row& row) {
  mpz_class g = 0;
  for (const mpz_class& e : row)
    if (sgn(e) != 0) mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), e.get_mpz_t());
  if (g > 1)
    for (mpz_class& e : row)
      if (sgn(e) != 0) mpz_divexact(e.get_mpz_t(), e.get_mpz_t(), g.get_mpz_t());
}

// Fraction-free row echelon form, rows kept primitive so that entries stay small.
struct Echelon {
  int n = 0;
  std::vector<Row> rows;    // rows[j] is zero at the pivot columns of rows[0..j-1]
  std::vector<int> pivots;  // pivot column of rows[j]

  // Reduces `row` against the rows held. Returns 1 when it was added, 0 when it was a
  // combination of them, -1 when its coefficients were but its right-hand side was not.
  int Add(Row row) {
    // Insertion order matters: a later row is zero at the earlier pivots, so clearing its column
    // cannot refill one already cleared.
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const int c = pivots[j];
      if (sgn(row[c]) == 0) continue;
      // Copied, because the loop below overwrites row[c]. With the held row (2, 1 | 4) and the new
      // row (3, 2 | 7), factor 3 and pivot 2 give (0, 1 | 2).
      const mpz_class factor = row[c];
      const mpz_class pivot = rows[j][c];
      for (int k = 0; k <= n; ++k) {
        // A zero in the held row subtracts nothing, but the entry must still be scaled by the
        // pivot like the rest of its row.
        if (sgn(rows[j][k]) == 0) {
          if (sgn(row[k]) != 0) row[k] *= pivot;
          continue;
        }
        row[k] = row[k] * pivot - factor * rows[j][k];
      }
      MakePrimitive(row);
    }
    // The search stops before entry n, so a right-hand side never becomes a pivot.
    for (int k = 0; k < n; ++k) {
      if (sgn(row[k]) != 0) {
        rows.push_back(std::move(row));
        pivots.push_back(k);
        return 1;
      }
    }
    return sgn(row[n]) == 0 ? 0 : -1;
  }

  // Goes backwards because a row may still hold nonzero entries at the pivots of later rows. The
  // solution is unique only with n rows; the caller checks that first.
  std::vector<mpq_class> Solve() const {
    std::vector<mpq_class> x(n);
    for (std::size_t j = rows.size(); j-- > 0;) {
      const Row& row = rows[j];
      mpq_class value = mpq_class(row[n]);
      for (int k = 0; k < n; ++k)
        if (k != pivots[j] && sgn(row[k]) != 0) value -= mpq_class(row[k]) * x[k];
      x[pivots[j]] = value / mpq_class(row[pivots[j]]);
    }
    return x;
  }
};

// Multiplying through by the denominator keeps the row integral: (1, 1 | 3/2) becomes (2, 2 | 3).
Row MakeRow(int n, const std::vector<int>& coefficients, const mpq_class& rhs) {
  Row row(n + 1);
  const mpz_class& den = rhs.get_den();
  for (int k = 0; k < n; ++k)
    if (coefficients[k] != 0) row[k] = den * coefficients[k];
  row[n] = rhs.get_num();
  MakePrimitive(row);
  return row;
}

std::vector<int> Indicator(int n, const Coalition& s) {
  std::vector<int> a(n, 0);
  for (int i = 0; i < n; ++i) a[i] = s.Has(i) ? 1 : 0;
  return a;
}

// One fixed equation: coefficients . x = rhs.
struct Equation {
  std::vector<int> Coefficients;
  mpq_class Rhs;
  std::string What;
};

}  // namespace

ExactPoint SolveExactPoint(const Game& game, const ExactVotingData* voting,
                           const FixedStructure& fixed) {
  const int n = game.Players;
  ExactPoint point;
  std::vector<Equation> equations;
  auto add = [&](std::vector<int> a, const mpq_class& rhs, std::string what) {
    equations.push_back({std::move(a), rhs, std::move(what)});
  };

  Coalition grand(n);
  for (int i = 0; i < n; ++i) grand.Add(i);
  add(std::vector<int>(n, 1), ExactValue(game, voting, grand), "x(N) = v(N)");
  for (int i : fixed.PlayersAtLowerBound) {
    if (i < 0 || i >= n) {
      point.Reason = "player " + std::to_string(i + 1) + " at a lower bound does not exist";
      return point;
    }
    if (fixed.Prenucleolus) {
      point.Reason = "a player is held at a lower bound of the prenucleolus";
      return point;
    }
    std::vector<int> unit(n, 0);
    unit[i] = 1;
    Coalition single(n);
    single.Add(i);
    add(unit, ExactValue(game, voting, single), "the bound of player " + std::to_string(i + 1));
  }

  std::vector<mpq_class> firstValue;
  std::vector<std::vector<int>> firstRow;
  for (std::size_t k = 0; k < fixed.CoalitionsAtLevel.size(); ++k) {
    const auto& level = fixed.CoalitionsAtLevel[k];
    if (level.empty()) {
      point.Reason = "LP " + std::to_string(k + 1) + " fixed no coalition, so its level is free";
      return point;
    }
    std::vector<int> first;
    mpq_class firstV;
    for (std::size_t j = 0; j < level.size(); ++j) {
      const Coalition& s = level[j];
      // The word count is checked before the size, and must match n exactly: one word up to 64
      // players, two from 65.
      if (static_cast<int>(s.Words.size()) != (n + 63) / 64 || s.Size() == 0 || s.Size() == n) {
        point.Reason = "LP " + std::to_string(k + 1) + " fixed a coalition that is not proper";
        return point;
      }
      std::vector<int> a = Indicator(n, s);
      const mpq_class v = ExactValue(game, voting, s);
      // The first coalition is only the reference for the others, so a level with a single
      // coalition adds no equation.
      if (j == 0) {
        first = a;
        firstV = v;
        continue;
      }
      // x(S) - x(S_first) = v(S) - v(S_first): t_k eliminated.
      const int sizeFirst = fixed.PerCapita ? level[0].Size() : 1;
      // The crossed sizes cancel the level: with |F| = 2 and |S| = 3, its coefficient is 2*3 - 3*2
      // = 0.
      const int size = fixed.PerCapita ? s.Size() : 1;
      for (int i = 0; i < n; ++i) a[i] = sizeFirst * a[i] - size * first[i];
      add(a, sizeFirst * v - size * firstV, "the coalitions of LP " + std::to_string(k + 1));
    }
    firstRow.push_back(std::move(first));
    firstValue.push_back(firstV);
  }
  // Each LP's first coalition takes part only through its t_k, which it determines.
  const auto row = [&](std::size_t i, std::vector<Wide>& out) {
    for (int j = 0; j < n; ++j) out[j] = equations[i].Coefficients[j];
  };
  std::vector<mpq_class> rhs;
  for (const Equation& e : equations) rhs.push_back(e.Rhs);
  if (std::optional<std::vector<mpq_class>> x = SolveDeterminedSystem(n, equations.size(), row, rhs)) {
    point.Payoffs = std::move(*x);
  } else {
    Echelon echelon;
    echelon.n = n;
    std::string inconsistent;
    for (const Equation& e : equations) {
      PollCancelled();
      // Only the first contradiction is named, and it is reported ahead of any shortage of rank.
      if (echelon.Add(MakeRow(n, e.Coefficients, e.Rhs)) < 0 && inconsistent.empty()) inconsistent = e.What;
    }
    if (!inconsistent.empty()) {
      point.Reason = "the fixed equations are inconsistent (at " + inconsistent + ")";
      return point;
    }
    if (static_cast<int>(echelon.rows.size()) < n) {
      point.Reason = "the fixed equations have rank " + std::to_string(echelon.rows.size()) +
                     " in the payoffs, short of " + std::to_string(n);
      return point;
    }
    point.Payoffs = echelon.Solve();
  }
  for (std::size_t k = 0; k < firstRow.size(); ++k) {
    mpq_class paid = 0;
    for (int i = 0; i < n; ++i)
      if (firstRow[k][i]) paid += point.Payoffs[i];
    // With v(F) = 6, x(F) = 4 and |F| = 2, the level is 2, or 1 per capita.
    mpq_class level = firstValue[k] - paid;
    if (fixed.PerCapita) level /= fixed.CoalitionsAtLevel[k][0].Size();
    point.Levels.push_back(level);
  }
  point.Solved = true;
  return point;
}

}  // namespace nucleolus
