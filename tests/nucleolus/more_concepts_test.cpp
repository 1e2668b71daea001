// The concepts after the first six, each against a reference written here from its
// definition in exact rationals on small games: the Owen value by the orders that keep the
// blocks together, the Myerson value by all orders of the graph-restricted game, tau by its
// utopia and minimal rights over every coalition, the voting indices by listing every
// coalition, the surpluses pair by pair, the modiclus by the lexicographic LP sequence on
// every excess difference e(S) - e(T). Then the closed forms (symmetric games, a veto
// player, apex games, the glove game), the weight tables of large voting games against the
// listing, and the refusals.
#include "concepts/more_concepts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

#include "exact_simplex.hpp"
#include "nucleolus/nucleolus.hpp"
#include "run_program.hpp"

namespace {

namespace api = nucleolus::api;
using Mask = std::uint64_t;

// a / b in the canonical form GMP's arithmetic needs.
mpq_class Q(long a, long b) {
  mpq_class q(a, b);
  q.canonicalize();
  return q;
}

// A game by bit mask, exactly: the references' view.
struct Table {
  int n = 0;
  std::vector<mpq_class> v;  // 2^n, v[0] = 0
  Mask Grand() const { return (Mask{1} << n) - 1; }
};

api::Game General(const Table& t) {
  std::vector<std::string> texts;
  for (std::size_t s = 1; s < t.v.size(); ++s) texts.push_back(t.v[s].get_str());
  return api::Game::FromValues(std::span<const std::string>(texts), api::Order::Binary);
}

api::Game Voting(const std::string& quota, const std::vector<std::string>& weights) {
  return api::Game::FromVotingRule(quota, std::span<const std::string>(weights));
}

Table VotingTable(const mpq_class& quota, const std::vector<mpq_class>& weights) {
  Table t;
  t.n = static_cast<int>(weights.size());
  t.v.assign(std::size_t{1} << t.n, 0);
  for (Mask s = 1; s < t.v.size(); ++s) {
    mpq_class w = 0;
    for (int i = 0; i < t.n; ++i)
      if (s >> i & 1) w += weights[i];
    t.v[s] = w >= quota || s == t.Grand() ? 1 : 0;
  }
  return t;
}

// Random values hard for floating point: wide magnitudes, long fractions, near ties.
Table RandomTable(int n, unsigned seed) {
  std::mt19937_64 random(seed);
  Table t;
  t.n = n;
  t.v.assign(std::size_t{1} << n, 0);
  for (Mask s = 1; s < t.v.size(); ++s) {
    const long base = static_cast<long>(random() % 2000) - 400;
    t.v[s] = Q(base * std::popcount(s), 7) + Q(static_cast<long>(random() % 3), 1000000007);
  }
  t.v[t.Grand()] += 3000;
  return t;
}

Table IntegerTable(int n, unsigned seed) {
  std::mt19937 random(seed);
  Table t;
  t.n = n;
  t.v.assign(std::size_t{1} << n, 0);
  for (Mask s = 1; s < t.v.size(); ++s)
    t.v[s] = static_cast<long>(random() % 7) * std::popcount(s) - 3;
  return t;
}

std::vector<mpq_class> Exact(const api::Solution& s) {
  EXPECT_TRUE(s.Certified) << s.Reason;
  std::vector<mpq_class> x;
  for (const std::string& f : s.Fractions) x.emplace_back(f);
  return x;
}

std::vector<mpq_class> Solved(const api::Game& game, api::Concept c, api::Options options = {}) {
  options.Computed = c;
  return Exact(api::Solve(game, options));
}

// The average marginal contribution over the orders `allowed` keeps.
template <class Allowed>
std::vector<mpq_class> ByOrders(const Table& t, Allowed&& allowed) {
  std::vector<int> order(t.n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<mpq_class> x(t.n, 0);
  long count = 0;
  do {
    if (!allowed(order)) continue;
    ++count;
    Mask s = 0;
    for (int i : order) {
      x[i] += t.v[s | Mask{1} << i] - t.v[s];
      s |= Mask{1} << i;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  for (mpq_class& xi : x) xi /= count;
  return x;
}

std::vector<mpq_class> OwenReference(const Table& t, const std::vector<int>& blockOf) {
  return ByOrders(t, [&](const std::vector<int>& order) {
    // Each block's members come one after another.
    std::vector<bool> closed(t.n, false);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const int b = blockOf[order[k]];
      if (closed[b]) return false;
      if (k + 1 == order.size() || blockOf[order[k + 1]] != b) closed[b] = true;
    }
    return true;
  });
}

Table GraphRestricted(const Table& t, const std::vector<std::pair<int, int>>& edges) {
  Table g = t;
  for (Mask s = 1; s < t.v.size(); ++s) {
    // Components by repeated joining of the edges inside S.
    std::vector<int> part(t.n);
    std::iota(part.begin(), part.end(), 0);
    bool changed = true;
    while (changed) {
      changed = false;
      for (auto [a, b] : edges) {
        if (!(s >> a & 1) || !(s >> b & 1) || part[a] == part[b]) continue;
        const int from = std::max(part[a], part[b]), to = std::min(part[a], part[b]);
        for (int& p : part)
          if (p == from) p = to;
        changed = true;
      }
    }
    g.v[s] = 0;
    for (int r = 0; r < t.n; ++r) {
      Mask c = 0;
      for (int i = 0; i < t.n; ++i)
        if (s >> i & 1 && part[i] == r) c |= Mask{1} << i;
      if (c) g.v[s] += t.v[c];
    }
  }
  return g;
}

std::vector<mpq_class> TauReference(const Table& t) {
  std::vector<mpq_class> M(t.n), m(t.n);
  for (int i = 0; i < t.n; ++i) M[i] = t.v[t.Grand()] - t.v[t.Grand() & ~(Mask{1} << i)];
  for (int i = 0; i < t.n; ++i) {
    bool first = true;
    for (Mask s = 1; s < t.v.size(); ++s) {
      if (!(s >> i & 1)) continue;
      mpq_class r = t.v[s];
      for (int j = 0; j < t.n; ++j)
        if (j != i && s >> j & 1) r -= M[j];
      if (first || r > m[i]) m[i] = r;
      first = false;
    }
  }
  const mpq_class sM = std::accumulate(M.begin(), M.end(), mpq_class(0));
  const mpq_class sm = std::accumulate(m.begin(), m.end(), mpq_class(0));
  const mpq_class lambda = sM == sm ? mpq_class(0) : mpq_class((t.v[t.Grand()] - sm) / (sM - sm));
  std::vector<mpq_class> x;
  for (int i = 0; i < t.n; ++i) x.push_back(m[i] + lambda * (M[i] - m[i]));
  return x;
}

// The voting indices of a simple game by listing every coalition.
std::vector<mpq_class> IndexReference(const Table& t, api::Concept c) {
  const int n = t.n;
  auto wins = [&](Mask s) { return t.v[s] == 1; };
  std::vector<mpq_class> x(n, 0);
  mpq_class total = 0;
  for (Mask s = 0; s < t.v.size(); ++s) {
    std::vector<int> critical;
    if (wins(s))
      for (int i = 0; i < n; ++i)
        if (s >> i & 1 && !wins(s & ~(Mask{1} << i))) critical.push_back(i);
    const bool minimal = wins(s) && static_cast<int>(critical.size()) == std::popcount(s);
    switch (c) {
      case api::Concept::DeeganPackel:
        if (!minimal) break;
        total += 1;
        for (int i : critical) x[i] += mpq_class(1, std::popcount(s));
        break;
      case api::Concept::PublicGood:
        if (!minimal) break;
        for (int i : critical) x[i] += 1, total += 1;
        break;
      case api::Concept::Johnston:
        if (critical.empty()) break;
        total += 1;
        for (int i : critical) x[i] += mpq_class(1, critical.size());
        break;
      case api::Concept::ColemanPrevent:
        if (!wins(s)) break;
        total += 1;
        for (int i : critical) x[i] += 1;
        break;
      default:  // initiate: losing S, i outside, S u i wins
        if (wins(s)) break;
        total += 1;
        for (int i = 0; i < n; ++i)
          if (!(s >> i & 1) && wins(s | Mask{1} << i)) x[i] += 1;
    }
  }
  for (mpq_class& xi : x) xi /= total;
  return x;
}

// max over S with i, without j of v(S) - x(S).
mpq_class Surplus(const Table& t, const std::vector<mpq_class>& x, int i, int j) {
  mpq_class best;
  bool first = true;
  for (Mask s = 1; s < t.Grand(); ++s) {
    if (!(s >> i & 1) || (s >> j & 1)) continue;
    mpq_class e = t.v[s];
    for (int k = 0; k < t.n; ++k)
      if (s >> k & 1) e -= x[k];
    if (first || e > best) best = e;
    first = false;
  }
  return best;
}

// The lexicographic centre of the rows c_r - a_r . x over x(N) = vN: every LP minimises the
// level over the open rows; an open row that cannot get slack at that level is fixed.
std::vector<mpq_class> LexCentreOfRows(int n, const std::vector<std::vector<int>>& a,
                                       const std::vector<mpq_class>& c, const mpq_class& vN) {
  namespace lp = reference::lp;
  std::vector<int> open(a.size());
  std::iota(open.begin(), open.end(), 0);
  std::vector<std::pair<int, mpq_class>> fixed;
  struct Out {
    bool ok = false;
    mpq_class value, t;
    std::vector<mpq_class> x;
  };
  auto solve = [&](const mpq_class* level, int slackOf, bool levelObjective) {
    const int tPlus = 2 * n, tMinus = 2 * n + 1, firstSlack = 2 * n + 2;
    std::vector<lp::SparseColumn> columns(firstSlack + open.size());
    std::vector<mpq_class> b;
    int row = 0;
    auto addRow = [&](const std::vector<int>& coef) {
      for (int i = 0; i < n; ++i)
        if (coef[i] != 0) {
          columns[i].emplace_back(row, coef[i]);
          columns[n + i].emplace_back(row, -coef[i]);
        }
    };
    addRow(std::vector<int>(n, 1));
    b.push_back(vN);
    ++row;
    for (std::size_t k = 0; k < open.size(); ++k) {
      addRow(a[open[k]]);  // a.x + t - slack = c
      columns[tPlus].emplace_back(row, 1);
      columns[tMinus].emplace_back(row, -1);
      columns[firstSlack + k].emplace_back(row, -1);
      b.push_back(c[open[k]]);
      ++row;
    }
    for (const auto& [r, t] : fixed) {
      addRow(a[r]);
      b.push_back(c[r] - t);
      ++row;
    }
    if (level) {
      columns[tPlus].emplace_back(row, 1);
      columns[tMinus].emplace_back(row, -1);
      b.push_back(*level);
      ++row;
    }
    lp::Simplex simplex;
    Out out;
    if (lp::StartFeasible(simplex, columns, b, row) != lp::Outcome::Optimal) return out;
    std::vector<mpq_class> cost(columns.size(), 0);
    if (levelObjective) cost[tPlus] = -1, cost[tMinus] = 1;
    if (slackOf >= 0) cost[firstSlack + slackOf] = 1;
    lp::SetObjective(simplex, cost);
    if (lp::Maximise(simplex) != lp::Outcome::Optimal) return out;
    out.ok = true;
    out.value = simplex.Value();
    for (int i = 0; i < n; ++i)
      out.x.push_back(simplex.ColumnValue(i) - simplex.ColumnValue(n + i));
    out.t = simplex.ColumnValue(tPlus) - simplex.ColumnValue(tMinus);
    return out;
  };
  while (!open.empty()) {
    const Out first = solve(nullptr, -1, true);
    EXPECT_TRUE(first.ok);
    if (!first.ok) return {};
    std::vector<int> still;
    for (std::size_t k = 0; k < open.size(); ++k) {
      const Out most = solve(&first.t, static_cast<int>(k), false);
      EXPECT_TRUE(most.ok);
      if (sgn(most.value) == 0)
        fixed.emplace_back(open[k], first.t);
      else
        still.push_back(open[k]);
    }
    if (still.size() == open.size()) return {};
    open = still;
  }
  return solve(nullptr, -1, false).x;
}

// The modiclus from its definition: the lexicographic centre of e(S) - e(T) over all pairs.
std::vector<mpq_class> ModiclusReference(const Table& t) {
  std::vector<std::vector<int>> a;
  std::vector<mpq_class> c;
  for (Mask s = 0; s < t.v.size(); ++s)
    for (Mask u = 0; u < t.v.size(); ++u) {
      if (s == u) continue;
      std::vector<int> row(t.n);
      for (int i = 0; i < t.n; ++i)
        row[i] = static_cast<int>(s >> i & 1) - static_cast<int>(u >> i & 1);
      a.push_back(row);
      c.push_back(t.v[s] - t.v[u]);
    }
  return LexCentreOfRows(t.n, a, c, t.v[t.Grand()]);
}

TEST(MoreConcepts, ValuesAgainstTheirDefinitions) {
  for (int n = 2; n <= 5; ++n) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const Table t = RandomTable(n, 100 * n + seed);
      const api::Game game = General(t);
      SCOPED_TRACE("n = " + std::to_string(n) + ", seed " + std::to_string(seed));
      // Blocks {1, 2}, {3, ...}, or all players in one block (then Owen is Shapley).
      std::vector<int> blockOf(n, 1);
      blockOf[0] = blockOf[1] = 0;
      api::Options owen;
      owen.Partition = {{1, 2}};
      if (n > 2) owen.Partition.emplace_back();
      for (int i = 3; i <= n; ++i) owen.Partition.back().push_back(i);
      EXPECT_EQ(Solved(game, api::Concept::Owen, owen), OwenReference(t, blockOf));
      api::Options myerson;
      std::vector<std::pair<int, int>> path;
      for (int i = 0; i + 1 < n; ++i) path.emplace_back(i, i + 1);
      if (n >= 4) path.emplace_back(0, n - 1);  // a cycle
      for (auto [a, b] : path) myerson.Edges.emplace_back(a + 1, b + 1);
      EXPECT_EQ(Solved(game, api::Concept::Myerson, myerson),
                ByOrders(GraphRestricted(t, path), [](const std::vector<int>&) { return true; }));
      EXPECT_EQ(Solved(game, api::Concept::Tau), TauReference(t));
      // CIS and ENSC: the standard solution and its dual's, v({i}) and M_i plus equal shares.
      const std::vector<mpq_class> cis = Solved(game, api::Concept::Cis);
      const std::vector<mpq_class> ensc = Solved(game, api::Concept::Ensc);
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(cis[i] - t.v[Mask{1} << i], cis[0] - t.v[1]);
        const mpq_class M = t.v[t.Grand()] - t.v[t.Grand() & ~(Mask{1} << i)];
        EXPECT_EQ(ensc[i] - M, ensc[0] - (t.v[t.Grand()] - t.v[t.Grand() - 1]));
      }
      EXPECT_EQ(std::accumulate(cis.begin(), cis.end(), mpq_class(0)), t.v[t.Grand()]);
      EXPECT_EQ(std::accumulate(ensc.begin(), ensc.end(), mpq_class(0)), t.v[t.Grand()]);
      // Gately: every player's propensity to disrupt (x(N \ i) - v(N \ i)) / (x_i - v({i})) equal.
      const std::vector<mpq_class> g = Solved(game, api::Concept::Gately);
      std::vector<mpq_class> propensity;
      for (int i = 0; i < n; ++i) {
        const Mask others = t.Grand() & ~(Mask{1} << i);
        mpq_class rest = -g[i];
        for (const mpq_class& x : g) rest += x;
        propensity.push_back((rest - t.v[others]) / (g[i] - t.v[Mask{1} << i]));
      }
      EXPECT_EQ(std::count(propensity.begin(), propensity.end(), propensity[0]), n);
    }
  }
}

TEST(MoreConcepts, KernelHoldsTheNucleolusAndTheSurplusesAgreePairByPair) {
  for (int n = 3; n <= 6; ++n) {
    const Table t = RandomTable(n, 7 * n);
    const api::Game game = General(t);
    SCOPED_TRACE("n = " + std::to_string(n));
    for (api::Concept c : {api::Concept::Prekernel, api::Concept::Kernel}) {
      api::Options options;
      options.Computed = c;
      const api::Solution s = api::Solve(game, options);
      ASSERT_TRUE(s.Certified) << s.Reason;
      EXPECT_TRUE(s.SurplusChecked && s.InSet);
      EXPECT_EQ(s.SurplusDifference, "0");
      const std::vector<mpq_class> lp = Solved(
          game, c == api::Concept::Kernel ? api::Concept::Nucleolus : api::Concept::Prenucleolus);
      EXPECT_EQ(Exact(s), lp);
    }
    // Equal division is rarely in the prekernel: the reported difference is the largest pair's.
    std::vector<std::string> point;
    std::vector<mpq_class> x(n, t.v[t.Grand()] / n);
    for (const mpq_class& xi : x) point.push_back(xi.get_str());
    api::Options check;
    check.Computed = api::Concept::Prekernel;
    check.Point = point;
    const api::Solution s = api::Solve(game, check);
    mpq_class best = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (i != j) best = std::max(best, mpq_class(Surplus(t, x, i, j) - Surplus(t, x, j, i)));
    EXPECT_EQ(mpq_class(s.SurplusDifference), best);
    EXPECT_EQ(s.InSet, best == 0);
    EXPECT_EQ(mpq_class(s.SurplusDifference), Surplus(t, x, s.SurplusI - 1, s.SurplusJ - 1) -
                                                  Surplus(t, x, s.SurplusJ - 1, s.SurplusI - 1));
  }
  // Past the value table, a voting game's check runs on its winning table: majority of 21,
  // x = 1/21 each but player 1 up and player 2 down by d; s_21 - s_12 = 2d is the largest.
  const api::Game majority = Voting("11", std::vector<std::string>(21, "1"));
  api::Options shifted;
  shifted.Computed = api::Concept::Prekernel;
  const mpq_class d = Q(1, 1000003);
  shifted.Point.assign(21, "1/21");
  shifted.Point[0] = mpq_class(Q(1, 21) + d).get_str();
  shifted.Point[1] = mpq_class(Q(1, 21) - d).get_str();
  const api::Solution off = api::Solve(majority, shifted);
  EXPECT_FALSE(off.InSet);
  EXPECT_EQ(mpq_class(off.SurplusDifference), 2 * d);
  EXPECT_EQ(std::make_pair(off.SurplusI, off.SurplusJ), std::make_pair(2, 1));
  shifted.Point.assign(21, "1/21");
  EXPECT_TRUE(api::Solve(majority, shifted).InSet);
  // A point off x(N) = v(N) is in neither; one below v({i}) is no imputation.
  const Table glove = VotingTable(2, {1, 1, 1});
  api::Options check;
  check.Computed = api::Concept::Kernel;
  check.Point = {"1/3", "1/3", "1/2"};
  api::Solution s = api::Solve(General(glove), check);
  EXPECT_FALSE(s.InSet);
  EXPECT_EQ(s.NotInSetBecause, "not efficient");
  check.Point = {"1/3", "1/3", "1/3"};
  s = api::Solve(General(glove), check);
  EXPECT_TRUE(s.InSet);
}

TEST(MoreConcepts, ModiclusIsTheLexicographicCentreOfTheExcessDifferences) {
  // Integer values and three players keep the reference's exact simplex over 4^n rows
  // (an LP per open row per level) within seconds.
  std::vector<Table> games = {IntegerTable(2, 3), VotingTable(3, {2, 1, 1})};
  if (!std::getenv("NUCLEOLUS_SANITIZED")) {
    games.push_back(IntegerTable(3, 5));
    games.push_back(IntegerTable(3, 6));
  }
  for (const Table& t : games) {
    SCOPED_TRACE("n = " + std::to_string(t.n));
    EXPECT_EQ(Solved(General(t), api::Concept::Modiclus), ModiclusReference(t));
  }
}

TEST(MoreConcepts, VotingIndicesAgainstTheListingOfTheirDefinition) {
  std::mt19937 random(11);
  for (int k = 0; k < 12; ++k) {
    const int n = 3 + k % 6;
    std::vector<std::string> weights;
    std::vector<mpq_class> exact;
    mpq_class total = 0;
    for (int i = 0; i < n; ++i) {
      const mpq_class w = Q(static_cast<long>(random() % 9), k % 2 == 0 ? 1 : 4);
      weights.push_back(w.get_str());
      exact.push_back(w);
      total += w;
    }
    const mpq_class quota = total * Q(static_cast<long>(random() % 5 + 3), 10) + Q(1, 8);
    const Table t = VotingTable(quota, exact);
    SCOPED_TRACE(k);
    for (api::Concept c :
         {api::Concept::DeeganPackel, api::Concept::PublicGood, api::Concept::Johnston,
          api::Concept::ColemanPrevent, api::Concept::ColemanInitiate})
      EXPECT_EQ(Solved(Voting(quota.get_str(), weights), c), IndexReference(t, c))
          << static_cast<int>(c);
  }
}

TEST(MoreConcepts, ClosedForms) {
  // Symmetric: majority of 5. Every concept gives each player 1/5.
  const api::Game majority = Voting("3", {"1", "1", "1", "1", "1"});
  for (api::Concept c :
       {api::Concept::Modiclus, api::Concept::Prekernel, api::Concept::EqualDivision,
        api::Concept::Cis, api::Concept::Ensc, api::Concept::DeeganPackel, api::Concept::PublicGood,
        api::Concept::Johnston})
    EXPECT_EQ(Solved(majority, c), std::vector<mpq_class>(5, mpq_class(1, 5)))
        << static_cast<int>(c);
  // Veto players 1 and 2 (both needed): tau splits between them, Gately too.
  const api::Game veto = Voting("7", {"3", "3", "1", "1", "1"});
  const std::vector<mpq_class> half = {mpq_class(1, 2), mpq_class(1, 2), 0, 0, 0};
  EXPECT_EQ(Solved(veto, api::Concept::Tau), half);
  EXPECT_EQ(Solved(veto, api::Concept::Gately), half);
  EXPECT_EQ(Solved(veto, api::Concept::Kernel), half);
  // The glove game, one left glove (player 1) and two right: tau (1, 0, 0).
  Table glove;
  glove.n = 3;
  glove.v = {0, 0, 0, 1, 0, 1, 0, 1};
  EXPECT_EQ(Solved(General(glove), api::Concept::Tau), (std::vector<mpq_class>{1, 0, 0}));
  // Myerson on the path 2 - 1 - 3: player 1 links the right gloves to nothing new; the
  // graph restricts nothing that pays, so it is the Shapley value (2/3, 1/6, 1/6).
  api::Options star;
  star.Edges = {{1, 2}, {1, 3}};
  EXPECT_EQ(Solved(General(glove), api::Concept::Myerson, star),
            (std::vector<mpq_class>{mpq_class(2, 3), mpq_class(1, 6), mpq_class(1, 6)}));
  // Owen with the right gloves as one block: 1 and the block split evenly, (1/2, 1/4, 1/4).
  api::Options blocks;
  blocks.Partition = {{1}, {2, 3}};
  EXPECT_EQ(Solved(General(glove), api::Concept::Owen, blocks),
            (std::vector<mpq_class>{mpq_class(1, 2), mpq_class(1, 4), mpq_class(1, 4)}));
  // Apex game of n players: the apex (weight n - 2) with any one other, or all the others.
  for (int n : {8, 30}) {
    std::vector<std::string> weights(n, "1");
    weights[0] = std::to_string(n - 2);
    const api::Game apex = Voting(std::to_string(n - 1), weights);
    SCOPED_TRACE(n);
    std::vector<mpq_class> pgi(n, Q(2, 3 * (n - 1))), dp(n, (Q(1, 2) + Q(1, n - 1)) / n);
    pgi[0] = mpq_class(1, 3);
    dp[0] = Q(n - 1, 2 * n);
    EXPECT_EQ(Solved(apex, api::Concept::PublicGood), pgi);
    EXPECT_EQ(Solved(apex, api::Concept::DeeganPackel), dp);
    // Johnston: the apex alone is critical with 2 .. n - 2 others, both with one, the others
    // all in their coalition of n - 1; 2^(n-1) - 1 vulnerable coalitions.
    const mpq_class vulnerable((mpz_class(1) << (n - 1)) - 1);
    std::vector<mpq_class> johnston(n, (Q(1, 2) + Q(1, n - 1)) / vulnerable);
    johnston[0] = (Q(n - 1, 2) + mpq_class((mpz_class(1) << (n - 1)) - n - 1)) / vulnerable;
    EXPECT_EQ(Solved(apex, api::Concept::Johnston), johnston);
    const api::Solution s = [&] {
      api::Options o;
      o.Computed = api::Concept::DeeganPackel;
      return api::Solve(apex, o);
    }();
    EXPECT_EQ(s.Method, n > 20 ? "weight table" : "coalition listing");
  }
}

TEST(MoreConcepts, WeightTablesAgreeWithTheListing) {
  std::mt19937 random(5);
  for (int k = 0; k < 20; ++k) {
    const int n = 2 + k % 11;
    std::vector<std::int64_t> w;
    std::vector<mpq_class> exact;
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
      w.push_back(random() % (k < 10 ? 4 : 40));  // many equal weights, and zeros
      exact.push_back(w.back());
      total += w.back();
    }
    if (total == 0) continue;
    const std::int64_t quota = 1 + static_cast<std::int64_t>(random() % total);
    const Table t = VotingTable(quota, exact);
    std::vector<std::vector<mpz_class>> byList(n, std::vector<mpz_class>(n + 1, 0)),
        critical = byList;
    mpz_class winning = 0;
    for (Mask s = 1; s < t.v.size(); ++s) {
      if (t.v[s] != 1 || s == t.Grand()) continue;
      ++winning;
      std::vector<int> crit;
      for (int i = 0; i < n; ++i)
        if (s >> i & 1 && t.v[s & ~(Mask{1} << i)] != 1) crit.push_back(i);
      for (int i : crit) critical[i][crit.size()] += 1;
      bool minimal = true;
      for (int i = 0; i < n; ++i)
        if (s >> i & 1 && t.v[s & ~(Mask{1} << i)] == 1) minimal = false;
      if (minimal)
        for (int i = 0; i < n; ++i)
          if (s >> i & 1) byList[i][std::popcount(s)] += 1;
    }
    // Above, N counted only when its weight reaches the quota (as the table counts it).
    const bool grandWins = total >= quota;
    if (grandWins) {
      ++winning;
      std::vector<int> crit;
      for (int i = 0; i < n; ++i)
        if (t.v[t.Grand() & ~(Mask{1} << i)] != 1) crit.push_back(i);
      for (int i : crit) critical[i][crit.size()] += 1;
      bool minimal = true;
      for (int i = 0; i < n; ++i)
        if (t.v[t.Grand() & ~(Mask{1} << i)] == 1) minimal = false;
      if (minimal)
        for (int i = 0; i < n; ++i) byList[i][n] += 1;
    }
    SCOPED_TRACE(k);
    EXPECT_EQ(nucleolus::MinimalWinningByTable(w, quota), byList);
    EXPECT_EQ(nucleolus::WinningByTable(w, quota), winning);
    EXPECT_EQ(nucleolus::CriticalByTable(w, quota), critical);
  }
  // Past 64-bit counts: 90 equal players, quota 46: C(90, 46) minimal winning coalitions.
  const std::vector<std::int64_t> equal(90, 1);
  mpz_class choose;
  mpz_bin_uiui(choose.get_mpz_t(), 89, 45);
  EXPECT_EQ(nucleolus::MinimalWinningByTable(equal, 46)[7][46], choose);
}

TEST(MoreConcepts, Refusals) {
  const api::Game majority = Voting("3", {"1", "1", "1", "1", "1"});
  api::Options o;
  o.Computed = api::Concept::Tau;
  EXPECT_THROW(api::Solve(majority, o), api::GameError);  // no veto player: not quasi-balanced
  o.Computed = api::Concept::Owen;
  EXPECT_THROW(api::Solve(majority, o), api::Error);  // no partition
  o.Partition = {{1, 2}, {3, 4}};
  EXPECT_THROW(api::Solve(majority, o), api::GameError);  // player 5 left out
  o.Partition = {{1, 2}, {2, 3, 4, 5}};
  EXPECT_THROW(api::Solve(majority, o), api::Error);  // player 2 twice
  o.Computed = api::Concept::Myerson;
  o.Partition.clear();
  o.Edges = {{1, 6}};
  EXPECT_THROW(api::Solve(majority, o), api::GameError);
  o.Computed = api::Concept::Johnston;
  o.Edges.clear();
  EXPECT_THROW(api::Solve(General(RandomTable(3, 1)), o), api::GameError);  // not a voting game
  // 29 players, past the listing, and weights too wide for a table.
  std::vector<std::string> wide(29, "1000000000007");
  wide[0] = "1";
  EXPECT_THROW(api::Solve(Voting("14000000000000", wide), o), api::GameError);
  o.Computed = api::Concept::Modiclus;
  EXPECT_THROW(api::Solve(General(RandomTable(11, 1)), o), api::GameError);
  o.Computed = api::Concept::Gately;
  EXPECT_THROW(api::Solve(majority, o), api::GameError);
}

TEST(MoreConcepts, CommandLine) {
  using testsupport::RunProgram;
  const std::string game = "6 4 3 2 2\n";
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--voting", "--exact"});
    args.push_back("-");
    return RunProgram(NUCLEOLUS_BINARY, args, game);
  };
  testsupport::ProgramRun r = run({"--concept", "owen", "--partition", "1,2/3,4"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output,
            "voting game, 4 players, quota 6\nconcept: owen\nx_1 = 1/2\nx_2 = 1/2\nx_3 = 0\nx_4 = 0\n"
            "exact, by the value table\n");
  r = run({"--concept", "public-good"});
  EXPECT_EQ(r.output,
            "voting game, 4 players, quota 6\nconcept: public-good\nx_1 = 1/3\nx_2 = 2/9\nx_3 = 2/9\nx_4 = 2/9\n"
            "minimal winning coalitions with each player: 3 2 2 2\ntheir sum: 9\nexact, by the "
            "coalition listing\n");
  r = run({"--concept", "kernel", "--point", "1/4,1/4,1/4,1/4"});
  EXPECT_EQ(r.output,
            "voting game, 4 players, quota 6\nconcept: kernel\nx_1 = 1/4\nx_2 = 1/4\nx_3 = 1/4\nx_4 = 1/4\n"
            "largest surplus difference: 1/4 (s_1,2 - s_2,1)\nin the kernel: no\n");
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--concept", "owen"},
                                              {"--concept", "owen", "--partition", "1,2//3"},
                                              {"--concept", "owen", "--partition", "1,+2/3,4"},
                                              {"--concept", "myerson", "--edges", "1-2-3"},
                                              {"--concept", "myerson", "--edges", "1-x"},
                                              {"--concept", "tau", "--edges", "1-2"},
                                              {"--concept", "kernel", "--point", "1/4,,1/4"},
                                              {"--concept", "shapley", "--point", "1"}})
    EXPECT_EQ(run(bad).exitStatus, 2) << bad[1] << ' ' << bad.back();
  EXPECT_EQ(run({"--concept", "myerson", "--edges", "1-5"}).exitStatus, 1);
  EXPECT_EQ(run({"--concept", "kernel", "--point", "1,0"}).exitStatus, 1);
}

// The guide's command lines and their outputs, run from the repository's root.
TEST(MoreConcepts, GuideExamples) {
  const std::string root = EXAMPLES_DIR "/..";
  std::ifstream file(EXAMPLES_DIR "/concepts-more/commands.txt");
  std::stringstream text;
  text << file.rdbuf();
  std::ifstream guideFile(EXAMPLES_DIR "/../docs/concepts-more.md");
  std::stringstream guide;
  guide << guideFile.rdbuf();
  std::string block;
  int run = 0;
  const auto check = [&] {
    if (block.empty()) return;
    const std::string command = block.substr(0, block.find('\n'));
    const std::string expected = block.substr(command.size() + 1);
    testsupport::ShellRun r = testsupport::RunShell(
        "cd " + testsupport::ShellQuote(root) + " && " + testsupport::ShellQuote(NUCLEOLUS_BINARY) +
        command.substr(std::string("$ nucleolus").size()));
    EXPECT_EQ(r.Status, 0) << command;
    EXPECT_EQ(r.Out, expected) << command;
    // The page shows the same lines, indented.
    std::string indented;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) indented += "    " + line + "\n";
    EXPECT_NE(guide.str().find(indented), std::string::npos) << command;
    ++run;
    block.clear();
  };
  for (std::string line; std::getline(text, line);) {
    if (line.empty())
      check();
    else
      block += line + "\n";
  }
  check();
  EXPECT_GT(run, 0);
}

}  // namespace
