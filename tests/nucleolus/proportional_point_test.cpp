// The proportional point x = w / W taken without the LP: where the seeds of weight q carry
// it, the certificate's exact payoffs are w / W and its one level 1 - q / W, the answer of
// the LP sequence; where they do not (unbalanced, or short of rank), the LPs decide, through
// the public API too; a structure tampered with is refused.
#include <gtest/gtest.h>

#include <nucleolus/nucleolus.hpp>
#include <random>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "certify/proportional_cover.hpp"
#include "integer_voting_game.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

struct Named {
  std::string Name;
  std::int64_t Quota;
  std::vector<std::int64_t> Weights;
};

std::int64_t Total(const std::vector<std::int64_t>& w) {
  std::int64_t t = 0;
  for (std::int64_t x : w) t += x;
  return t;
}

// Weights from lo + [0, spread), distinct when asked; quota num/den of the total plus one.
Named Drawn(std::string name, int n, std::int64_t lo, std::int64_t spread, int num, int den, bool distinct,
            std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::int64_t> w;
  while (static_cast<int>(w.size()) < n) {
    const std::int64_t x = lo + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(spread));
    if (distinct && std::find(w.begin(), w.end(), x) != w.end()) continue;
    w.push_back(x);
  }
  const std::int64_t q = static_cast<std::int64_t>(static_cast<__int128>(Total(w)) * num / den) + 1;
  return {std::move(name), q, std::move(w)};
}

// Two players of weight 1, the others even, q = W / 2 odd: every coalition of weight q holds
// exactly one of the two, so w / W - (q / W)(e_0 + e_1) is orthogonal to all of them and
// their rank is n - 1, though duals that balance them exist.
Named ShortOfRank(int n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::int64_t> w = {1, 1};
  for (int i = 2; i < n; ++i) w.push_back(2 * (1 + static_cast<std::int64_t>(random() % 500)));
  if (Total(w) % 4 != 2) w.back() += 2;
  return {"short of rank", Total(w) / 2, w};
}

Certificate Solved(const Game& game, bool proportional, Result* out = nullptr) {
  Options options;
  options.ProportionalPoint = proportional;
  const Result result = Solve(game, options);
  EXPECT_EQ(result.Status, SolveStatus::Solved) << result.Message;
  if (out) *out = result;
  return Certify(game, result.Fixed);
}

TEST(ProportionalPoint, CertifiedAsTheLpSequenceFindsIt) {
  const std::vector<Named> cases = {
      Drawn("weights 1..1000, quota 2/3", 60, 1, 1000, 2, 3, false, 11),
      Drawn("weights 1..1000, quota 1/2", 90, 1, 1000, 1, 2, false, 12),
      Drawn("distinct weights up to 10^6", 60, 1, 1'000'000, 1, 2, true, 13),
  };
  for (const Named& c : cases) {
    SCOPED_TRACE(c.Name);
    const Game game = IntegerGame(c.Quota, c.Weights);
    Result shortcut;
    const Certificate fast = Solved(game, true, &shortcut);
    ASSERT_FALSE(shortcut.Fixed.ProportionalDuals.empty()) << "the point was not taken";
    EXPECT_EQ(shortcut.Rounds, 0);
    EXPECT_EQ(shortcut.Iterations, 0);
    ASSERT_TRUE(fast.Certified) << fast.Reason;
    const mpz_class total(static_cast<long>(Total(c.Weights)));
    for (std::size_t i = 0; i < c.Weights.size(); ++i) {
      mpq_class share(mpz_class(static_cast<long>(c.Weights[i])), total);
      share.canonicalize();
      EXPECT_EQ(fast.Payoffs[i], share) << "player " << i;
      EXPECT_EQ(shortcut.Payoffs[i], static_cast<double>(c.Weights[i]) / static_cast<double>(Total(c.Weights)));
    }
    ASSERT_EQ(fast.Levels.size(), 1u);
    mpq_class level(total - c.Quota, total);
    level.canonicalize();
    EXPECT_EQ(fast.Levels[0], level);

    const Certificate slow = Solved(game, false);
    ASSERT_TRUE(slow.Certified) << slow.Reason;
    EXPECT_EQ(slow.Payoffs, fast.Payoffs);
    EXPECT_EQ(slow.Levels, fast.Levels);
  }
}

// A heavy player leaves the weight-q coalitions unbalanced (no duals), the rank-short game
// is refused by the exact cover, and the seven players' nucleolus is w / W: every answer
// certified is the LP sequence's.
TEST(ProportionalPoint, OtherGamesKeepTheLpSequencesAnswer) {
  std::vector<std::int64_t> heavy = {400};
  for (int i = 1; i < 60; ++i) heavy.push_back(1 + i % 17);
  const std::vector<Named> cases = {
      {"a heavy player", Total(heavy) / 2 + 1, heavy},
      {"seven players", 12, {5, 4, 3, 3, 2, 2, 1}},
      ShortOfRank(60, 21),
  };
  for (const Named& c : cases) {
    SCOPED_TRACE(c.Name);
    const Game game = IntegerGame(c.Quota, c.Weights);
    Result shortcut;
    const Certificate tried = Solved(game, true, &shortcut);
    const Certificate plain = Solved(game, false);
    ASSERT_TRUE(plain.Certified) << plain.Reason;
    if (tried.Certified) {
      EXPECT_EQ(tried.Payoffs, plain.Payoffs);
    } else {
      EXPECT_FALSE(shortcut.Fixed.ProportionalDuals.empty()) << tried.Reason;
      EXPECT_NE(tried.Reason.find("the proportional point"), std::string::npos) << tried.Reason;
    }
  }
  // The rank-short game: the cover is refused for its rank, and the public API then runs
  // the LPs (whose answer, by the symmetry of its two light players, is w / W after all).
  const Named c = ShortOfRank(60, 21);
  Result taken;
  const Certificate refused = Solved(IntegerGame(c.Quota, c.Weights), true, &taken);
  ASSERT_FALSE(taken.Fixed.ProportionalDuals.empty());
  EXPECT_FALSE(refused.Certified);
  EXPECT_NE(refused.Reason.find("rank"), std::string::npos) << refused.Reason;
  std::vector<double> weights(c.Weights.begin(), c.Weights.end());
  const api::Solution s = api::Solve(api::Game::FromVotingRule(static_cast<double>(c.Quota), weights), {});
  ASSERT_TRUE(s.Certified) << s.Reason;
  EXPECT_GE(s.Rounds, 1);
  const Certificate plain = Solved(IntegerGame(c.Quota, c.Weights), false);
  ASSERT_EQ(s.Fractions.size(), plain.Payoffs.size());
  for (std::size_t i = 0; i < plain.Payoffs.size(); ++i) EXPECT_EQ(s.Fractions[i], plain.Payoffs[i].get_str());
  // Uncertified as well: coalitions short of rank send the answer to the LPs.
  api::Options unchecked;
  unchecked.Certify = false;
  const api::Solution quick = api::Solve(api::Game::FromVotingRule(static_cast<double>(c.Quota), weights), unchecked);
  EXPECT_GE(quick.Rounds, 1);
  EXPECT_FALSE(ProportionalCoalitionsSpan(IntegerGame(c.Quota, c.Weights), taken.Fixed));
}

// The certificate rests on exact facts of the game, not on the solve's word.
TEST(ProportionalPoint, TamperedStructuresAreRefused) {
  const Named c = Drawn("weights 1..1000", 60, 1, 1000, 2, 3, false, 31);
  const Game game = IntegerGame(c.Quota, c.Weights);
  Options options;
  options.ProportionalPoint = true;
  const Result result = Solve(game, options);
  ASSERT_FALSE(result.Fixed.ProportionalDuals.empty());
  ASSERT_TRUE(Certify(game, result.Fixed).Certified);

  struct Tamper {
    std::string Name;
    std::function<void(FixedStructure&, Game&)> Apply;
    std::string Reason;
  };
  const std::vector<Tamper> tampers = {
      {"a coalition off the quota",
       [](FixedStructure& f, Game&) {
         Coalition& s = f.CoalitionsAtLevel[0][0];
         for (int i = 0; i < static_cast<int>(s.Words.size() * 64); ++i)
           if (i < 60 && !s.Has(i)) { s.Add(i); break; }
       },
       "does not weigh the quota"},
      {"duals of another count", [](FixedStructure& f, Game&) { f.ProportionalDuals.pop_back(); }, "do not match"},
      {"too few coalitions to span",
       [](FixedStructure& f, Game&) {
         f.CoalitionsAtLevel[0].resize(30);
         f.ProportionalDuals.resize(30);
       },
       "rank"},
      {"a player who wins alone",
       [](FixedStructure&, Game& g) {
         g.IntegerWeightValues[0] = g.IntegerQuota;
       },
       "wins alone"},
  };
  for (const Tamper& t : tampers) {
    SCOPED_TRACE(t.Name);
    FixedStructure fixed = result.Fixed;
    Game changed = game;
    t.Apply(fixed, changed);
    const Certificate refused = CertifyProportionalPoint(changed, fixed);
    EXPECT_FALSE(refused.Certified);
    EXPECT_NE(refused.Reason.find(t.Reason), std::string::npos) << refused.Reason;
  }
}

}  // namespace
}  // namespace nucleolus
