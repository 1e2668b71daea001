// The sequence over player types against the per-player sequence, and the count oracle
// against a scan of every count vector. Weights are drawn from few values so that types
// are large; quotas near ties and decimal weights included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "certify/certify.hpp"
#include "certify/kohlberg_types.hpp"
#include "oracles/voting_types.hpp"
#include "sequence/solver.hpp"
#include "sequence/typed_sequence.hpp"
#include "integer_voting_game.hpp"

namespace nucleolus {
namespace {

// Both sequences, both certified, the same exact payoffs.
void ExpectSameCertifiedNucleolus(const Game& game, bool prenucleolus) {
  SCOPED_TRACE(::testing::Message() << "quota " << game.Quota << ", " << game.Players << " players");
  Options typedOptions, plainOptions;
  typedOptions.Prenucleolus = plainOptions.Prenucleolus = prenucleolus;
  plainOptions.TypedPlayers = false;
  const std::optional<PlayerTypes> types = MakePlayerTypes(game);
  ASSERT_TRUE(types.has_value());
  const Result typed = SolveTyped(game, typedOptions, *types);
  const Result plain = Solve(game, plainOptions);
  ASSERT_EQ(typed.Status, plain.Status) << typed.Message << " / " << plain.Message;
  if (plain.Status != SolveStatus::Solved) return;  // no imputations: singletons worth more than v(N)
  ASSERT_TRUE(typed.Fixed.Typed != nullptr);
  const Certificate a = Certify(game, typed.Fixed);
  const Certificate b = Certify(game, plain.Fixed);
  ASSERT_TRUE(a.Certified) << a.Reason;
  ASSERT_TRUE(b.Certified) << b.Reason;
  EXPECT_EQ(a.Payoffs, b.Payoffs);
  EXPECT_EQ(a.Levels.front(), b.Levels.front());
  // The check that never lists ties, on games small enough for both.
  const Certificate counted = CertifyTypedByCounting(game, *typed.Fixed.Typed, prenucleolus);
  ASSERT_TRUE(counted.Certified) << counted.Reason;
  EXPECT_EQ(counted.Payoffs, b.Payoffs);
  EXPECT_EQ(counted.Levels, a.Levels);
  // The listing in doubles with exact excesses, as where the 128-bit tables do not fit.
  const Certificate rounded = CertifyTypedRounded(game, *typed.Fixed.Typed, prenucleolus);
  ASSERT_TRUE(rounded.Certified) << rounded.Reason;
  EXPECT_EQ(rounded.Payoffs, b.Payoffs);
  EXPECT_EQ(rounded.Levels, a.Levels);
  for (int i = 0; i < game.Players; ++i) EXPECT_NEAR(typed.Payoffs[i], plain.Payoffs[i], 1e-9);
}

TEST(TypedSequence, AgreesWithThePerPlayerSequenceOnGeneratedGames) {
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 3 + static_cast<int>(random() % 12);
    const int kinds = 1 + static_cast<int>(random() % 4);
    std::vector<std::int64_t> values(kinds);
    for (auto& v : values) v = static_cast<std::int64_t>(random() % 9);  // zero weights too
    std::vector<std::int64_t> weights(n);
    for (auto& w : weights) w = values[random() % kinds];
    if (*std::max_element(weights.begin(), weights.end()) == 0) weights[0] = 1;
    std::int64_t total = 0;
    for (auto w : weights) total += w;
    // Quotas from a single vote to the whole, the half and one past it (near ties).
    const std::int64_t quotas[] = {1, total / 2, total / 2 + 1, std::max<std::int64_t>(1, total - 1), total};
    const Game game = IntegerGame(quotas[random() % 5], weights);
    if (!MakePlayerTypes(game) || MakePlayerTypes(game)->Count() == n) continue;
    ExpectSameCertifiedNucleolus(game, trial % 5 == 0);
  }
}

// The check that never lists ties gives the per-player exact check's verdict on the same
// point, for the nucleolus and for the point of a neighbouring quota (mostly wrong, at
// times right), on games of several levels and types of up to a dozen players.
TEST(TypedSequence, CountingCheckAgreesWithThePerPlayerCheck) {
  std::mt19937_64 random(23);
  int wrongPoints = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 8 + static_cast<int>(random() % 13);  // the per-player check may list 2^n
    const int kinds = 2 + static_cast<int>(random() % 4);
    std::vector<std::int64_t> values(kinds);
    for (auto& v : values) v = static_cast<std::int64_t>(random() % 21);
    std::vector<std::int64_t> weights(n);
    for (auto& w : weights) w = values[random() % kinds];
    if (*std::max_element(weights.begin(), weights.end()) == 0) weights[0] = 1;
    std::int64_t total = 0;
    for (auto w : weights) total += w;
    const std::int64_t quota = 1 + static_cast<std::int64_t>(random() % total);
    const bool prenucleolus = trial % 4 == 0;
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ", quota " << quota << ", " << n << " players");
    const Game game = IntegerGame(quota, weights);
    const Game neighbour = IntegerGame(quota == total ? quota - 1 : quota + 1, weights);
    const std::optional<PlayerTypes> types = MakePlayerTypes(game);
    if (!types || types->Count() == n || !MakePlayerTypes(neighbour)) continue;
    Options options;
    options.Prenucleolus = prenucleolus;
    for (const Game* source : {&game, &neighbour}) {
      const Result solved = SolveTyped(*source, options, *MakePlayerTypes(*source));
      if (solved.Status != SolveStatus::Solved) continue;
      TypedStructure structure = *solved.Fixed.Typed;
      structure.Types = *types;  // the same players and weights: only the quota differs
      const Certificate counted = CertifyTypedByCounting(game, structure, prenucleolus);
      if (counted.Payoffs.empty()) continue;
      const Certificate perPlayer = CheckKohlberg(game, counted.Payoffs, prenucleolus);
      EXPECT_EQ(counted.Certified, perPlayer.Certified) << counted.Reason << " / " << perPlayer.Reason;
      if (source == &game) {
        EXPECT_TRUE(counted.Certified) << counted.Reason;
      }
      if (!perPlayer.Certified) ++wrongPoints;
    }
  }
  EXPECT_GT(wrongPoints, 5);  // the wrong points were there to be caught
}

TEST(TypedSequence, KnownGames) {
  struct Case {
    std::int64_t Quota;
    std::vector<std::int64_t> Weights;
  };
  const Case cases[] = {
      {4, {2, 2, 1, 1, 1}},
      {51, {50, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},     // a veto-like big player
      {7, {3, 3, 3, 1, 1, 1, 1, 0, 0}},                   // dummies of weight 0
      {30, {10, 10, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},   // the small ones are dummies
      {2, {1, 1, 1, 1, 1, 1, 1}},                         // two of seven win
  };
  for (const Case& c : cases) ExpectSameCertifiedNucleolus(IntegerGame(c.Quota, c.Weights), false);
}

TEST(TypedSequence, EqualWeightsGiveEqualShares) {
  const Game game = IntegerGame(251, std::vector<std::int64_t>(500, 1));
  const Result result = Solve(game, Options{});
  ASSERT_EQ(result.Status, SolveStatus::Solved);
  ASSERT_TRUE(result.Fixed.Typed != nullptr);  // the typed path is the one taken
  const Certificate c = Certify(game, result.Fixed);
  ASSERT_TRUE(c.Certified) << c.Reason;
  for (const mpq_class& x : c.Payoffs) EXPECT_EQ(x, mpq_class(1, 500));
  EXPECT_EQ(result.Payoffs[0], 1.0 / 500);
  // The least core's level is that of the least winning coalitions, 1 - 251/500, though
  // every count vector lies in the span of the grand coalition's.
  EXPECT_EQ(c.Levels, (std::vector<mpq_class>{mpq_class(249, 500)}));
}

TEST(TypedSequence, DecimalWeightsFormTypesExactly) {
  // 0.1 + 0.2 reaches 0.3 exactly; a double sum would not.
  Game game = IntegerGame(3, {1, 1, 2, 2, 2});
  game.IntegerWeights = false;
  game.IntegerWeightValues.clear();
  game.Quota = 0.3;
  game.Weights = {0.1, 0.1, 0.2, 0.2, 0.2};
  game.ExactVoting.DecimalPlaces = 1;
  const std::optional<PlayerTypes> types = MakePlayerTypes(game);
  ASSERT_TRUE(types.has_value());
  EXPECT_EQ(types->Quota, 3);
  EXPECT_EQ(types->Weight, (std::vector<std::int64_t>{2, 1}));
  ExpectSameCertifiedNucleolus(game, false);
}

TEST(TypedSequence, WrongStructuresAreNotCertified) {
  const Game game = IntegerGame(4, {2, 2, 1, 1, 1});
  const Result result = SolveTyped(game, Options{}, *MakePlayerTypes(game));
  ASSERT_TRUE(result.Fixed.Typed != nullptr);
  // Only the grand coalition: no single point.
  TypedStructure loose = *result.Fixed.Typed;
  loose.CountsAtLevel.assign(1, {});
  loose.TypesAtLowerBound.clear();
  EXPECT_FALSE(CertifyTyped(game, loose, false).Certified);
  // A wrong point: the first count vector the LP fixed is said to be tight with another
  // one that is not.
  TypedStructure wrong = *result.Fixed.Typed;
  wrong.CountsAtLevel.assign(1, {Counts{1, 1}, Counts{0, 2}});
  const Certificate c = CertifyTyped(game, wrong, false);
  EXPECT_FALSE(c.Certified);
  EXPECT_FALSE(c.Reason.empty());
  for (const TypedStructure* s : {&loose, &wrong}) EXPECT_FALSE(CertifyTypedByCounting(game, *s, false).Certified);
}

// Every proper count vector above the threshold, by a plain scan.
std::vector<double> ScanExcesses(const PlayerTypes& types, const std::vector<double>& y, double threshold) {
  std::vector<double> out;
  Counts c(types.Count(), 0);
  std::function<void(int)> walk = [&](int t) {
    if (t == types.Count()) {
      if (!types.Proper(c)) return;
      double sum = 0;
      for (int k = 0; k < types.Count(); ++k) sum += c[k] * y[k];
      const double e = (types.Wins(c) ? 1.0 : 0.0) - sum;
      if (e > threshold) out.push_back(e);
      return;
    }
    for (int k = 0; k <= types.Size[t]; ++k) {
      c[t] = k;
      walk(t + 1);
    }
  };
  walk(0);
  std::sort(out.rbegin(), out.rend());
  return out;
}

TEST(TypedSequence, CountOracleListsByDecreasingExcess) {
  std::mt19937_64 random(11);
  for (int trial = 0; trial < 40; ++trial) {
    const int kinds = 1 + static_cast<int>(random() % 4);
    std::vector<std::int64_t> weights;
    // Every third game of weights past 4096, so that the tables' rows span several tiles
    // of columns (and threads).
    const std::int64_t scale = trial % 3 == 0 ? 1300 : 1;
    for (int k = 0; k < kinds; ++k) {
      const std::int64_t w = (1 + static_cast<std::int64_t>(random() % 7)) * scale + (scale > 1 ? k : 0);
      for (int j = 0, m = 1 + static_cast<int>(random() % 5); j < m; ++j) weights.push_back(w);
    }
    if (weights.size() < 2) continue;
    std::int64_t total = 0;
    for (auto w : weights) total += w;
    const Game game = IntegerGame(1 + static_cast<std::int64_t>(random() % total), weights);
    const PlayerTypes types = *MakePlayerTypes(game);
    std::vector<double> y(types.Count());
    for (double& v : y) v = static_cast<double>(random() % 9) / 16 - (trial % 4 == 0 ? 0.25 : 0.0);
    const double threshold = -0.5;
    const std::vector<double> expected = ScanExcesses(types, y, threshold);
    CountOracle oracle(types);
    bool cutShort = false;
    const int want = 1 + static_cast<int>(random() % 20);
    const std::vector<CountViolation> found = oracle.MostViolated(y, threshold, want, nullptr, cutShort);
    ASSERT_EQ(found.size(), std::min<std::size_t>(want, expected.size()));
    for (std::size_t k = 0; k < found.size(); ++k) EXPECT_DOUBLE_EQ(found[k].Excess, expected[k]);
  }
}

// Tables long enough to be shared out over threads (quota past 2^17), in both checks and
// the listing in doubles; the LP in its unit of 1/n. Slow under the sanitizers.
TEST(TypedSequence, ThousandsOfPlayersOfFewWeightsAreCertifiedByEachCheck) {
  if (std::getenv("NUCLEOLUS_SANITIZED")) GTEST_SKIP() << "slow under the sanitizers";
  const std::int64_t values[] = {11, 37, 60, 97, 150, 173};
  std::mt19937_64 random(31);
  std::vector<std::int64_t> weights(3000);
  std::int64_t total = 0;
  for (auto& w : weights) total += w = values[random() % 6];
  for (const std::int64_t quota : {total / 2 + 1, 2 * total / 3 + 1}) {
    SCOPED_TRACE(::testing::Message() << "quota " << quota);
    const Game game = IntegerGame(quota, weights);
    const Result typed = SolveTyped(game, Options(), *MakePlayerTypes(game));
    ASSERT_EQ(typed.Status, SolveStatus::Solved) << typed.Message;
    const Certificate listed = Certify(game, typed.Fixed);
    ASSERT_TRUE(listed.Certified) << listed.Reason;
    const Certificate counted = CertifyTypedByCounting(game, *typed.Fixed.Typed, false);
    const Certificate rounded = CertifyTypedRounded(game, *typed.Fixed.Typed, false);
    ASSERT_TRUE(counted.Certified) << counted.Reason;
    EXPECT_EQ(counted.Payoffs, listed.Payoffs);
    // The listing gives way to the counting check where ties are too many to list.
    if (rounded.Certified) {
      EXPECT_EQ(rounded.Payoffs, listed.Payoffs);
      EXPECT_EQ(rounded.Levels, listed.Levels);
    } else {
      EXPECT_NE(rounded.Reason.find("too many ties to list"), std::string::npos) << rounded.Reason;
    }
    mpq_class sum = 0;
    for (const mpq_class& x : listed.Payoffs) sum += x;
    EXPECT_EQ(sum, 1);
  }
}

}  // namespace
}  // namespace nucleolus
