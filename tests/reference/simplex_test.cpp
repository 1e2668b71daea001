#include <gtest/gtest.h>

#include "exact_simplex.hpp"

namespace reference::lp {
namespace {

std::vector<SparseColumn> Columns(const std::vector<std::vector<mpq_class>>& dense) {
  std::vector<SparseColumn> columns(dense.empty() ? 0 : dense[0].size());
  for (std::size_t i = 0; i < dense.size(); ++i) {
    for (std::size_t j = 0; j < dense[i].size(); ++j) {
      if (sgn(dense[i][j]) != 0) columns[j].emplace_back(int(i), dense[i][j]);
    }
  }
  return columns;
}

struct LpCase {
  const char* name;
  std::vector<std::vector<mpq_class>> a;
  std::vector<mpq_class> b;
  std::vector<mpq_class> c;
  Outcome outcome;
  mpq_class value;  // optimum, when Optimal
};

TEST(ExactSimplex, SmallLps) {
  const mpq_class q = mpq_class(1, 4), r = mpq_class(1, 25), u = mpq_class(1, 50);
  const LpCase cases[] = {
      // max x + y, x + y + s = 4, x - y + t = 2  -> 4
      {"plain", {{1, 1, 1, 0}, {1, -1, 0, 1}}, {4, 2}, {1, 1, 0, 0}, Outcome::Optimal, 4},
      // x + y = 1 and x + y = 2 cannot both hold
      {"infeasible", {{1, 1}, {1, 1}}, {1, 2}, {0, 0}, Outcome::Infeasible, 0},
      // max x, x - y = 1: x grows without bound
      {"unbounded", {{1, -1}}, {1}, {1, 0}, Outcome::Unbounded, 0},
      // a repeated row and a negative right-hand side: one artificial stays at 0
      {"redundant", {{-1, -1, 1}, {-2, -2, 2}}, {-3, -6}, {-1, -2, 0}, Outcome::Optimal, -3},
      // Beale's example, on which the largest-coefficient rule cycles
      {"beale",
       {{1, 0, 0, q, -60, -r, 9}, {0, 1, 0, mpq_class(1, 2), -90, -u, 3}, {0, 0, 1, 0, 0, 1, 0}},
       {0, 0, 1},
       {0, 0, 0, mpq_class(3, 4), -150, u, -6},
       Outcome::Optimal,
       mpq_class(1, 20)},
  };
  for (const LpCase& c : cases) {
    Simplex s;
    Outcome outcome = StartFeasible(s, Columns(c.a), c.b, int(c.a.size()));
    if (outcome == Outcome::Optimal) {
      SetObjective(s, c.c);
      outcome = Maximise(s);
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
    if (outcome == Outcome::Optimal && c.outcome == Outcome::Optimal) {
      EXPECT_EQ(s.Value(), c.value) << c.name;
      // The basic solution solves A y = b.
      for (std::size_t i = 0; i < c.a.size(); ++i) {
        mpq_class lhs = 0;
        for (int j = 0; j < s.structuralCount; ++j) lhs += c.a[i][j] * s.ColumnValue(j);
        EXPECT_EQ(lhs, c.b[i]) << c.name << " row " << i;
      }
    }
  }
}

}  // namespace
}  // namespace reference::lp
