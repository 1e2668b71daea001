// The general oracle against a plain scan of every coalition, on small games with settled
// coalitions present. Values and payoffs are multiples of 1/8, so every excess is exact
// and ties are real ties.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "oracles/general_oracle.hpp"
#include "settled_directions.hpp"

namespace nucleolus {
namespace {

using testing_mod_p::NullSpace;

struct Fixture {
  Game G;
  std::vector<double> X;
};

// valueRange 0: v(S) a multiple of 1/8 up to 100|S|; otherwise an integer in [0, valueRange]
// (few distinct values: many ties).
Fixture RandomGame(int n, int valueRange, std::mt19937_64& rng) {
  Fixture f;
  f.G.Players = n;
  f.G.Values.assign(std::size_t{1} << n, 0.0);
  for (std::uint64_t mask = 1; mask < f.G.Values.size(); ++mask) {
    const int size = std::popcount(mask);
    f.G.Values[mask] = valueRange == 0
                           ? std::uniform_int_distribution<int>(0, 800 * size)(rng) / 8.0
                           : std::uniform_int_distribution<int>(0, valueRange)(rng);
  }
  for (int i = 0; i < n; ++i)
    f.X.push_back(valueRange == 0 ? std::uniform_int_distribution<int>(0, 800)(rng) / 8.0
                                  : std::uniform_int_distribution<int>(0, 2)(rng) / 4.0);
  return f;
}

// The answer this oracle gives: larger excess first, then the smaller mask.
std::vector<std::pair<double, std::uint64_t>> Scan(const Fixture& f, const OracleQuery& q) {
  const int n = f.G.Players;
  // Sums of multiples of 1/8 this small are exact in any order.
  std::vector<double> x(f.G.Values.size(), 0.0);
  std::vector<std::pair<double, std::uint64_t>> all;
  for (std::uint64_t mask = 1; mask + 1 < f.G.Values.size(); ++mask) {
    x[mask] = x[mask & (mask - 1)] + f.X[std::countr_zero(mask)];
    const double excess = f.G.Values[mask] - x[mask];
    if (!(excess > q.Threshold)) continue;
    if (q.Settled != nullptr && q.Settled->IsSettled(Coalition::FromMask(n, mask))) continue;
    all.push_back({excess, mask});
  }
  const auto before = [](const auto& a, const auto& b) {
    return a.first > b.first || (a.first == b.first && a.second < b.second);
  };
  const std::size_t keep = std::min(all.size(), static_cast<std::size_t>(q.MaxCount));
  std::partial_sort(all.begin(), all.begin() + keep, all.end(), before);
  all.resize(keep);
  return all;
}

void ExpectEqual(const std::vector<Violation>& got, const std::vector<std::pair<double, std::uint64_t>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Members.Words.size(), 1u);
    EXPECT_EQ(got[i].Members.Mask(), want[i].second) << "rank " << i;
    EXPECT_EQ(got[i].Excess, want[i].first) << "rank " << i;
  }
}

void ExpectMatchesScan(const Fixture& f, const OracleQuery& q) {
  ExpectEqual(MakeGeneralOracle(f.G)->MostViolated(q), Scan(f, q));
}

// Rows fixed by an imagined solver: N, some random coalitions, perhaps a player at its bound.
std::vector<std::uint64_t> FixedRows(int n, int coalitions, bool player, std::mt19937_64& rng) {
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  std::vector<std::uint64_t> rows{grand};
  std::uniform_int_distribution<std::uint64_t> proper(1, grand - 1);
  for (int c = 0; c < coalitions; ++c) rows.push_back(proper(rng));
  if (player) rows.push_back(std::uint64_t{1} << (n - 1));
  return rows;
}

TEST(GeneralOracle, MatchesScanOnSmallGames) {
  struct Case {
    int ValueRange;      // see RandomGame
    int FixedCoalitions;  // -1: no settled space at all
    bool FixedPlayer;
    int MaxCount;
  };
  const Case cases[] = {
      {0, -1, false, 1},      {0, -1, false, 1 << 20}, {0, 0, false, 5},  {0, 2, false, 7},
      {0, 3, true, 1 << 20},  {3, -1, false, 4},       {3, 1, false, 9},  {2, 2, true, 1 << 20},
      {3, 4, false, 1},
  };
  std::mt19937_64 rng(20261223);
  for (int n = 3; n <= 13; ++n) {  // from n = 12 on, blocks have high bits
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "n " << n << " range " << c.ValueRange << " fixed "
                                      << c.FixedCoalitions << " max " << c.MaxCount);
      const Fixture f = RandomGame(n, c.ValueRange, rng);
      SettledSpace settled;
      if (c.FixedCoalitions >= 0)
        settled = NullSpace(n, FixedRows(n, c.FixedCoalitions, c.FixedPlayer, rng), 3, rng);
      const auto all = Scan(f, {f.X, -1e300, 1 << 30, nullptr});
      // Thresholds: below everything, at an attained excess (strictly above it counts), and
      // above everything.
      for (double threshold : {-1e300, all[all.size() / 2].first, all.front().first + 1}) {
        ExpectMatchesScan(f, {f.X, threshold, c.MaxCount, c.FixedCoalitions >= 0 ? &settled : nullptr});
      }
    }
  }
}

TEST(GeneralOracle, SettledCoalitionsAreSkippedEvenWhenLargest) {
  std::mt19937_64 rng(7);
  Fixture f = RandomGame(6, 0, rng);
  const std::uint64_t fixed = 0b001011;
  f.G.Values[fixed] = 1e6;  // by far the largest excess, but settled
  f.G.Values[fixed ^ 0b111111] = 1e6 - 1;  // its complement, settled too since N is fixed
  SettledSpace settled = NullSpace(6, {0b111111, fixed}, 2, rng);
  const std::unique_ptr<Oracle> oracle = MakeGeneralOracle(f.G);
  const std::vector<Violation> got = oracle->MostViolated({f.X, -1e300, 3, &settled});
  EXPECT_GE(oracle->Counters().SettledPassedOver, 2);
  EXPECT_EQ(oracle->Counters().CutShort, 0);
  ASSERT_EQ(got.size(), 3u);
  for (const Violation& v : got) {
    EXPECT_NE(v.Members.Mask(), fixed);
    EXPECT_NE(v.Members.Mask(), fixed ^ 0b111111);
  }
  ExpectMatchesScan(f, {f.X, -1e300, 3, &settled});
}

TEST(GeneralOracle, NothingToReport) {
  std::mt19937_64 rng(3);
  const Fixture f = RandomGame(5, 0, rng);
  const std::unique_ptr<Oracle> oracle = MakeGeneralOracle(f.G);
  EXPECT_TRUE(oracle->MostViolated({f.X, -1e300, 0, nullptr}).empty());
  SettledSpace everything;  // no direction left: the fixed rows have rank n
  everything.Players = 5;
  EXPECT_TRUE(oracle->MostViolated({f.X, -1e300, 10, &everything}).empty());
  // The empty set and N never appear, even when their excess (0) passes the threshold.
  const std::vector<Violation> all = oracle->MostViolated({f.X, -1e300, 1 << 20, nullptr});
  EXPECT_EQ(all.size(), 30u);
}

// Games large enough for the pass to use several threads: the answer, ties included, does not
// depend on their number.
TEST(GeneralOracle, SameAnswerOnAnyNumberOfThreads) {
  std::mt19937_64 rng(11);
  for (int n : {19, 20}) {  // two and four threads at most
    const Fixture f = RandomGame(n, 3, rng);
    const SettledSpace settled = NullSpace(n, FixedRows(n, 3, true, rng), 2, rng);
    const OracleQuery queries[] = {{f.X, 0.5, 200, &settled}, {f.X, -1e300, 1, nullptr}};
    const int saved = omp_get_max_threads();
    for (const OracleQuery& q : queries) {
      const auto want = Scan(f, q);
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " threads " << threads);
        omp_set_num_threads(threads);
        ExpectEqual(MakeGeneralOracle(f.G)->MostViolated(q), want);
      }
    }
    omp_set_num_threads(saved);
  }
}

}  // namespace
}  // namespace nucleolus
