// The count vectors of weight exactly the quota and the point w / W they prove, against a
// scan of every count vector and against the per-player sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "certify/certify.hpp"
#include "certify/kohlberg_types.hpp"
#include "certify/proportional_types.hpp"
#include "oracles/quota_counts.hpp"
#include "sequence/solver.hpp"
#include "sequence/typed_sequence.hpp"
#include "integer_voting_game.hpp"

namespace nucleolus {
namespace {

// {weight, players of it} pairs, as the players' weights in that order.
Game GameOf(std::int64_t quota, const std::vector<std::pair<std::int64_t, int>>& groups) {
  std::vector<std::int64_t> weights;
  for (const auto& [w, m] : groups) weights.insert(weights.end(), m, w);
  return IntegerGame(quota, weights);
}

// The proper count vectors of weight exactly the quota, by a plain scan.
std::set<Counts> ScanQuotaCounts(const PlayerTypes& types) {
  std::set<Counts> out;
  Counts c(types.Count(), 0);
  std::function<void(int, std::int64_t)> walk = [&](int t, std::int64_t weight) {
    if (t == types.Count()) {
      if (weight == types.Quota && types.Proper(c)) out.insert(c);
      return;
    }
    for (int k = 0; k <= types.Size[t]; ++k) {
      c[t] = k;
      walk(t + 1, weight + k * types.Weight[t]);
    }
  };
  walk(0, 0);
  return out;
}

TEST(ProportionalTypes, DrawsWeighTheQuotaWithinTheSizes) {
  struct Case {
    std::int64_t Quota;
    std::vector<std::pair<std::int64_t, int>> Groups;
  };
  const Case cases[] = {
      {13, {{5, 3}, {3, 4}, {1, 2}}},
      {20, {{5, 3}, {3, 4}, {1, 2}}},            // past half the total: drawn as complements
      {7, {{5, 2}, {3, 3}}},                     // no coalition weighs 7
      {24, {{5, 3}, {3, 3}}},                    // only N weighs 24: not proper
      {20, {{4, 4}, {2, 3}, {0, 3}}},            // players of weight 0 in any number
      {2000011, {{1000003, 3}, {999983, 2}, {7, 5}}},
      {31, {{9, 6}, {4, 5}, {1, 1}}},            // odd quota, one player of weight 1
  };
  for (const Case& k : cases) {
    const Game game = GameOf(k.Quota, k.Groups);
    const PlayerTypes types = *MakePlayerTypes(game);
    SCOPED_TRACE(::testing::Message() << "quota " << types.Quota);
    const std::set<Counts> all = ScanQuotaCounts(types);
    const std::optional<std::vector<Counts>> drawn = DrawQuotaCounts(types, 3, 20, 5);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(drawn->empty(), all.empty());
    std::set<Counts> distinct;
    for (const Counts& c : *drawn) {
      EXPECT_TRUE(all.contains(c));  // weight Q exactly, within the sizes, proper
      EXPECT_TRUE(distinct.insert(c).second);
    }
    // Where there are few, the draws find each of them.
    if (all.size() <= 5) {
      EXPECT_EQ(distinct, all);
    }
  }
  // Past the tables' bound, no draws at all.
  const PlayerTypes huge = *MakePlayerTypes(GameOf(std::int64_t{3} << 40, {{std::int64_t{1} << 40, 5}, {1, 2}}));
  EXPECT_FALSE(DrawQuotaCounts(huge, 1, 10, 5).has_value());
}

// The proportional path where the cover exists, the sequence where it does not; both
// agree with the per-player sequence, certified, and the first is exactly w / W.
TEST(ProportionalTypes, TakenExactlyWhereTheCoverHolds) {
  struct Case {
    std::int64_t Quota;
    std::vector<std::pair<std::int64_t, int>> Groups;
    bool Prenucleolus;
    bool Proportional;
  };
  const Case cases[] = {
      {4, {{2, 2}, {1, 3}}, false, true},
      {107, {{7, 12}, {5, 15}, {3, 18}}, false, true},              // one past half
      {143, {{7, 12}, {5, 15}, {3, 18}}, true, true},               // two thirds
      {254, {{13, 10}, {11, 10}, {8, 10}, {5, 10}, {2, 5}}, false, true},
      {10001, {{1000, 8}, {999, 7}, {1, 6}}, false, false},         // weighs the quota, not balanced
      {2000011, {{1000003, 3}, {999983, 2}, {7, 5}}, false, false},  // rank short
      {7, {{5, 2}, {3, 3}}, false, false},                          // nothing weighs the quota
      {51, {{50, 1}, {1, 12}}, false, false},                       // one count vector of weight 51
      {20, {{4, 4}, {2, 3}, {0, 3}}, false, false},                 // veto players: the core's point
      {5, {{5, 1}, {1, 5}}, false, false},                          // a player alone wins
      {5, {{5, 1}, {1, 5}}, true, true},                            // which the prenucleolus allows
  };
  for (const Case& k : cases) {
    const Game game = GameOf(k.Quota, k.Groups);
    SCOPED_TRACE(::testing::Message() << "quota " << k.Quota << ", " << game.Players << " players");
    const PlayerTypes types = *MakePlayerTypes(game);
    Options options, plainOptions;
    options.Prenucleolus = plainOptions.Prenucleolus = k.Prenucleolus;
    plainOptions.TypedPlayers = false;
    const Result typed = SolveTyped(game, options, types);
    ASSERT_EQ(typed.Status, SolveStatus::Solved) << typed.Message;
    ASSERT_TRUE(typed.Fixed.Typed != nullptr);
    EXPECT_EQ(!typed.Fixed.Typed->ProportionalWeights.empty(), k.Proportional);
    EXPECT_EQ(typed.Rounds == 0, k.Proportional);  // no LP round where the point is taken
    // The same point where the count tables would not fit, for games of 40 players or more.
    EXPECT_EQ(SolveProportionalPastTables(game, options).has_value(), k.Proportional && game.Players >= 40);
    const Certificate a = Certify(game, typed.Fixed);
    ASSERT_TRUE(a.Certified) << a.Reason;
    const Result plain = Solve(game, plainOptions);
    const Certificate b = Certify(game, plain.Fixed);
    ASSERT_TRUE(b.Certified) << b.Reason;
    EXPECT_EQ(a.Payoffs, b.Payoffs);
    EXPECT_EQ(a.Levels.front(), b.Levels.front());
    if (!k.Proportional) continue;
    const mpq_class total(types.Total);
    for (int i = 0; i < game.Players; ++i) EXPECT_EQ(a.Payoffs[i], types.Weight[types.TypeOf[i]] / total);
    EXPECT_EQ(a.Levels, std::vector<mpq_class>{1 - types.Quota / total});
    // The structure stands for a sequence of one level: the other checks agree.
    const Certificate counted = CertifyTypedByCounting(game, *typed.Fixed.Typed, k.Prenucleolus);
    ASSERT_TRUE(counted.Certified) << counted.Reason;
    EXPECT_EQ(counted.Payoffs, a.Payoffs);
  }
}

TEST(ProportionalTypes, ACoverChangedAnywhereDoesNotHold) {
  const Game game = GameOf(107, {{7, 12}, {5, 15}, {3, 18}});
  const PlayerTypes types = *MakePlayerTypes(game);
  const Result solved = SolveTyped(game, Options{}, types);
  ASSERT_TRUE(solved.Fixed.Typed != nullptr);
  const std::vector<Counts> rows = solved.Fixed.Typed->CountsAtLevel.at(0);
  const std::vector<mpq_class> weights = solved.Fixed.Typed->ProportionalWeights;
  ASSERT_FALSE(weights.empty());
  std::string reason;
  ASSERT_TRUE(ProportionalCoverHolds(types, rows, weights, false, reason)) << reason;

  std::vector<mpq_class> heavier = weights;
  heavier[0] += mpq_class(1, 1u << 30);
  std::vector<Counts> moved = rows;  // one member of the lightest type for one of the next
  for (Counts& c : moved)
    if (c[2] > 0 && c[1] < types.Size[1]) {
      c[2] -= 1;
      c[1] += 1;
      break;
    }
  ASSERT_NE(moved, rows);
  std::vector<mpq_class> negative = weights;
  negative.back() = -negative.back();
  EXPECT_FALSE(ProportionalCoverHolds(types, rows, heavier, false, reason));
  EXPECT_FALSE(ProportionalCoverHolds(types, moved, weights, false, reason));
  EXPECT_FALSE(ProportionalCoverHolds(types, rows, negative, false, reason));
  // A tampered cover is no certificate; the full check then decides, on the true point.
  TypedStructure tampered = *solved.Fixed.Typed;
  tampered.ProportionalWeights = heavier;
  const Certificate c = CertifyTyped(game, tampered, false);
  ASSERT_TRUE(c.Certified) << c.Reason;
  EXPECT_EQ(c.Payoffs, ProportionalCertificate(types).Payoffs);
}

}  // namespace
}  // namespace nucleolus
