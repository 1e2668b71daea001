// The check of a game of several rules by a search over the players, against the listing of
// every coalition where both reach; and past the listing, the program end to end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "certify/kohlberg.hpp"
#include "game/voting_rule.hpp"
#include "reading/game_reader.hpp"
#include "run_program.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

Game Parse(const std::string& json) { return ParseGame(json, "rules.json", ReadOptions{}); }

std::string List(const std::vector<int>& w) {
  std::string s;
  for (std::size_t i = 0; i < w.size(); ++i) s += (i ? ", " : "") + std::to_string(w[i]);
  return s;
}

std::string Weighted(const std::vector<int>& w, const std::string& quota) {
  return R"({"quota": )" + quota + R"(, "weights": [)" + List(w) + "]}";
}

int Total(const std::vector<int>& w) {
  int t = 0;
  for (int v : w) t += v;
  return t;
}

// The players at v({i}) = x_i, as the check's caller finds them.
std::vector<int> AtBound(const Game& g, const std::vector<mpq_class>& x) {
  std::vector<int> at;
  for (int i = 0; i < g.Players; ++i) {
    Coalition s(g.Players);
    s.Add(i);
    if (x[i] == (g.Rule->Passes(s) ? 1 : 0)) at.push_back(i);
  }
  return at;
}

// On the certified nucleolus and on a point moved off it, the search and the listing
// decide alike, at the same levels.
TEST(RulesSearchCheck, AgreesWithTheListing) {
  std::mt19937 random(31);
  auto draw = [&](int n, int top) {
    std::vector<int> w(n);
    for (int& v : w) v = 1 + static_cast<int>(random() % top);
    return w;
  };
  std::vector<std::string> rules;
  for (int n : {12, 16, 20}) {
    const std::vector<int> a = draw(n, 9), b = draw(n, 30), c = draw(n, 5), ones(n, 1);
    const std::vector<int> population = draw(n, 2000);
    rules.push_back(R"({"all": [)" + Weighted(a, std::to_string(Total(a) / 2 + 1)) + ", " +
                    Weighted(b, std::to_string(Total(b) / 2 + 1)) + "]}");
    rules.push_back(R"({"any": [)" + Weighted(a, std::to_string(2 * Total(a) / 3)) + ", " +
                    Weighted(b, std::to_string(3 * Total(b) / 4)) + "]}");
    rules.push_back(R"({"any": [{"all": [)" + Weighted(a, std::to_string(Total(a) / 2)) + R"(, {"any": [)" +
                    Weighted(b, std::to_string(Total(b) / 2)) + ", " + Weighted(c, std::to_string(Total(c) / 2)) +
                    "]}]}, " + Weighted(ones, std::to_string(n - 2)) + "]}");
    // One weighted rule twice over: a point proportional to the weights ties many coalitions.
    std::vector<int> triple = c;
    for (int& v : triple) v *= 3;
    rules.push_back(R"({"all": [)" + Weighted(c, std::to_string(Total(c) / 2 + 1)) + ", " +
                    Weighted(triple, std::to_string(3 * (Total(c) / 2 + 1) - 2)) + "]}");
    rules.push_back(R"({"any": [{"all": [)" + Weighted(ones, std::to_string((55 * n + 99) / 100)) + ", " +
                    Weighted(population, std::to_string((65 * Total(population) + 99) / 100)) + "]}, " +
                    Weighted(ones, std::to_string(n - 3)) + "]}");
  }
  for (const std::string& json : rules) {
    SCOPED_TRACE(json);
    const Game g = Parse(json);
    const Result r = Solve(g, Options{});
    ASSERT_EQ(r.Status, SolveStatus::Solved) << r.Message;
    const Certificate listed = Certify(g, r.Fixed);
    ASSERT_TRUE(listed.Certified) << listed.Reason;
    std::vector<mpq_class> wrong = listed.Payoffs;
    const int rich = static_cast<int>(std::max_element(wrong.begin(), wrong.end()) - wrong.begin());
    // Moved between players the nucleolus pays alike (symmetric ones, as a rule), so that
    // coalitions of equal weights get unequal payoffs.
    int other = rich == 0 ? 1 : 0;
    for (int i = 0; i < g.Players; ++i)
      if (i != rich && wrong[i] == wrong[rich]) other = i;
    const mpq_class step = wrong[rich] / 97;
    wrong[rich] -= step;
    wrong[other] += step;
    for (const std::vector<mpq_class>* x : std::vector<const std::vector<mpq_class>*>{&listed.Payoffs, &wrong}) {
      const KohlbergOutcome list = CheckKohlbergExact(g, nullptr, *x, false, std::nullopt);
      const std::optional<KohlbergOutcome> search =
          CheckKohlbergRulesSearch(g, *x, AtBound(g, *x), std::nullopt);
      ASSERT_TRUE(search) << "the search gave up";
      EXPECT_EQ(list.Holds, x == &listed.Payoffs) << list.Reason;
      EXPECT_EQ(search->Holds, list.Holds) << search->Reason;
      EXPECT_EQ(search->Levels, list.Levels);
    }
  }
}

// Past the listing's reach: a rule equivalent to one weighted rule (it twice, once in weights three times as large) with the
// fractions of that plain voting game.
TEST(RulesSearchCheck, ProgramCertifiesPastThirtyPlayers) {
#if defined(__SANITIZE_ADDRESS__)
  // The float rules oracle takes 5-10 s here, minutes under the sanitizers; the test below
  // runs the same search there.
  GTEST_SKIP() << "the solve is too slow under the sanitizers";
#endif
  auto run = [](const std::string& name, const std::string& json) {
    const std::string file = testsupport::WriteTempFile(name, json);
    const testsupport::ShellRun r = testsupport::RunShell("timeout -s KILL 300 " + testsupport::ShellQuote(NUCLEOLUS_BINARY) +
                                                          " --json " + testsupport::ShellQuote(file));
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    const nlohmann::json out = nlohmann::json::parse(r.Out);
    EXPECT_EQ(out["certified"], true) << r.Out;
    return out;
  };
  std::mt19937 random(40);
  const int n = 40;
  std::vector<int> w(n), triple(n), ones(n, 1);
  for (int i = 0; i < n; ++i) {
    w[i] = 1 + static_cast<int>(random() % 9);
    triple[i] = 3 * w[i];
  }
  const int q = 2 * Total(w) / 3 + 1;
  const nlohmann::json plain = run("plain.json", Weighted(w, std::to_string(q)));
  const nlohmann::json twice = run("twice.json", R"({"all": [)" + Weighted(w, std::to_string(q)) + ", " +
                                                    Weighted(triple, std::to_string(3 * q - 2)) + "]}");
  EXPECT_EQ(plain["kind"], "voting");
  EXPECT_EQ(twice["fractions"], plain["fractions"]);
  EXPECT_EQ(twice["level_fractions"], plain["level_fractions"]);
}

// The nucleolus of a plain voting game of 50 players passes the check on a rule that is the
// same game in two weighted leaves, at the same levels; moved off, it fails.
TEST(RulesSearchCheck, PlainNucleolusHoldsOnAnEquivalentRule) {
  std::mt19937 random(50);
  const int n = 50;
  std::vector<int> w(n), triple(n);
  for (int i = 0; i < n; ++i) {
    w[i] = 1 + static_cast<int>(random() % 9);
    triple[i] = 3 * w[i];
  }
  const int q = 2 * Total(w) / 3 + 1;
  const Game plain = Parse(Weighted(w, std::to_string(q)));
  const Game rules = Parse(R"({"all": [)" + Weighted(w, std::to_string(q)) + ", " +
                           Weighted(triple, std::to_string(3 * q - 2)) + "]}");
  ASSERT_FALSE(plain.Rule);
  ASSERT_TRUE(rules.Rule);
  const Result r = Solve(plain, Options{});
  ASSERT_EQ(r.Status, SolveStatus::Solved) << r.Message;
  const Certificate a = Certify(plain, r.Fixed);
  ASSERT_TRUE(a.Certified) << a.Reason;
  const Certificate b = CheckKohlberg(rules, a.Payoffs, false);
  EXPECT_TRUE(b.Certified) << b.Reason;
  EXPECT_EQ(b.Levels, a.Levels);
  std::vector<mpq_class> wrong = a.Payoffs;
  wrong[0] += mpq_class(1, 1000);
  wrong[n - 1] -= mpq_class(1, 1000);
  EXPECT_FALSE(CheckKohlberg(rules, wrong, false).Certified);
}

}  // namespace
}  // namespace nucleolus
