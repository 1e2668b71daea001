// The voting oracles against a plain scan of every coalition on small random games, and
// the weight tables on games too large to scan. Payoffs are mostly multiples of 1/16, so
// that ties are real ties; weights are integers, or tenths decided exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "reading/game_reader.hpp"
#include "settled_directions.hpp"
#include "oracles/voting_enumeration.hpp"
#include "oracles/voting_oracle.hpp"
#include "oracles/voting_weight_dp.hpp"
#include "integer_voting_game.hpp"

namespace nucleolus {
namespace {

using testing_mod_p::Incidence;
using testing_mod_p::kP;
using testing_mod_p::NullSpace;
using testing_mod_p::SubMod;

// Quota and weights in tenths, read as decimals.
Game TenthsGame(std::int64_t quota, const std::vector<std::int64_t>& tenths) {
  Game g = IntegerGame(quota, tenths);
  g.IntegerWeights = false;
  g.IntegerWeightValues.clear();
  g.Quota = static_cast<double>(quota) / 10;
  for (std::size_t i = 0; i < tenths.size(); ++i) g.Weights[i] = static_cast<double>(tenths[i]) / 10;
  g.ExactVoting.DecimalPlaces = 1;
  return g;
}

struct Scanned {
  std::uint64_t Mask;
  double Excess;
};

// Every unsettled proper coalition above the threshold, largest excess first. Weights in
// the game's integers (tenths for a decimal game), so winning is decided exactly.
std::vector<Scanned> Scan(std::int64_t quota, const std::vector<std::int64_t>& weights,
                          const OracleQuery& query) {
  const int n = static_cast<int>(weights.size());
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  std::vector<Scanned> all;
  for (std::uint64_t mask = 1; mask < grand; ++mask) {
    std::int64_t w = 0;
    double x = 0;
    for (int i = 0; i < n; ++i)
      if (mask >> i & 1) w += weights[i], x += query.Payoffs[i];
    const double excess = (w >= quota ? 1.0 : 0.0) - x;
    if (!(excess > query.Threshold)) continue;
    bool settled = query.Settled != nullptr;
    for (std::size_t d = 0; settled && d < query.Settled->Directions.size(); ++d) {
      std::uint64_t sum = 0;
      for (int i = 0; i < n; ++i)
        if (mask >> i & 1) sum = (sum + query.Settled->Directions[d][i]) % kP;
      settled = sum == 0;
    }
    if (!settled) all.push_back({mask, excess});
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Scanned& a, const Scanned& b) { return a.Excess > b.Excess; });
  return all;
}

// The oracle's answer is some valid choice of the scan's best: as many, the same excesses
// in order, each coalition proper, unsettled, distinct and reported with its excess.
// `all` is the scan at threshold -infinity with the query's settled space.
void ExpectAgrees(std::int64_t quota, const std::vector<std::int64_t>& weights,
                  const OracleQuery& query, const std::vector<Scanned>& all,
                  const std::vector<Violation>& got) {
  const int n = static_cast<int>(weights.size());
  std::size_t above = 0;
  while (above < all.size() && all[above].Excess > query.Threshold) ++above;
  const std::vector<Scanned> want(all.begin(), all.begin() + above);
  ASSERT_EQ(got.size(), std::min<std::size_t>(want.size(), query.MaxCount));
  std::set<std::uint64_t> seen;
  for (std::size_t r = 0; r < got.size(); ++r) {
    const std::uint64_t mask = got[r].Members.Mask();
    ASSERT_EQ(got[r].Members.Words.size(), 1u);
    ASSERT_TRUE(mask != 0 && mask != (std::uint64_t{1} << n) - 1) << mask;
    ASSERT_TRUE(seen.insert(mask).second) << "listed twice: " << mask;
    std::int64_t w = 0;
    double x = 0;
    for (int i = 0; i < n; ++i)
      if (mask >> i & 1) w += weights[i], x += query.Payoffs[i];
    EXPECT_NEAR(got[r].Excess, (w >= quota ? 1.0 : 0.0) - x, 1e-12) << mask;
    EXPECT_GT(got[r].Excess, query.Threshold);
    EXPECT_NEAR(got[r].Excess, want[r].Excess, 1e-12) << "rank " << r;
    if (query.Settled != nullptr) {
      EXPECT_FALSE(query.Settled->IsSettled(got[r].Members));
    }
  }
}

void ExpectAgrees(std::int64_t quota, const std::vector<std::int64_t>& weights,
                  const OracleQuery& query, const std::vector<Violation>& got) {
  OracleQuery everything = query;
  everything.Threshold = -1e300;
  ExpectAgrees(quota, weights, query, Scan(quota, weights, everything), got);
}

struct RandomCase {
  std::int64_t Quota;
  std::vector<std::int64_t> Weights;
  std::vector<double> Payoffs;
};

RandomCase MakeCase(std::mt19937_64& rng, bool allowNegative) {
  RandomCase c;
  const int n = std::uniform_int_distribution<int>(3, 14)(rng);
  const int style = std::uniform_int_distribution<int>(0, 4)(rng);
  std::uniform_int_distribution<std::int64_t> small(0, 9), large(1, 60);
  const std::int64_t equal = large(rng);
  for (int i = 0; i < n; ++i) {
    std::int64_t w = 0;
    switch (style) {
      case 0: w = small(rng); break;                      // zeros among them
      case 1: w = equal; break;                           // all equal
      case 2: w = i % 3 == 0 ? equal : small(rng); break;  // a few equal
      case 3: w = large(rng); break;
      default: w = small(rng) - (allowNegative ? 3 : 0); break;
    }
    c.Weights.push_back(w);
  }
  std::int64_t positive = 0;
  for (std::int64_t w : c.Weights) positive += std::max<std::int64_t>(w, 0);
  // Mostly a quota inside the range of weights; sometimes one above every sum or at 0.
  const int q = std::uniform_int_distribution<int>(0, 9)(rng);
  if (q == 0) c.Quota = positive + 1;
  else if (q == 1) c.Quota = std::uniform_int_distribution<std::int64_t>(-2, 0)(rng);
  else if (q == 2 && !c.Weights.empty()) c.Quota = *std::max_element(c.Weights.begin(), c.Weights.end());
  else c.Quota = std::uniform_int_distribution<std::int64_t>(1, std::max<std::int64_t>(positive, 1))(rng);
  // Payoffs: a coarse grid (many ties), some negative for the prenucleolus; sometimes a
  // perturbation of round-off size, which must not change which coalitions tie.
  const bool negative = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
  const bool noise = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
  std::uniform_int_distribution<int> grid(negative ? -6 : 0, 8);
  for (int i = 0; i < n; ++i) {
    double x = grid(rng) / 16.0;
    if (noise) x += std::uniform_int_distribution<int>(-2, 2)(rng) * 1e-16;
    c.Payoffs.push_back(x);
  }
  return c;
}

// A settled space from N and one or two random coalitions, sometimes also single players
// (as when players are fixed at their bounds); or none.
std::vector<SettledSpace> SettledSpaces(int n, std::mt19937_64& rng) {
  std::vector<SettledSpace> spaces;
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  std::uniform_int_distribution<std::uint64_t> anyMask(1, grand - 1);
  for (int extra = 1; extra <= 2; ++extra) {
    std::vector<std::vector<std::uint64_t>> rows{Incidence(n, grand)};
    for (int e = 0; e < extra; ++e) rows.push_back(Incidence(n, anyMask(rng)));
    if (extra == 2) rows.push_back(Incidence(n, std::uint64_t{1} << (rng() % n)));
    spaces.push_back(NullSpace(n, rows, 1 + static_cast<int>(rng() % 3), rng));
  }
  return spaces;
}

TEST(VotingOracle, AgreesWithAScanOnRandomGames) {
  std::mt19937_64 rng(20261223);
  for (int trial = 0; trial < 200; ++trial) {
    const RandomCase c = MakeCase(rng, true);
    const int n = static_cast<int>(c.Weights.size());
    const Game game = IntegerGame(c.Quota, c.Weights);
    const std::unique_ptr<Oracle> dp = MakeVotingOracle(game);
    const std::unique_ptr<Oracle> scan = MakeVotingEnumerationOracle(game);
    std::vector<SettledSpace> spaces = SettledSpaces(n, rng);
    std::vector<const SettledSpace*> settled{nullptr, &spaces[0], &spaces[1]};
    for (const SettledSpace* space : settled) {
      const std::vector<Scanned> all = Scan(c.Quota, c.Weights, {c.Payoffs, -1e300, 1, space});
      // Thresholds off the payoff grid, so that round-off cannot decide which side a sum is.
      for (const auto& [maxCount, threshold] : {std::pair{1, -10.0}, {3, 0.01}, {40, -0.26},
                                               {700, -10.0}, {40, 0.3}, {5, -0.26}}) {
        OracleQuery query{c.Payoffs, threshold, maxCount, space};
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n << " q " << c.Quota
                                        << " max " << maxCount << " t " << threshold);
        {
          SCOPED_TRACE("weight tables");
          ExpectAgrees(c.Quota, c.Weights, query, all, dp->MostViolated(query));
        }
        {
          SCOPED_TRACE("enumeration");
          ExpectAgrees(c.Quota, c.Weights, query, all, scan->MostViolated(query));
        }
        if (testing::Test::HasFatalFailure()) return;
      }
    }
    EXPECT_EQ(dp->Counters().CutShort, 0);
  }
}

TEST(VotingOracle, DecimalWeightsAreDecidedExactly) {
  // 0.7 + 0.1 is below 0.8 in double; exactly it reaches the quota.
  const std::vector<std::int64_t> tenths{7, 1, 5};
  const Game game = TenthsGame(8, tenths);
  const std::unique_ptr<Oracle> oracle = MakeVotingOracle(game);
  const std::vector<double> x{0.25, 0.25, 0.5};
  const OracleQuery query{x, -10.0, 100, nullptr};
  ExpectAgrees(8, tenths, query, oracle->MostViolated(query));
  // The same numbers as fractions (as for tokens the doubles cannot recover).
  Game fractions = game;
  for (std::int64_t t : {std::int64_t{8}, std::int64_t{7}, std::int64_t{1}, std::int64_t{5}})
    fractions.ExactVoting.Rationals.push_back(mpq_class(t, 10));
  ExpectAgrees(8, tenths, query, MakeVotingOracle(fractions)->MostViolated(query));

  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 60; ++trial) {
    const RandomCase c = MakeCase(rng, false);
    const Game g = TenthsGame(c.Quota, c.Weights);
    const std::unique_ptr<Oracle> o = MakeVotingOracle(g);
    std::vector<SettledSpace> spaces = SettledSpaces(static_cast<int>(c.Weights.size()), rng);
    for (const SettledSpace* space : std::vector<const SettledSpace*>{nullptr, &spaces[1]}) {
      const OracleQuery q{c.Payoffs, -0.25, 7, space};
      SCOPED_TRACE(testing::Message() << "trial " << trial);
      ExpectAgrees(c.Quota, c.Weights, q, o->MostViolated(q));
    }
  }
}

// Enough players for the enumeration to split the masks among threads and merge.
TEST(VotingOracle, ThreadsOfTheEnumerationMergeTheirBest) {
  std::mt19937_64 rng(19);
  const int n = 19;
  std::vector<std::int64_t> tenths(n);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) {
    tenths[i] = std::uniform_int_distribution<std::int64_t>(1, 40)(rng);
    x[i] = std::uniform_int_distribution<int>(0, 6)(rng) / 64.0;
  }
  std::int64_t total = 0;
  for (std::int64_t t : tenths) total += t;
  const Game game = TenthsGame(total / 2, tenths);
  const std::unique_ptr<Oracle> oracle = MakeVotingOracle(game);
  std::vector<SettledSpace> spaces = SettledSpaces(n, rng);
  for (const SettledSpace* space : std::vector<const SettledSpace*>{nullptr, &spaces[1]}) {
    const std::vector<Scanned> all = Scan(total / 2, tenths, {x, -1e300, 1, space});
    for (const auto& [maxCount, threshold] : {std::pair{50, -10.0}, {7, 0.01}}) {
      const OracleQuery query{x, threshold, maxCount, space};
      ExpectAgrees(total / 2, tenths, query, all, oracle->MostViolated(query));
    }
  }
}

TEST(VotingOracle, SettledSpaceWithoutDirectionsSettlesEverything) {
  const Game game = IntegerGame(3, {2, 2, 1, 1});
  SettledSpace all;
  all.Players = 4;
  const std::vector<double> x{0, 0, 0, 0};
  for (const std::unique_ptr<Oracle>& o : {MakeVotingOracle(game), MakeVotingEnumerationOracle(game)})
    EXPECT_TRUE(o->MostViolated({x, -10.0, 10, &all}).empty());
}

// Too large for the tables, a negative weight (which the search does not take) and too many
// players to list: refused as a file it cannot use.
TEST(VotingOracle, GamesNeitherOracleTakesAreRefused) {
  Game game = IntegerGame(20'000'000'001, std::vector<std::int64_t>(40, 1'000'000'000));
  game.IntegerWeightValues[0] = 999'999'999;  // no common divisor to shrink the tables
  game.IntegerWeightValues[1] = -1, game.Weights[1] = -1;
  game.Source = "big.txt";
  EXPECT_THROW(MakeVotingOracle(game), GameReadError);
  game.Players = 30;
  game.Weights.resize(30), game.IntegerWeightValues.resize(30);
  EXPECT_NO_THROW(MakeVotingOracle(game));  // the enumeration takes it
}

// Least cost of a coalition of weight >= quota, by the textbook table over weights.
double LeastWinningCost(std::int64_t quota, const std::vector<std::int64_t>& w, const std::vector<double>& x) {
  std::vector<double> best(quota + 1, 1e300);
  best[0] = 0;
  for (std::size_t i = 0; i < w.size(); ++i)
    for (std::int64_t r = quota; r >= 0; --r) {
      const std::int64_t from = std::max<std::int64_t>(0, r - w[i]);
      best[r] = std::min(best[r], best[from] + x[i]);
    }
  return best[quota];
}

// Least cost of a coalition of weight <= capacity (the empty one included).
double LeastLosingCost(std::int64_t capacity, const std::vector<std::int64_t>& w, const std::vector<double>& x) {
  std::vector<double> best(capacity + 1, 0.0);
  for (std::size_t i = 0; i < w.size(); ++i)
    for (std::int64_t c = capacity; c >= w[i]; --c) best[c] = std::min(best[c], best[c - w[i]] + x[i]);
  return best[capacity];
}

TEST(VotingOracle, HundredPlayersMatchThePlainTables) {
  std::mt19937_64 rng(100);
  const int n = 100;
  std::vector<std::int64_t> w(n);
  std::vector<double> x(n);
  std::int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    w[i] = std::uniform_int_distribution<std::int64_t>(1, 1000)(rng);
    x[i] = std::uniform_real_distribution<double>(0.0, 0.02)(rng);
    total += w[i];
  }
  const std::int64_t quota = total / 2 + 1;
  const Game game = IntegerGame(quota, w);
  const std::unique_ptr<Oracle> oracle = MakeVotingOracle(game);
  const std::vector<Violation> got = oracle->MostViolated({x, -10.0, 40, nullptr});
  ASSERT_EQ(got.size(), 40u);
  EXPECT_NEAR(got[0].Excess, 1.0 - LeastWinningCost(quota, w, x), 1e-12);
  std::set<Coalition> seen;
  for (std::size_t r = 0; r < got.size(); ++r) {
    std::int64_t weight = 0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
      if (got[r].Members.Has(i)) weight += w[i], sum += x[i];
    EXPECT_GE(weight, quota);
    EXPECT_NEAR(got[r].Excess, 1.0 - sum, 1e-12);
    if (r > 0) {
      EXPECT_LE(got[r].Excess, got[r - 1].Excess);
    }
    EXPECT_TRUE(seen.insert(got[r].Members).second);
  }

  // Payoffs of both signs (the prenucleolus), the light players' negative, so that a
  // losing coalition comes first.
  for (int i = 0; i < n; ++i)
    x[i] = w[i] > 500 ? 0.1 : std::uniform_real_distribution<double>(-0.021, -0.019)(rng);
  const double losing = -LeastLosingCost(quota - 1, w, x);  // a negative cost: nonempty
  const double winning = 1.0 - LeastWinningCost(quota, w, x);
  ASSERT_GT(losing, winning);
  const std::vector<Violation> mixed = oracle->MostViolated({x, -10.0, 40, nullptr});
  ASSERT_EQ(mixed.size(), 40u);
  EXPECT_NEAR(mixed[0].Excess, std::max(losing, winning), 1e-12);
}

// 30 interchangeable players with no weight in any settled direction: every choice of 21
// of them ties and is settled (C(30, 21) coalitions), and the next ones are found at once.
TEST(VotingOracle, SettledTiesAmongEqualPlayersArePassedOverAsOne) {
  const int n = 40;
  const Game game = IntegerGame(21, std::vector<std::int64_t>(n, 1));
  const std::vector<double> x(n, 1.0 / n);
  std::mt19937_64 rng(3);
  SettledSpace space;
  space.Players = n;
  for (int d = 0; d < 2; ++d) {
    std::vector<std::uint64_t> v(n, 0);
    std::uint64_t sum = 0;
    for (int i = 30; i < n - 1; ++i) v[i] = rng() % kP, sum = (sum + v[i]) % kP;
    v[n - 1] = SubMod(0, sum);
    space.Directions.push_back(v);
  }
  const std::unique_ptr<Oracle> oracle = MakeVotingOracle(game);
  const std::vector<Violation> got = oracle->MostViolated({x, -10.0, 32, &space});
  ASSERT_EQ(got.size(), 32u);
  for (const Violation& v : got) {
    EXPECT_EQ(v.Members.Size(), 21);
    EXPECT_FALSE(space.IsSettled(v.Members));
    EXPECT_NEAR(v.Excess, 1.0 - 21.0 / n, 1e-12);
  }
  EXPECT_EQ(oracle->Counters().CutShort, 0);
  EXPECT_GE(oracle->Counters().SettledPassedOver, 1);
}

// Ties that no class merges (distinct weights) among settled coalitions: the query stops
// at its work limit, says so, and what it returns is still right.
TEST(VotingOracle, EndlessSettledTiesStopAtTheLimit) {
  const int n = 34;
  std::vector<std::int64_t> w(n, 1);
  for (int i = 0; i < 30; ++i) w[i] = 100 + i;
  const Game game = IntegerGame(1605, w);
  const std::vector<double> x(n, 1.0 / n);
  SettledSpace space;
  space.Players = n;
  space.Directions.push_back(std::vector<std::uint64_t>(n, 0));
  space.Directions[0][30] = 1, space.Directions[0][31] = kP - 1;
  const std::unique_ptr<Oracle> oracle = MakeVotingOracle(game);
  const std::vector<Violation> got = oracle->MostViolated({x, -10.0, 8, &space});
  EXPECT_EQ(oracle->Counters().CutShort, 1);
  for (const Violation& v : got) {
    EXPECT_FALSE(space.IsSettled(v.Members));
    std::int64_t weight = 0;
    for (int i = 0; i < n; ++i)
      if (v.Members.Has(i)) weight += w[i];
    EXPECT_NEAR(v.Excess, (weight >= 1605 ? 1.0 : 0.0) - v.Members.Size() * (1.0 / n), 1e-12);
  }
}

}  // namespace
}  // namespace nucleolus
