// A small revised simplex in exact rationals for LPs in standard form
//     maximise c·y  subject to  A y = b,  y >= 0,
// with few rows and many sparse columns (the coalition LPs of the reference are solved
// as duals, which have one row per player). The basis inverse is kept dense; columns
// are priced on demand. Bland's rule throughout, so no cycling.
#pragma once

#include <gmpxx.h>

#include <utility>
#include <vector>

namespace reference::lp {

enum class Outcome { Optimal, Unbounded, Infeasible };

using SparseColumn = std::vector<std::pair<int, mpq_class>>;  // (row, non-zero entry)

// Prices c_B B^-1 over a common denominator, so that integral columns are priced with
// integer arithmetic only.
struct ScaledPrices {
  std::vector<mpq_class> prices;      // c_B B^-1, one per row
  std::vector<mpz_class> numerators;  // prices times denominator
  mpz_class denominator;              // positive common denominator of the prices
};

// Columns 0..structuralCount-1 are the problem's variables; one artificial column per
// row follows them (phase one) and is banned afterwards.
struct Simplex {
  int rowCount = 0;                     // m, rows of A
  int structuralCount = 0;              // columns of A
  int columnCount = 0;                  // structural plus m artificial columns
  std::vector<SparseColumn> columns;    // A with rows of negative b negated, then I
  std::vector<mpq_class> cost;          // objective of every column
  std::vector<int> basis;               // basic column of each row
  std::vector<int> rowOfColumn;         // row of each basic column, -1 when nonbasic
  std::vector<mpq_class> inverse;       // B^-1, row-major m x m
  std::vector<mpq_class> basicValues;   // B^-1 b, one per row
  std::vector<char> banned;             // 1: column held at 0, never enters
  std::vector<char> integral;           // 1: integer cost and entries (fast pricing)
  int rayColumn = -1;                   // entering column of the last Unbounded outcome
  std::vector<mpq_class> rayDirection;  // B^-1 A_rayColumn: basic row r falls by it

  mpq_class& Inverse(int row, int k) { return inverse[std::size_t(row) * rowCount + k]; }
  const mpq_class& Inverse(int row, int k) const {
    return inverse[std::size_t(row) * rowCount + k];
  }
  mpq_class Value() const;                  // c_B·B^-1 b
  mpq_class ColumnValue(int column) const;  // column's value in the basic solution
  std::vector<mpq_class> Prices() const;    // c_B B^-1
  mpq_class ReducedProfit(const std::vector<mpq_class>& prices, int column) const;
  ScaledPrices Scale(std::vector<mpq_class> prices) const;
  int ReducedProfitSign(const ScaledPrices& prices, int column) const;
  std::vector<mpq_class> Column(int column) const;  // B^-1 A_column
};

// Phase one on A y = b (`columns` sparse, over `rows` rows). Infeasible: no y >= 0
// solves the system. Otherwise the basis is feasible; an artificial column can remain
// basic only at 0 in a row that no structural column reaches, where it stays.
Outcome StartFeasible(Simplex& s, std::vector<SparseColumn> columns, std::vector<mpq_class> b,
                      int rows);

// Installs objective c (one entry per structural column); artificials cost 0.
void SetObjective(Simplex& s, const std::vector<mpq_class>& c);

// Primal simplex with Bland's rule from the current feasible basis.
Outcome Maximise(Simplex& s);

// Bland's entering column (lowest index with positive reduced profit), -1 at optimum.
int ChooseEnteringColumn(const Simplex& s);

// Row chosen by Bland's ratio test for the entering column whose updated column is
// `direction`; -1 when no row limits it.
int RatioTest(const Simplex& s, const std::vector<mpq_class>& direction);

// Exchanges the basic variable of `row` for `column` (direction = B^-1 A_column).
void Pivot(Simplex& s, int row, int column, const std::vector<mpq_class>& direction);

}  // namespace reference::lp
