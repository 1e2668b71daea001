// The branch and bound over the players against a plain scan of every coalition (huge
// weights, ties, zero weights; bounds by the LP alone, exact tables under it, tables only),
// its exact check against the listing, and whole solves against the weight tables on games
// both take.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "certify/certify.hpp"
#include "certify/kohlberg.hpp"
#include "certify/kohlberg_meet_middle.hpp"
#include "reading/game_reader.hpp"
#include "oracles/voting_branch_bound.hpp"
#include "oracles/voting_weight_dp.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

Game Voting(std::int64_t quota, const std::vector<std::int64_t>& weights, bool prenucleolus = true) {
  std::string text = std::to_string(quota);
  for (std::int64_t w : weights) text.append(" ").append(std::to_string(w));
  ReadOptions options;
  options.Kind = GameKind::Voting;
  options.Prenucleolus = prenucleolus;
  return ParseGame(text, "test", options);
}

struct Case {
  std::int64_t Quota;
  std::vector<std::int64_t> Weights;
};

// Every proper coalition above the threshold: its excess, largest first.
std::vector<double> ScanExcesses(const Case& c, const std::vector<double>& x, double threshold) {
  const int n = static_cast<int>(c.Weights.size());
  std::vector<double> all;
  for (std::uint64_t mask = 1; mask + 1 < (std::uint64_t{1} << n); ++mask) {
    __int128 w = 0;
    double paid = 0;
    for (int i = 0; i < n; ++i)
      if (mask >> i & 1) w += c.Weights[i], paid += x[i];
    const double e = (w >= c.Quota ? 1.0 : 0.0) - paid;
    if (e > threshold) all.push_back(e);
  }
  std::sort(all.begin(), all.end(), std::greater<>());
  return all;
}

// As many coalitions as the scan allows, each proper, distinct and violated with its own
// excess, largest first; the best of them when the scan has few enough to gather them all.
void ExpectValid(const Case& c, const OracleQuery& q, const std::vector<Violation>& got) {
  const int n = static_cast<int>(c.Weights.size());
  const std::vector<double> want = ScanExcesses(c, {q.Payoffs.begin(), q.Payoffs.end()}, q.Threshold);
  ASSERT_EQ(got.size(), std::min<std::size_t>(want.size(), q.MaxCount));
  std::set<std::uint64_t> seen;
  for (std::size_t r = 0; r < got.size(); ++r) {
    const std::uint64_t mask = got[r].Members.Mask();
    ASSERT_TRUE(mask != 0 && mask + 1 != (std::uint64_t{1} << n));
    ASSERT_TRUE(seen.insert(mask).second);
    __int128 w = 0;
    double paid = 0;
    for (int i = 0; i < n; ++i)
      if (mask >> i & 1) w += c.Weights[i], paid += q.Payoffs[i];
    EXPECT_NEAR(got[r].Excess, (w >= c.Quota ? 1.0 : 0.0) - paid, 1e-12);
    EXPECT_GT(got[r].Excess, q.Threshold);
    if (r > 0) {
      EXPECT_GE(got[r - 1].Excess, got[r].Excess);
    }
    if (want.size() <= static_cast<std::size_t>(q.MaxCount)) {
      EXPECT_NEAR(got[r].Excess, want[r], 1e-12);
    }
  }
  if (!want.empty() && !got.empty()) {
    EXPECT_LE(got[0].Excess, want[0] + 1e-12);
  }
}

TEST(VotingBranchBound, AgreesWithAScan) {
  std::vector<Case> cases = {
      {3'000'000'000'001, {1'000'000'000'000, 1'000'000'000'000, 999'999'999'999, 1'000'000'000'001, 2, 1}},
      {7, {2, 2, 2, 2, 2, 2, 2}},        // all tie
      {5, {0, 0, 3, 2, 0, 4, 1, 0}},     // zero weights
      {1, {0, 0, 1}},                    // one player decides
      {100, {1, 2, 3}},                  // nobody wins but N
      {(std::int64_t{1} << 40) + 3, {std::int64_t{1} << 39, (std::int64_t{1} << 39) + 1, 3, 1, std::int64_t{1} << 38,
                                     (std::int64_t{1} << 38) + 7, 5}},
  };
  std::mt19937_64 rng(4242);
  for (int t = 0; t < 60; ++t) {
    Case c;
    const int n = std::uniform_int_distribution<int>(3, 12)(rng);
    const std::int64_t scale = t % 3 == 0 ? 1 : t % 3 == 1 ? 1'000'000 : std::int64_t{1} << 40;
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
      const std::int64_t w = std::uniform_int_distribution<std::int64_t>(0, 9)(rng) * scale +
                             (scale > 1 ? std::uniform_int_distribution<std::int64_t>(0, 999)(rng) : 0);
      c.Weights.push_back(w);
      total += w;
    }
    c.Quota = std::max<std::int64_t>(1, std::uniform_int_distribution<std::int64_t>(0, total)(rng));
    cases.push_back(c);
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    const int n = static_cast<int>(c.Weights.size());
    const Game game = Voting(c.Quota, c.Weights);
    ASSERT_TRUE(BranchBoundSuits(game));
    for (int light : {0, 3, -1}) {
      const std::unique_ptr<Oracle> oracle = MakeBranchBoundOracle(game, light);
      for (int p = 0; p < 4; ++p) {
        // Coarse payoffs (ties), some negative, and sometimes round-off-sized noise.
        std::vector<double> x(n);
        for (double& xi : x)
          xi = std::uniform_int_distribution<int>(p == 3 ? -4 : 0, 8)(rng) / 16.0 +
               (p == 2 ? std::uniform_int_distribution<int>(-2, 2)(rng) * 1e-16 : 0.0);
        for (const auto& [maxCount, threshold] : {std::pair{1, -10.0}, {3, 0.01}, {40, -0.26}, {500, -10.0}, {5, 0.3}}) {
          SCOPED_TRACE(testing::Message() << "case " << k << " light " << light << " payoffs " << p << " max "
                                          << maxCount << " t " << threshold);
          ExpectValid(c, {x, threshold, maxCount, nullptr}, oracle->MostViolated({x, threshold, maxCount, nullptr}));
          if (testing::Test::HasFatalFailure()) return;
        }
      }
      EXPECT_EQ(oracle->Counters().CutShort, 0);
    }
  }
}

// Each list holds every subset of its bits once, by weight; ties at the edge stay together.
TEST(VotingBranchBound, LightSubsetsListEverySubsetByWeight) {
  for (const auto& [weights, most, bits] : std::vector<std::tuple<std::vector<std::int64_t>, int, int>>{
           {{5, 1, 3, 3, 9}, 3, 3}, {{5, 1, 3, 3, 9}, 2, 1}, {{4, 4, 4}, 2, 0}, {{4, 4, 4}, 5, 3},
           {{0, 7, 0, std::int64_t{1} << 40}, 3, 3}}) {
    const LightSubsets s = MakeLightSubsets(weights, most);
    ASSERT_EQ(s.Bits, bits);
    for (int b = 0; b <= s.Bits; ++b) {
      std::set<std::uint32_t> masks;
      for (std::size_t i = s.Start(b); i < s.Start(b) + s.Size(b); ++i) {
        std::int64_t w = 0;
        for (int j = 0; j < s.Bits; ++j)
          if (s.Mask[i] >> j & 1) w += weights[s.Player[j]];
        EXPECT_LT(s.Mask[i], std::uint32_t{1} << b);
        EXPECT_EQ(s.Weight[i], w);
        if (i > s.Start(b)) {
          EXPECT_LE(s.Weight[i - 1], s.Weight[i]);
        }
        masks.insert(s.Mask[i]);
      }
      EXPECT_EQ(masks.size(), s.Size(b));
    }
    for (int j = 1; j < s.Bits; ++j) EXPECT_LE(weights[s.Player[j - 1]], weights[s.Player[j]]);
  }
}

TEST(VotingBranchBound, DecimalWeightsScaleExactly) {
  // 0.7 + 0.1 is below 0.8 in double; exactly it reaches the quota.
  ReadOptions options;
  options.Kind = GameKind::Voting;
  const Game game = ParseGame("0.8 0.7 0.1 0.5", "test", options);
  ASSERT_TRUE(BranchBoundSuits(game));
  const std::vector<double> x{0.25, 0.25, 0.5};
  ExpectValid({8, {7, 1, 5}}, {x, -10.0, 100, nullptr}, MakeBranchBoundOracle(game)->MostViolated({x, -10.0, 100, nullptr}));
}

// The exact search decides as the listing of all coalitions does, on the nucleolus and on
// points moved off it, with the same levels.
TEST(VotingBranchBound, ExactCheckAgreesWithListing) {
  std::mt19937_64 rng(99);
  const mpq_class tiny(1, 1000000007);
  for (int t = 0; t < 44; ++t) {
    // The last games reach past the exact tables of the lightest players.
    const int n = t < 40 ? std::uniform_int_distribution<int>(3, 11)(rng) : 19 + t % 4;
    std::vector<std::int64_t> w(n);
    std::int64_t total = 0;
    const std::int64_t scale = t % 2 ? 1 : 1'000'003;
    for (auto& wi : w) total += wi = std::uniform_int_distribution<std::int64_t>(1, 12)(rng) * scale;
    const std::int64_t q = std::uniform_int_distribution<std::int64_t>(total / 3 + 1, total)(rng);
    const Game game = Voting(q, w, false);
    const Result solved = Solve(game, Options{});
    ASSERT_EQ(solved.Status, SolveStatus::Solved);
    const Certificate exact = Certify(game, solved.Fixed);
    ASSERT_TRUE(exact.Certified) << exact.Reason;
    std::vector<mpq_class> moved = exact.Payoffs;
    moved[0] += tiny;
    moved[n - 1] -= tiny;
    for (const auto& x : {exact.Payoffs, moved}) {
      SCOPED_TRACE(testing::Message() << "game " << t);
      const Certificate listed = CheckKohlberg(game, x, false);
      std::vector<int> atBound;
      bool feasible = true;
      for (int i = 0; i < n; ++i) {
        const mpq_class bound = w[i] >= q ? 1 : 0;
        feasible = feasible && x[i] >= bound;
        if (x[i] == bound) atBound.push_back(i);
      }
      if (!feasible) continue;
      const std::optional<KohlbergOutcome> searched = CheckKohlbergVotingSearch(game, x, atBound, std::nullopt);
      ASSERT_TRUE(searched.has_value());
      EXPECT_EQ(searched->Holds, listed.Certified) << searched->Reason << " / " << listed.Reason;
      if (listed.Certified) {
        EXPECT_EQ(searched->Levels, listed.Levels);
      }
    }
  }
}

// The meet in the middle's answers against a listing of every proper coalition: the least
// X(S) >= low of each side, the least cost among E(S) >= d (and its coalition's own cost
// and excess), the largest excesses listed. Weights huge and distinct, tied, or zero;
// payoffs near the weights' proportions, so that excesses come near ties.
TEST(VotingBranchBound, MeetInTheMiddleAgreesWithListing) {
  std::mt19937_64 rng(2024);
  for (int t = 0; t < 60; ++t) {
    const int n = 2 + t % 13;
    std::vector<std::int64_t> w(n), X(n);
    std::int64_t total = 0;
    for (auto& wi : w) {
      const int kind = t % 3;
      total += wi = kind == 0   ? 1'000'000'000 + static_cast<std::int64_t>(rng() % 200'000'000)
                    : kind == 1 ? static_cast<std::int64_t>(rng() % 5)
                                : static_cast<std::int64_t>(rng() % 3) * 1'000'003;
    }
    if (total == 0) w[0] = total = 1;
    const std::int64_t q = std::uniform_int_distribution<std::int64_t>(1, total)(rng);
    const std::int64_t D = 1'000'000'007;
    for (int i = 0; i < n; ++i)
      X[i] = static_cast<std::int64_t>(static_cast<__int128>(D) * w[i] / total) + static_cast<std::int64_t>(rng() % 7) - 3;
    // The second sweeps every cost question instead of listing the level.
    const std::unique_ptr<CoalitionSearch> search = MakeMeetInMiddleSearch(w, X, q, D),
                                           sweep = MakeMeetInMiddleSearch(w, X, q, D, 0);
    ASSERT_NE(search, nullptr);
    struct Row {
      bool Wins;
      std::int64_t X, E;
      std::uint64_t Mask;
    };
    std::vector<Row> rows;
    for (std::uint64_t mask = 1; mask + 1 < (std::uint64_t{1} << n); ++mask) {
      std::int64_t weight = 0, x = 0;
      for (int i = 0; i < n; ++i)
        if (mask >> i & 1) weight += w[i], x += X[i];
      rows.push_back({weight >= q, x, (weight >= q ? D : 0) - x, mask});
    }
    SCOPED_TRACE(testing::Message() << "game " << t << ", n " << n);
    for (int k = 0; k < 6; ++k) {
      const Row& pick = rows[rng() % rows.size()];
      for (bool winning : {true, false}) {
        const std::int64_t low = pick.X + static_cast<std::int64_t>(k % 3) - 1;
        std::optional<std::int64_t> want;
        for (const Row& r : rows)
          if (r.Wins == winning && r.X >= low && (!want || r.X < *want)) want = r.X;
        EXPECT_EQ(search->LeastX(winning, low, std::nullopt), want);
        const std::int64_t best = pick.X + 2;
        EXPECT_EQ(search->LeastX(winning, low, best), want && *want < best ? want : std::optional(best));
      }
      std::vector<Wide> c(n);
      for (auto& ci : c) ci = k % 2 ? static_cast<Wide>(rng() % 7) - 3 : (static_cast<Wide>(rng()) - (Wide(1) << 63)) << 40;
      const std::int64_t d = pick.E - static_cast<std::int64_t>(k % 3);
      auto cost = [&](std::uint64_t mask) {
        Wide sum = 0;
        for (int i = 0; i < n; ++i)
          if (mask >> i & 1) sum += c[i];
        return sum;
      };
      Wide least = 0;
      std::vector<std::int64_t> excesses;  // of E >= d and c != 0
      for (const Row& r : rows) {
        if (r.E < d) continue;
        least = std::min(least, cost(r.Mask));
        if (cost(r.Mask) != 0) excesses.push_back(r.E);
      }
      for (CoalitionSearch* s : {search.get(), sweep.get()}) {
        const std::optional<Coalition> got = s->Cheapest(c, d);
        ASSERT_EQ(got.has_value(), least < 0);
        if (got) {
          const std::uint64_t mask = got->Mask();
          const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.Mask == mask; });
          ASSERT_NE(at, rows.end());  // proper
          EXPECT_GE(at->E, d);
          EXPECT_TRUE(cost(mask) == least);
        }
      }
      EXPECT_FALSE(sweep->Largest(c, d, 5).has_value());
      std::sort(excesses.begin(), excesses.end(), std::greater<>());
      const std::optional<std::vector<Coalition>> listed = search->Largest(c, d, 5);
      ASSERT_TRUE(listed.has_value());
      excesses.resize(std::min<std::size_t>(excesses.size(), 5));
      std::vector<std::int64_t> listedExcesses;
      for (const Coalition& s : *listed) {
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.Mask == s.Mask(); });
        ASSERT_NE(at, rows.end());
        EXPECT_TRUE(cost(at->Mask) != 0);
        listedExcesses.push_back(at->E);
      }
      std::sort(listedExcesses.begin(), listedExcesses.end(), std::greater<>());
      EXPECT_EQ(listedExcesses, excesses);
    }
  }
}

// At 33 players (halves of 2^17 and 2^16 subsets: the sorts and listings in pieces) against
// the branch and bound, which players alike in weight and payoff keep within its limit.
TEST(VotingBranchBound, MeetInTheMiddleAgreesWithTheSearchAt33Players) {
  std::mt19937_64 rng(33);
  const int n = 33;
  std::vector<std::int64_t> w(n), X(n);
  std::int64_t total = 0;
  for (auto& wi : w) total += wi = 1 + static_cast<std::int64_t>(rng() % 6);
  const std::int64_t q = total / 2 + 1, D = 1'000'003;
  const std::int64_t byWeight[7] = {0, 29'411, 60'601, 88'235, 121'213, 147'058, 181'817};
  std::vector<mpq_class> payoffs(n);
  for (int i = 0; i < n; ++i) payoffs[i] = mpq_class(byWeight[w[i]], D);
  const Game game = Voting(q, w);
  mpz_class scale;
  const std::unique_ptr<CoalitionSearch> search = MakeCoalitionSearch(game, payoffs, scale);
  ASSERT_NE(search, nullptr);
  for (int i = 0; i < n; ++i) X[i] = mpz_class(payoffs[i] * scale).get_si();
  const std::unique_ptr<CoalitionSearch> middle = MakeMeetInMiddleSearch(w, X, q, scale.get_si());
  ASSERT_NE(middle, nullptr);
  // Every cost question swept, in pieces of A on every core.
  const std::unique_ptr<CoalitionSearch> sweep = MakeMeetInMiddleSearch(w, X, q, scale.get_si(), 0);
  for (bool winning : {true, false})
    for (std::int64_t low : {std::int64_t{-5}, scale.get_si() / 2, scale.get_si() / 2 + 17, scale.get_si()}) {
      SCOPED_TRACE(testing::Message() << "winning " << winning << ", low " << low);
      EXPECT_EQ(middle->LeastX(winning, low, std::nullopt), search->LeastX(winning, low, std::nullopt));
    }
  for (int k = 0; k < 6; ++k) {
    std::vector<Wide> c(n);
    for (int i = 0; i < n; ++i) c[i] = static_cast<Wide>(w[i]) * (k + 1) - 3 * k;
    const std::int64_t d = scale.get_si() / 50 * (k - 2);
    auto cost = [&](const std::optional<Coalition>& s) {
      Wide sum = 0;
      for (int i = 0; i < n; ++i)
        if (s->Has(i)) sum += c[i];
      return sum;
    };
    const std::optional<Coalition> a = middle->Cheapest(c, d), b = search->Cheapest(c, d), e = sweep->Cheapest(c, d);
    ASSERT_EQ(a.has_value(), b.has_value()) << k;
    ASSERT_EQ(e.has_value(), b.has_value()) << k;
    if (a) {
      EXPECT_TRUE(cost(a) == cost(b)) << k;
      EXPECT_TRUE(cost(e) == cost(b)) << k;
    }
  }
}

// Whole solves: the search and the weight tables reach the same certified fractions.
TEST(VotingBranchBound, SolvesAgreeWithTheWeightTables) {
  std::mt19937_64 rng(7);
#if defined(__SANITIZE_ADDRESS__)
  const int games = 4;  // the certification lists 2^n coalitions, slow under the sanitizers
#else
  const int games = 8;
#endif
  for (int t = 0; t < games; ++t) {
    const int n = 14 + 2 * t;
    std::vector<std::int64_t> w(n);
    std::int64_t total = 0;
    for (auto& wi : w) total += wi = std::uniform_int_distribution<std::int64_t>(1, t % 2 ? 30 : 1000)(rng);
    const Game game = Voting(total / 2 + 1, w, false);
    const std::unique_ptr<Oracle> tables = MakeWeightDpOracle(game), search = MakeBranchBoundOracle(game);
    const Result a = Solve(game, Options{}, *tables), b = Solve(game, Options{}, *search);
    ASSERT_EQ(a.Status, SolveStatus::Solved);
    ASSERT_EQ(b.Status, SolveStatus::Solved);
    const Certificate ca = Certify(game, a.Fixed), cb = Certify(game, b.Fixed);
    SCOPED_TRACE(testing::Message() << "n " << n);
    ASSERT_TRUE(ca.Certified) << ca.Reason;
    ASSERT_TRUE(cb.Certified) << cb.Reason;
    EXPECT_EQ(ca.Payoffs, cb.Payoffs);
  }
}

}  // namespace
}  // namespace nucleolus
