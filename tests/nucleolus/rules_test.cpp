// Voting games of several weighted rules: the JSON form and its refusals, the rules path
// (oracles and check) against the general path on the game's full value table, whose
// values this test decides on its own from the exact numbers, and the EU Council example.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "concepts/power_values.hpp"
#include "concepts/value_table.hpp"
#include "game/voting_rule.hpp"
#include "oracles/rules_oracle.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

Game Parse(const std::string& json, bool prenucleolus = false) {
  ReadOptions options;
  options.Prenucleolus = prenucleolus;
  return ParseGame(json, "rules.json", options);
}

std::string Ones(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? ", 1" : "1";
  return s;
}

// v(S) decided from the rule's exact fractions, by a path of its own.
bool PassesExactly(const VotingRule& rule, std::uint64_t mask) {
  if (rule.Kind == VotingRule::Op::Weighted) {
    mpq_class w = 0;
    for (std::size_t i = 0; i < rule.Weights.size(); ++i)
      if (mask >> i & 1) w += rule.Weights[i];
    return w >= rule.Quota;
  }
  for (const VotingRule& part : rule.Parts)
    if (PassesExactly(part, mask) == (rule.Kind == VotingRule::Op::Any)) return rule.Kind == VotingRule::Op::Any;
  return rule.Kind == VotingRule::Op::All;
}

Game ValueTable(const Game& rules) {
  Game table;
  table.Players = rules.Players;
  table.Source = "table";
  const std::uint64_t count = std::uint64_t{1} << rules.Players;
  for (std::uint64_t s = 0; s < count; ++s) table.Values.push_back(s && PassesExactly(*rules.Rule, s) ? 1.0 : 0.0);
  table.Values.back() = 1;
  return table;
}

struct Answer {
  bool Certified = false;
  std::string Reason;
  std::vector<mpq_class> Payoffs;
};

Answer SolveCertified(const Game& game, Oracle* oracle = nullptr, bool prenucleolus = false) {
  Options options;
  options.Prenucleolus = prenucleolus;
  const Result r = oracle ? Solve(game, options, *oracle) : Solve(game, options);
  EXPECT_EQ(r.Status, SolveStatus::Solved) << r.Message;
  const Certificate c = Certify(game, r.Fixed);
  return {c.Certified, c.Reason, c.Payoffs};
}

TEST(RulesReader, ReadsNestedRulesExactly) {
  // Fractions and decimals at a tie: {1, 2} weighs 1/3 + 0.1 + ... exactly the quota.
  const Game g = Parse(R"({"all": [{"quota": "13/30", "weights": ["1/3", 0.1, 0.9]},
                                   {"any": [{"quota": 2, "weights": [1, 1, 1]}, {"quota": 1, "weights": [0, 0, 1]}]}]})");
  ASSERT_TRUE(g.Rule);
  EXPECT_EQ(g.Kind, GameKind::Voting);
  EXPECT_EQ(g.Players, 3);
  EXPECT_TRUE(g.Weights.empty());
  // {1,2} weighs 1/3 + 1/10 = 13/30, the quota exactly; {3} passes the second rule by
  // its own weight.
  const std::vector<std::pair<std::uint64_t, bool>> cases = {
      {0b011, true}, {0b001, false}, {0b010, false}, {0b100, true}, {0b101, true}, {0b110, true}};
  for (const auto& [mask, wins] : cases) EXPECT_EQ(g.Rule->Passes(Coalition::FromMask(3, mask)), wins) << mask;
  // A file of one weighted rule is the plain voting game, as before.
  const Game plain = Parse(R"({"quota": 3, "weights": [2, 1, 1]})");
  EXPECT_FALSE(plain.Rule);
  EXPECT_EQ(plain.Players, 3);
  EXPECT_TRUE(plain.IntegerWeights);
}

TEST(RulesReader, RefusesWhatItCannotUse) {
  std::string deep = R"({"quota": 1, "weights": [1, 1]})";
  for (int k = 0; k < 40; ++k) deep = R"({"all": [)" + deep + "]}";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"all": [{"quota": 2, "weights": [1, 1, 1]}, {"any": [{"quota": 1, "weights": [1, 1]}]}]})",
       "all[1] has 3 weights, all[2].any[1] has 2"},
      {R"({"all": []})", "all holds no rule"},
      {R"({"any": [{"quota": 1, "weights": [1, 1], "all": [{"quota": 1, "weights": [1, 1]}]}]})",
       "is both a weighted rule"},
      {R"({"any": [{"quota": 1, "weights": [1, 1]}], "quota": 1})", "\"all\" or \"any\" beside"},
      {R"({"any": [{"quota": 1, "weights": [1, 1]}], "all": [{"quota": 1, "weights": [1, 1]}]})", "side by side"},
      {R"({"any": [{"quota": 1, "weight": [1, 1]}]})", "unknown key \"weight\""},
      {R"({"any": [{"quota": 1}]})", "has no \"weights\""},
      {R"({"any": [{"quota": 0, "weights": [1, 1]}]})", "is not positive"},
      {R"({"any": [{"quota": 1, "weights": [1, "-1/2"]}]})", "player 2 (-1/2) is negative"},
      {R"({"any": [{"quota": 1, "weights": [1, "x"]}]})", "is not a number"},
      {R"({"any": [3]})", "any[1] is not a rule"},
      {R"({"any": [{"quota": 1, "weights": [1, 1]}, {"quota": 5, "weights": [1, 1]}]})", "2 players pass the rules alone"},
      {R"({"any": [{"quota": "1e-30", "weights": ["1e30", 1]}]})", "more than 62 bits"},
      {R"({"any": [{"quota": 1, "weights": [1, 1]})", "expected"},
      {deep, "nested more than 32 deep"},
  };
  for (const auto& [json, message] : cases) {
    try {
      Parse(json);
      ADD_FAILURE() << "read: " << json;
    } catch (const GameReadError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what() << "\n  for " << json;
      EXPECT_EQ(std::string(e.what()).rfind("rules.json: ", 0), 0u) << e.what();
    }
  }
  // Two players passing alone are no reason to refuse the prenucleolus.
  EXPECT_NO_THROW(Parse(R"({"any": [{"quota": 1, "weights": [1, 1]}]})", true));
}

// Random rules over n <= 10 players: the rules path and the general path on the value table
// give the same certified nucleolus (and prenucleolus); the search oracle, forced below its
// usual range, agrees too.
TEST(RulesSolve, AgreesWithTheValueTable) {
  std::mt19937 random(2026);
  auto weights = [&](int n, int top, bool decimals) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      const int w = static_cast<int>(random() % top) + (decimals ? 0 : 1);
      s += (i ? ", " : "") + (decimals ? "\"" + std::to_string(w) + ".000000001\"" : std::to_string(w));
    }
    return s;
  };
  int checked = 0;
  for (int round = 0; round < 12; ++round) {
    const int n = 4 + round % 7;
    std::string json;
    switch (round % 3) {
      case 0:  // the EU's shape: a count and a weight, or a large count
        json = R"({"any": [{"all": [{"quota": )" + std::to_string(n / 2 + 1) + R"(, "weights": [)" + Ones(n) +
               R"(]}, {"quota": "65/100", "weights": [)" + weights(n, 30, false) + R"(]}]}, {"quota": )" +
               std::to_string(n - 1) + R"(, "weights": [)" + Ones(n) + "]}]}";
        // The second quota is a share of the weights' total: written as a fraction below.
        {
          const Game probe = Parse(json);
          mpq_class total = 0;
          for (const mpq_class& w : probe.Rule->Parts[0].Parts[1].Weights) total += w;
          const mpq_class q = total * mpq_class(65, 100);
          json.replace(json.find("\"65/100\""), 8, "\"" + q.get_str() + "\"");
        }
        break;
      case 1:  // two weights near a tie in long decimals
        json = R"({"all": [{"quota": "3.000000002", "weights": [)" + weights(n, 3, true) +
               R"(]}, {"quota": 7, "weights": [)" + weights(n, 5, false) + "]}]}";
        break;
      default:  // nested three deep
        json = R"({"any": [{"all": [{"quota": 6, "weights": [)" + weights(n, 4, false) + R"(]}, {"any": [{"quota": 5, "weights": [)" +
               weights(n, 4, false) + R"(]}, {"quota": 9, "weights": [)" + weights(n, 6, false) +
               R"(]}]}]}, {"quota": )" + std::to_string(n) + R"(, "weights": [)" + Ones(n) + "]}]}";
    }
    SCOPED_TRACE(json);
    Game rules;
    try {
      rules = Parse(json);
    } catch (const GameReadError&) {
      continue;  // a draw with two players who pass alone
    }
    const Game table = ValueTable(rules);
    // The other concepts read the same values: power indices, and the table itself.
    EXPECT_EQ(ShapleyValue(rules).Values, ShapleyValue(table).Values);
    EXPECT_EQ(BanzhafValue(rules).Values, BanzhafValue(table).Values);
    EXPECT_EQ(VotingAsGeneral(rules).Values, table.Values);
    for (bool pre : {false, true}) {
      const Answer a = SolveCertified(rules, nullptr, pre), b = SolveCertified(table, nullptr, pre);
      ASSERT_TRUE(a.Certified) << a.Reason;
      ASSERT_TRUE(b.Certified) << b.Reason;
      EXPECT_EQ(a.Payoffs, b.Payoffs);
      const std::unique_ptr<Oracle> search = MakeRulesOracle(rules, kRulesMaxNodes - 1);
      const Answer c = SolveCertified(rules, search.get(), pre);
      ASSERT_TRUE(c.Certified) << c.Reason;
      EXPECT_EQ(c.Payoffs, b.Payoffs);
    }
    ++checked;
  }
  EXPECT_GE(checked, 8);
}

// Both oracles report the same largest excesses at any point, settled or not; a search
// stopped at its work limit says so.
TEST(RulesOracle, SearchAndListingAgree) {
  const Game g = Parse(R"({"any": [{"all": [{"quota": 5, "weights": [)" + Ones(9) +
                       R"(]}, {"quota": 40, "weights": [20, 15, 12, 9, 7, 5, 3, 2, 1]}]}, {"quota": 8, "weights": [)" +
                       Ones(9) + "]}]}");
  std::mt19937 random(7);
  const std::unique_ptr<Oracle> listing = MakeRulesOracle(g), search = MakeRulesOracle(g, kRulesMaxNodes - 1);
  for (int k = 0; k < 20; ++k) {
    std::vector<double> x(9);
    for (double& xi : x) xi = (static_cast<double>(random() % 1000) - (k % 4 == 0 ? 300 : 0)) / 4000.0;
    OracleQuery q;
    q.Payoffs = x;
    q.Threshold = -0.5 + 0.05 * k;
    q.MaxCount = 1 + k % 6;
    const std::vector<Violation> a = listing->MostViolated(q), b = search->MostViolated(q);
    ASSERT_EQ(a.size(), b.size()) << k;
    for (std::size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(a[j].Excess, b[j].Excess, 1e-12) << k;
  }
  const std::unique_ptr<Oracle> tiny = MakeRulesOracle(g, 3);
  std::vector<double> x(9, 0.01);
  OracleQuery q;
  q.Payoffs = x;
  q.Threshold = -1;
  q.MaxCount = 50;
  tiny->MostViolated(q);
  EXPECT_EQ(tiny->Counters().CutShort, 1);
}

TEST(RulesCertify, RefusesAWrongPointAndChecksPastThirtyPlayers) {
  const Game g = Parse(R"({"all": [{"quota": 3, "weights": [1, 1, 1, 1, 1]}, {"quota": 6, "weights": [5, 1, 1, 1, 1]}]})");
  const Answer a = SolveCertified(g);
  ASSERT_TRUE(a.Certified) << a.Reason;
  std::vector<mpq_class> wrong = a.Payoffs;
  wrong[0] += mpq_class(1, 1000);
  wrong[1] -= mpq_class(1, 1000);
  const Certificate c = CheckKohlberg(g, wrong, false);
  EXPECT_FALSE(c.Certified);
  EXPECT_FALSE(c.Reason.empty());
  // Past the listing's reach the search over the players decides, both ways.
  std::string veto = "1";
  for (int i = 1; i < 31; ++i) veto += ", 0";
  const Game many =
      Parse(R"({"all": [{"quota": 16, "weights": [)" + Ones(31) + R"(]}, {"quota": 1, "weights": [)" + veto + "]}]}");
  ASSERT_EQ(many.Players, 31);
  std::vector<mpq_class> toTheVeto(31, 0);
  toTheVeto[0] = 1;
  const Certificate m = CheckKohlberg(many, toTheVeto, false);
  EXPECT_TRUE(m.Certified) << m.Reason;
  toTheVeto[0] = mpq_class(99, 100);
  toTheVeto[1] = mpq_class(1, 100);
  const Certificate off = CheckKohlberg(many, toTheVeto, false);
  EXPECT_FALSE(off.Certified);
  EXPECT_FALSE(off.Reason.empty());
}

// The example file: 27 states, certified; a more populous state is at least as desirable
// in both rules, so it gets at least as much (the file lists them by decreasing population).
TEST(RulesExample, EuCouncilIsCertifiedAndOrdered) {
  const std::string path = std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/")) +
                           "/examples/eu-council.json";
  const Game g = ReadGameFile(path, ReadOptions{});
  ASSERT_TRUE(g.Rule);
  ASSERT_EQ(g.Players, 27);
  const Answer a = SolveCertified(g);
  ASSERT_TRUE(a.Certified) << a.Reason;
  mpq_class total = 0;
  for (int i = 0; i < 27; ++i) {
    total += a.Payoffs[i];
    if (i > 0) {
      EXPECT_GE(a.Payoffs[i - 1], a.Payoffs[i]) << i;
    }
  }
  EXPECT_EQ(total, 1);
  EXPECT_GT(a.Payoffs[0], a.Payoffs[26]);
}

}  // namespace
}  // namespace nucleolus
