// A reference for the nucleolus concepts written from their definition: the lexicographic
// LP sequence in exact rationals over every coalition, each tight row proven tight in every
// optimum. Small games only (an LP per open coalition per level).
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

#include "exact_simplex.hpp"

namespace lex_centre {

// A game as the references see it: v(S) by bit mask, exactly.
struct Table {
  int n = 0;
  std::vector<mpq_class> v;  // 2^n, v[0] = 0
};

// The lexicographic centre of the excesses (v(S) - x(S)) / c_S over X (the imputations
// when bounded, else x(N) = v(N)), c_S = |S| per capita, else 1: every LP minimises the
// level over the open coalitions; an open coalition whose slack is 0 in every optimum
// (the most slack it can get at that level is 0) is fixed at the level.
struct Centre {
  std::vector<mpq_class> x;
  std::vector<mpq_class> levels;
};

inline Centre LexCentre(const Table& t, bool perCapita, bool bounded) {
  namespace lp = reference::lp;
  const int n = t.n;
  const std::size_t grand = (std::size_t{1} << n) - 1;
  std::vector<mpq_class> lb(n, 0);
  if (bounded)
    for (int i = 0; i < n; ++i) lb[i] = t.v[std::size_t{1} << i];
  auto weight = [&](std::size_t s) { return mpq_class(perCapita ? std::popcount(s) : 1); };
  auto lower = [&](std::size_t s) {
    mpq_class sum = 0;
    for (int i = 0; i < n; ++i)
      if (s >> i & 1) sum += lb[i];
    return sum;
  };
  std::vector<std::size_t> open;
  for (std::size_t s = 1; s < grand; ++s) open.push_back(s);
  std::vector<std::pair<std::size_t, mpq_class>> fixed;  // coalition, its level
  // Columns: x' (x = lb + x'; free x as x+ - x-), t+, t-, a slack per open coalition.
  const int xColumns = bounded ? n : 2 * n;
  struct Solved {
    bool ok = false;
    mpq_class value;
    std::vector<mpq_class> x;
    mpq_class t;
  };
  auto solve = [&](const mpq_class* level, int slackObjective, bool levelObjective) {
    const int tPlus = xColumns, tMinus = xColumns + 1, firstSlack = xColumns + 2;
    const int columnsCount = firstSlack + static_cast<int>(open.size());
    std::vector<lp::SparseColumn> columns(columnsCount);
    std::vector<mpq_class> b;
    int row = 0;
    auto addCoalition = [&](std::size_t s) {
      for (int i = 0; i < n; ++i)
        if (s >> i & 1) {
          columns[i].emplace_back(row, 1);
          if (!bounded) columns[n + i].emplace_back(row, -1);
        }
    };
    addCoalition(grand);
    b.push_back(t.v[grand] - lower(grand));
    ++row;
    for (std::size_t k = 0; k < open.size(); ++k) {
      const std::size_t s = open[k];
      addCoalition(s);
      columns[tPlus].emplace_back(row, weight(s));
      columns[tMinus].emplace_back(row, -weight(s));
      columns[firstSlack + k].emplace_back(row, -1);
      b.push_back(t.v[s] - lower(s));
      ++row;
    }
    for (const auto& [s, tk] : fixed) {
      addCoalition(s);
      b.push_back(t.v[s] - weight(s) * tk - lower(s));
      ++row;
    }
    if (level) {
      columns[tPlus].emplace_back(row, 1);
      columns[tMinus].emplace_back(row, -1);
      b.push_back(*level);
      ++row;
    }
    lp::Simplex simplex;
    Solved out;
    if (lp::StartFeasible(simplex, columns, b, row) != lp::Outcome::Optimal) return out;
    std::vector<mpq_class> c(columnsCount, 0);
    if (levelObjective) {
      c[tPlus] = -1;
      c[tMinus] = 1;
    }
    if (slackObjective >= 0) c[firstSlack + slackObjective] = 1;
    lp::SetObjective(simplex, c);
    if (lp::Maximise(simplex) != lp::Outcome::Optimal) return out;
    out.ok = true;
    out.value = simplex.Value();
    for (int i = 0; i < n; ++i)
      out.x.push_back(lb[i] + simplex.ColumnValue(i) - (bounded ? mpq_class(0) : simplex.ColumnValue(n + i)));
    out.t = simplex.ColumnValue(tPlus) - simplex.ColumnValue(tMinus);
    return out;
  };
  Centre centre;
  while (!open.empty()) {
    const Solved first = solve(nullptr, -1, true);
    EXPECT_TRUE(first.ok);
    if (!first.ok) return centre;
    centre.levels.push_back(first.t);
    std::vector<std::size_t> still;
    for (std::size_t k = 0; k < open.size(); ++k) {
      const Solved most = solve(&first.t, static_cast<int>(k), false);
      EXPECT_TRUE(most.ok);
      if (sgn(most.value) == 0) fixed.emplace_back(open[k], first.t);
      else still.push_back(open[k]);
    }
    EXPECT_LT(still.size(), open.size()) << "an LP fixed nothing";
    if (still.size() == open.size()) return centre;
    open = still;
  }
  centre.x = solve(nullptr, -1, false).x;
  return centre;
}

}  // namespace lex_centre
