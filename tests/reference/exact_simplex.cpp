/*
 * Runs the primal simplex method on one shared Simplex state, deciding signs exactly and without
 * tolerances. StartFeasible builds the state and finds a feasible basis, SetObjective then
 * installs the real costs, and Maximise pivots until no column improves the value or one can grow
 * without limit. The basis, its inverse, rowOfColumn and basicValues describe the same basis and
 * have to change together.
 */
#include "exact_simplex.hpp"

#include <stdexcept>

namespace reference::lp {

mpq_class Simplex::Value() const {
  mpq_class value = 0;
  for (int i = 0; i < rowCount; ++i) value += cost[basis[i]] * basicValues[i];
  return value;
}

mpq_class Simplex::ColumnValue(int column) const {
  const int row = rowOfColumn[column];
  return row < 0 ? mpq_class(0) : basicValues[row];
}

std::vector<mpq_class> Simplex::Prices() const {
  std::vector<mpq_class> prices(rowCount, mpq_class(0));
  mpq_class product;
  for (int i = 0; i < rowCount; ++i) {
    const mpq_class& c = cost[basis[i]];
    if (sgn(c) == 0) continue;
    for (int k = 0; k < rowCount; ++k) {
      if (sgn(Inverse(i, k)) == 0) continue;
      product = c * Inverse(i, k);
      prices[k] += product;
    }
  }
  return prices;
}

// Cost of the column minus its entries weighted by the prices; a positive result means that
// raising the column raises the objective.
mpq_class Simplex::ReducedProfit(const std::vector<mpq_class>& prices, int column) const {
  mpq_class profit = cost[column];
  mpq_class product;
  for (const auto& [row, entry] : columns[column]) {
    if (sgn(prices[row]) == 0) continue;
    product = prices[row] * entry;
    profit -= product;
  }
  return profit;
}

ScaledPrices Simplex::Scale(std::vector<mpq_class> prices) const {
  ScaledPrices scaled;
  scaled.denominator = 1;
  // Prices 1/2 and 2/3 give the denominator 6 and the numerators 3 and 4.
  for (const mpq_class& p : prices) {
    mpz_lcm(scaled.denominator.get_mpz_t(), scaled.denominator.get_mpz_t(), p.get_den_mpz_t());
  }
  for (const mpq_class& p : prices) {
    scaled.numerators.push_back(p.get_num() * (scaled.denominator / p.get_den()));
  }
  scaled.prices = std::move(prices);
  return scaled;
}

// Multiplying by the positive common denominator keeps the sign, so an integral column needs
// integers only; other columns fall back to the rational sum.
int Simplex::ReducedProfitSign(const ScaledPrices& prices, int column) const {
  if (!integral[column]) return sgn(ReducedProfit(prices.prices, column));
  mpz_class scaled = cost[column].get_num() * prices.denominator;
  for (const auto& [row, entry] : columns[column]) {
    const mpz_class& p = prices.numerators[row];
    if (entry == 1) {
      scaled -= p;
    } else if (entry == -1) {
      scaled += p;
    } else {
      scaled -= p * entry.get_num();
    }
  }
  return sgn(scaled);
}

std::vector<mpq_class> Simplex::Column(int column) const {
  std::vector<mpq_class> d(rowCount, mpq_class(0));
  mpq_class product;
  for (const auto& [row, entry] : columns[column]) {
    for (int i = 0; i < rowCount; ++i) {
      if (sgn(Inverse(i, row)) == 0) continue;
      product = Inverse(i, row) * entry;
      d[i] += product;
    }
  }
  return d;
}

namespace {

// The flag depends on the cost as well as the entries, so it has to be recomputed whenever the
// objective changes.
void MarkIntegralColumns(Simplex& s) {
  s.integral.assign(s.columnCount, 0);
  for (int j = 0; j < s.columnCount; ++j) {
    bool integral = s.cost[j].get_den() == 1;
    for (const auto& entry : s.columns[j]) integral = integral && entry.second.get_den() == 1;
    s.integral[j] = integral;
  }
}

}  // namespace

Outcome StartFeasible(Simplex& s, std::vector<SparseColumn> columns, std::vector<mpq_class> b,
                      int rows) {
  if (int(b.size()) != rows) throw std::invalid_argument("StartFeasible: row count mismatch");
  s = Simplex{};
  s.rowCount = rows;
  s.structuralCount = int(columns.size());
  s.columnCount = s.structuralCount + rows;
  // Rows with a negative right-hand side are negated so the artificial basis is feasible.
  std::vector<char> negate(rows, 0);
  for (int i = 0; i < rows; ++i) {
    if (sgn(b[i]) < 0) {
      negate[i] = 1;
      b[i] = -b[i];
    }
  }
  for (SparseColumn& column : columns) {
    for (auto& [row, entry] : column) {
      if (row < 0 || row >= rows) throw std::invalid_argument("StartFeasible: row out of range");
      if (negate[row]) entry = -entry;
    }
  }
  s.columns = std::move(columns);
  for (int i = 0; i < rows; ++i) s.columns.push_back({{i, mpq_class(1)}});
  s.basis.resize(rows);
  s.rowOfColumn.assign(s.columnCount, -1);
  s.inverse.assign(std::size_t(rows) * rows, mpq_class(0));
  s.basicValues = std::move(b);
  s.banned.assign(s.columnCount, 0);
  for (int i = 0; i < rows; ++i) {
    s.basis[i] = s.structuralCount + i;
    s.rowOfColumn[s.structuralCount + i] = i;
    s.Inverse(i, i) = 1;
  }
  s.cost.assign(s.columnCount, mpq_class(0));
  // The phase-one value is minus the sum of the artificials, so its maximum is 0 exactly when A y
  // = b has a solution with y >= 0.
  for (int j = s.structuralCount; j < s.columnCount; ++j) s.cost[j] = -1;
  MarkIntegralColumns(s);
  // The outcome can be ignored: this objective cannot exceed 0, so it is never unbounded.
  Maximise(s);
  if (sgn(s.Value()) < 0) return Outcome::Infeasible;

  // Artificials left in the basis sit at 0; swap each for a structural column that
  // reaches its row. Where none does, the row is a combination of the others and the
  // artificial stays basic at 0 for good: no entering column ever moves it.
  for (int i = 0; i < rows; ++i) {
    if (s.basis[i] < s.structuralCount) continue;
    for (int j = 0; j < s.structuralCount; ++j) {
      if (s.rowOfColumn[j] >= 0) continue;
      // Only row i of B^-1 A_j is needed to test the column; the full column is computed once a
      // non-zero entry is found.
      mpq_class entry = 0;
      for (const auto& [row, a] : s.columns[j]) entry += s.Inverse(i, row) * a;
      if (sgn(entry) != 0) {
        // The leaving artificial is 0, so the step length is 0 and the basic values stay feasible
        // whichever sign the entry has.
        Pivot(s, i, j, s.Column(j));
        break;
      }
    }
  }
  // Without the ban, artificials could re-enter once SetObjective raises their cost from -1 to 0.
  for (int j = s.structuralCount; j < s.columnCount; ++j) s.banned[j] = 1;
  return Outcome::Optimal;
}

// The basis is left alone, so it stays feasible and Maximise can continue from it.
void SetObjective(Simplex& s, const std::vector<mpq_class>& c) {
  if (int(c.size()) != s.structuralCount) throw std::invalid_argument("SetObjective: size");
  s.cost = c;
  s.cost.resize(s.columnCount, mpq_class(0));
  MarkIntegralColumns(s);
}

Outcome Maximise(Simplex& s) {
  for (;;) {
    const int entering = ChooseEnteringColumn(s);
    if (entering < 0) return Outcome::Optimal;
    std::vector<mpq_class> direction = s.Column(entering);
    const int row = RatioTest(s, direction);
    if (row < 0) {
      // The basis is unchanged here; the saved column and direction describe the ray along which
      // the objective grows without bound.
      s.rayColumn = entering;
      s.rayDirection = std::move(direction);
      return Outcome::Unbounded;
    }
    Pivot(s, row, entering, direction);
  }
}

}  // namespace reference::lp
