// Voting games past 30 players from the families a new user tries first
// (bench/nucleolus/voting_families.hpp): certified, with the answers the game's
// symmetries force; the same game in smaller weights; an uncertified answer's shape.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "certify/uncertified_point.hpp"
#include "game/exact_numbers.hpp"
#include "game/smaller_weights.hpp"
#include "reading/game_reader.hpp"
#include "run_program.hpp"
#include "voting_families.hpp"

namespace {

using nucleolus_bench::FamilyGame;

struct Answer {
  bool Certified = false;
  std::string Reason;
  std::vector<std::string> Fractions;
  std::vector<double> Payoffs;
};

// The program as a user runs it, its JSON line read back.
Answer SolveText(const FamilyGame& game) {
  static int serial = 0;
  const std::string path =
      testsupport::WriteTempFile("family-" + std::to_string(++serial) + (game.Json ? ".json" : ".txt"), game.Text);
  const testsupport::ShellRun run = testsupport::RunShell(
      "timeout -s KILL 300 " + testsupport::ShellQuote(NUCLEOLUS_BINARY) + (game.Json ? "" : " --voting") +
      " --json " + testsupport::ShellQuote(path));
  Answer a;
  const nlohmann::json j = nlohmann::json::parse(run.Out, nullptr, false);
  if (j.is_discarded() || !j.contains("certified")) {
    a.Reason = "status " + std::to_string(run.Status) + ": " + run.Err;
    return a;
  }
  a.Certified = j["certified"].get<bool>();
  a.Reason = j.value("reason", "");
  a.Payoffs = j["payoffs"].get<std::vector<double>>();
  // An uncertified line carries no fractions.
  EXPECT_EQ(j.contains("fractions"), a.Certified);
  if (j.contains("fractions"))
    for (const nlohmann::json& f : j["fractions"]) a.Fractions.push_back(f.is_string() ? f.get<std::string>() : f.dump());
  return a;
}

nucleolus::Game ReadVoting(const std::string& text) {
  nucleolus::ReadOptions options;
  options.Kind = nucleolus::GameKind::Voting;
  return nucleolus::ReadGameFile(testsupport::WriteTempFile("voting.txt", text), options);
}

// Types of (weight, count), the quota just above num/den of the total.
std::string BigTypesText(const std::vector<std::pair<std::int64_t, int>>& types, int num, int den) {
  std::vector<std::int64_t> w;
  for (const auto& [weight, count] : types) w.insert(w.end(), count, weight);
  const std::int64_t quota = static_cast<std::int64_t>(static_cast<__int128>(nucleolus_bench::Sum(w)) * num / den) + 1;
  return nucleolus_bench::WeightsText(quota, w);
}

bool Sanitized() { return std::getenv("NUCLEOLUS_SANITIZED") != nullptr; }

// What every answer, certified or not, must keep: players of equal weight paid alike, a
// player of weight 0 paid 0 (games given as quota and weights).
void ExpectShape(const FamilyGame& game, const std::vector<double>& x) {
  std::istringstream in(game.Text);
  std::string quota, w;
  in >> quota;
  std::vector<std::string> weights;
  while (in >> w) weights.push_back(w);
  ASSERT_EQ(weights.size(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (weights[i] == "0") {
      EXPECT_EQ(x[i], 0.0) << "player " << i + 1;
    }
    for (std::size_t k = 0; k < i; ++k) {
      if (weights[k] == weights[i]) {
        EXPECT_EQ(x[k], x[i]) << "players " << k + 1 << " and " << i + 1;
      }
    }
  }
}

// The issue's own games, and a few quick ones of each family past the old caps (more than
// 124 levels, players alike at weights too large for tables, a scaled copy).
TEST(VotingFamilies, Certified) {
  struct Case {
    FamilyGame Game;
    bool Slow;  // seconds in release: skipped under the sanitizers
    bool Certifies = true;  // false: out of reach today, its shape checked
  };
  const std::vector<FamilyGame> named = nucleolus_bench::NamedGames();
  const std::vector<Case> cases{
      {named[0], false},
      {named[1], false},
      {nucleolus_bench::EvenTail(40, 28), false},
      {nucleolus_bench::EvenTail(64, 30), true},
      {nucleolus_bench::BigTypes(48, 2, 37), false},
      {nucleolus_bench::BigTypes(60, 4, 40), false},
      {nucleolus_bench::Scaled(80, 48), true},
      {nucleolus_bench::NullTied(120, 66), true},
      // The tables' lattice basis outgrows 128 bits on the way; the complement in GMP
      // integers is one small vector.
      {nucleolus_bench::EvenTail(80, 31), true},
      // Distinct weights near 10^9: the float structure fails, the exact sequence past 30
      // players finds the answer by the search over the players.
      {nucleolus_bench::NearBillion(34, 58), true},
      // Types of weights near 10^12 that no base reduces: the count vectors listed.
      {{"types", "3 types near 10^12", false, BigTypesText({{999999999989, 30}, {2999999999977, 20}, {1999999999973, 25}}, 2, 3)},
       false},
      {{"types", "2 x 500 near 10^12", false, BigTypesText({{999999999989, 500}, {2999999999977, 500}}, 1, 2)}, false},
  };
  for (const Case& c : cases) {
    if (c.Slow && Sanitized()) continue;
    SCOPED_TRACE(c.Game.Family + " " + c.Game.Name);
    const Answer s = SolveText(c.Game);
    if (c.Certifies) {
      EXPECT_TRUE(s.Certified) << s.Reason;
    }
    if (!c.Game.Json) ExpectShape(c.Game, s.Payoffs);
  }
}

// 20 light and 20 heavy players at weights near 10^6: 3/280 and 11/280, as the same game
// in weights 1003 and 4003.
TEST(VotingFamilies, PlayersAlikeAtLargeWeights) {
  const Answer s = SolveText(nucleolus_bench::NamedGames()[1]);
  ASSERT_TRUE(s.Certified) << s.Reason;
  ASSERT_EQ(s.Fractions.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(s.Fractions[i], i < 20 ? "3/280" : "11/280") << i;
}

// Every coalition wins or loses in `other` as in `game`, over all 2^n coalitions.
void ExpectSameGame(const nucleolus::Game& game, const nucleolus::Game& other) {
  const nucleolus::ExactVotingData a = nucleolus::ExactVotingNumbers(game);
  const nucleolus::ExactVotingData b = nucleolus::ExactVotingNumbers(other);
  const int n = game.Players;
  for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << n); ++mask) {
    mpq_class wa = 0, wb = 0;
    for (int i = 0; i < n; ++i)
      if (mask >> i & 1) wa += a.Weights[i], wb += b.Weights[i];
    ASSERT_EQ(wa >= a.Quota, wb >= b.Quota) << "coalition " << mask;
  }
}

// Every coalition wins or loses in the smaller weights as in the game read, checked over
// all 2^n coalitions; and the weights shrink where the remainders allow it.
TEST(VotingFamilies, SmallerWeightsAreTheSameGame) {
  struct Case {
    std::string Text;
    bool Smaller;
  };
  const std::vector<Case> cases{
      {"50000060 1000003 1000003 1000003 4000003 4000003 4000003 4000003 1000003 1000003 1000003 4000003", true},
      {"12000000 3000001 5000001 2000001 7000001 1000001 4000001 6000001 2000001 3000001 1000001", true},
      {"12000005 3000001 5000001 2000001 7000001 1000001 4000001 6000001 2000001 3000001 1000001", true},
      {"255211775190703847597530955573826158592 170141183460469231731687303715884105728 "
       "170141183460469231731687303715884105729 85070591730234615865843651857942052864 1 1 1 2",
       true},
      {"10 1 2 3 4 5 6", false},                                // small already
      {"1000000007 999999937 999999929 999999893 1000000007", false},  // no base keeps remainders below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const nucleolus::Game game = ReadVoting(c.Text + "\n");
    const std::optional<nucleolus::Game> smaller = nucleolus::SmallerEquivalentWeights(game);
    ASSERT_EQ(smaller.has_value(), c.Smaller);
    if (!smaller) continue;
    ExpectSameGame(game, *smaller);
  }
}

// Tied weights far past 62 bits, in types of `types` weights drawn from [10^20, 2 10^20),
// dealt round the players; the quota half the total plus one.
std::string TiedWideGame(int n, int types, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<mpz_class> weight;
  for (int t = 0; t < types; ++t) {
    std::string digits = "1";
    for (int d = 0; d < 20; ++d) digits += static_cast<char>('0' + rng() % 10);
    weight.emplace_back(digits);
  }
  mpz_class total = 0;
  std::string weights;
  for (int i = 0; i < n; ++i) {
    total += weight[i % types];
    weights += ' ';
    weights += weight[i % types].get_str();
  }
  const mpz_class quota = total / 2 + 1;
  return quota.get_str() + weights + "\n";
}

// The rounded weights win and lose as the game read does, over all 2^n coalitions; a game
// whose weights are small already keeps them.
TEST(VotingFamilies, RoundedWeightsAreTheSameGame) {
  struct Case {
    std::string Text;
    bool Rounded;
  };
  std::string huge;  // past 128 bits: the GMP path
  {
    const mpz_class base = mpz_class(1) << 130;
    mpz_class total = 0;
    for (int i = 0; i < 12; ++i) {
      const mpz_class w = base + mpz_class(i % 3) * (base / 7) + mpz_class(i % 3 == 1 ? 12345 : 0);
      total += w;
      huge += ' ';
      huge += w.get_str();
    }
    huge = mpz_class(total / 2 + 1).get_str() + huge;
  }
  const std::vector<Case> cases{
      {TiedWideGame(14, 3, 1), true},
      {TiedWideGame(15, 5, 2), true},
      {TiedWideGame(12, 12, 3), true},  // no ties: still the same game
      {huge, true},
      {"10 1 1 2 2 3 3 4 4", false},  // small already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const nucleolus::Game game = ReadVoting(c.Text + "\n");
    const std::optional<nucleolus::Game> rounded = nucleolus::RoundedEquivalentWeights(game);
    ASSERT_EQ(rounded.has_value(), c.Rounded);
    if (!rounded) continue;
    const nucleolus::ExactVotingData a = nucleolus::ExactVotingNumbers(game);
    const nucleolus::ExactVotingData b = nucleolus::ExactVotingNumbers(*rounded);
    mpq_class totalA = 0, totalB = 0;
    for (int i = 0; i < game.Players; ++i) totalA += a.Weights[i], totalB += b.Weights[i];
    EXPECT_LE(totalB * 2, totalA);
    ExpectSameGame(game, *rounded);
  }
}

// Few tied weights past 62 bits and past 30 players: certified (the game in rounded weights,
// over its types), each type paid alike, and the same answer with the players reversed.
TEST(VotingFamilies, TiedWideWeightsPastThirtyPlayers) {
  for (const auto& [n, types, seed] : {std::tuple{40, 5, 4}, std::tuple{50, 4, 5}}) {
    const std::string text = TiedWideGame(n, types, static_cast<std::uint64_t>(seed));
    SCOPED_TRACE(text);
    const Answer a = SolveText({"tied wide", "n", false, text});
    ASSERT_TRUE(a.Certified) << a.Reason;
    ASSERT_EQ(static_cast<int>(a.Fractions.size()), n);
    mpq_class sum = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(a.Fractions[i], a.Fractions[i % types]);
      sum += mpq_class(a.Fractions[i]);
    }
    EXPECT_EQ(sum, 1);
    std::istringstream in(text);
    std::string quota, w, reversed;
    in >> quota;
    std::vector<std::string> weights;
    while (in >> w) weights.push_back(w);
    for (auto it = weights.rbegin(); it != weights.rend(); ++it) reversed += ' ' + *it;
    const Answer b = SolveText({"tied wide", "reversed", false, quota + reversed + "\n"});
    ASSERT_TRUE(b.Certified) << b.Reason;
    for (int i = 0; i < n; ++i) EXPECT_EQ(b.Fractions[i], a.Fractions[n - 1 - i]);
  }
}

// An answer the check did not confirm keeps what the nucleolus must be.
TEST(VotingFamilies, UncertifiedAnswerKeepsTheShape) {
  std::vector<double> x{0.3, 0.2, 0.25, 0.1, 0.14, 0.01}, levels{0.1, 0.3, 0.2};
  nucleolus::KeepNucleolusShape(ReadVoting("9 4 4 4 3 3 0\n"), x, levels);
  EXPECT_DOUBLE_EQ(x[0], x[1]);
  EXPECT_DOUBLE_EQ(x[1], x[2]);
  EXPECT_DOUBLE_EQ(x[3], x[4]);
  EXPECT_EQ(x[5], 0.0);
  EXPECT_NEAR(x[0] + x[1] + x[2] + x[3] + x[4], 1.0, 1e-15);
  EXPECT_EQ(levels, (std::vector<double>{0.3, 0.2, 0.1}));
  // An answer of the right shape keeps its doubles bit for bit.
  const std::vector<double> right{0.1, 0.1, 0.1, 0.35, 0.35, 0.0};
  std::vector<double> kept = right, none;
  nucleolus::KeepNucleolusShape(ReadVoting("9 4 4 4 3 3 0\n"), kept, none);
  EXPECT_EQ(kept, right);
}

}  // namespace
