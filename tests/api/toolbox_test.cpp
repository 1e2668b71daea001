// The game families against their closed forms, the properties with their witnesses, the
// core's membership and vertices, all exact.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nucleolus/nucleolus.hpp>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace nucleolus::api {
namespace {

using Texts = std::vector<std::string>;

std::vector<mpq_class> Q(const Texts& texts) {
  std::vector<mpq_class> q;
  for (const std::string& t : texts) {
    q.emplace_back(t);
    q.back().canonicalize();
  }
  return q;
}

Texts T(const std::vector<mpq_class>& q) {
  Texts t;
  for (const mpq_class& x : q) t.push_back(x.get_str());
  return t;
}

std::vector<mpq_class> Nucleolus(const Game& game) {
  const Solution s = Solve(game);
  EXPECT_TRUE(s.Certified) << s.Reason;
  return Q(s.Fractions);
}

// Decimal text to an exact rational ("0.1" is 1/10).
mpq_class D(const std::string& text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) return mpq_class(text);
  const std::string digits = text.substr(0, dot) + text.substr(dot + 1);
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, text.size() - dot - 1);
  mpq_class q(mpz_class(digits, 10), scale);
  q.canonicalize();
  return q;
}

// Equal division of `amount` under caps (constrained equal awards).
std::vector<mpq_class> EqualAwards(const mpq_class& amount, const std::vector<mpq_class>& caps) {
  std::vector<std::size_t> order(caps.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return caps[a] < caps[b]; });
  std::vector<mpq_class> award(caps.size());
  mpq_class left = amount;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const mpq_class share = left / static_cast<long>(order.size() - k);
    award[order[k]] = std::min(share, caps[order[k]]);
    left -= award[order[k]];
  }
  return award;
}

// Aumann and Maschler's Talmud rule: half-claims shared equally up to half the claims,
// then equal losses from the half-claims.
std::vector<mpq_class> Talmud(const mpq_class& estate, const std::vector<mpq_class>& claims) {
  std::vector<mpq_class> half;
  mpq_class total = 0;
  for (const mpq_class& d : claims) {
    half.push_back(d / 2);
    total += d;
  }
  if (estate <= total / 2) return EqualAwards(estate, half);
  std::vector<mpq_class> loss = EqualAwards(total - estate, half);
  for (std::size_t i = 0; i < claims.size(); ++i) loss[i] = claims[i] - loss[i];
  return loss;
}

TEST(Families, BankruptcyNucleolusIsTheTalmudRule) {
  struct Case {
    const char* Estate;
    Texts Claims;
  };
  const Case cases[] = {
      {"100", {"100", "200", "300"}},  // the Talmud's own three estates
      {"200", {"100", "200", "300"}},
      {"300", {"100", "200", "300"}},
      {"0.3", {"0.1", "0.2", "0.30000000000000001", "0.0000001"}},
      {"1000000000000.5", {"3", "999999999999", "1000000000001", "7.25", "2"}},
      {"17/3", {"1/7", "2", "5/2", "11/3", "1/3", "4"}},
  };
  for (const Case& c : cases) {
    const Game game = families::Bankruptcy(c.Estate, c.Claims);
    std::vector<mpq_class> claims;
    for (const std::string& d : c.Claims) claims.push_back(d.find('/') == std::string::npos ? D(d) : Q({d})[0]);
    const mpq_class estate = std::string(c.Estate).find('/') == std::string::npos ? D(c.Estate) : Q({c.Estate})[0];
    EXPECT_EQ(Nucleolus(game), Talmud(estate, claims)) << c.Estate;
  }
}

// Littlechild's sequence for the cost game: the cheapest players pay the least r_k =
// (c_j - paid) / (j - done + 1) over the groups up to j (the last group /(n - done)).
std::vector<mpq_class> Littlechild(const std::vector<mpq_class>& sorted) {
  const std::size_t n = sorted.size();
  std::vector<mpq_class> pay(n);
  std::size_t done = 0;
  mpq_class paid = 0;
  while (done < n) {
    std::size_t best = n - 1;
    mpq_class rate = (sorted[n - 1] - paid) / static_cast<long>(n - done);
    for (std::size_t j = done; j + 1 < n; ++j) {
      const mpq_class r = (sorted[j] - paid) / static_cast<long>(j - done + 2);
      if (r < rate) rate = r, best = j;
    }
    for (; done <= best; ++done) pay[done] = rate, paid += rate;
  }
  return pay;
}

TEST(Families, AirportNucleolusFollowsLittlechild) {
  const Texts cases[] = {{"1", "2", "3"},
                         {"2", "2", "5", "9", "9", "20"},
                         {"0.1", "0.2", "0.3", "0.30000000000000004", "1000000"},
                         {"1/3", "1/2", "7/5", "7/5", "12"}};
  for (const Texts& costs : cases) {
    std::vector<mpq_class> c;
    for (const std::string& t : costs) c.push_back(t.find('/') == std::string::npos ? D(t) : Q({t})[0]);
    std::vector<mpq_class> savings = Littlechild(c);
    for (std::size_t i = 0; i < c.size(); ++i) savings[i] = c[i] - savings[i];
    EXPECT_EQ(Nucleolus(families::Airport(costs)), savings) << costs.back();
    const std::vector<std::string> costValues = ExactValues(families::Airport(costs, true));
    EXPECT_EQ(costValues.back(), c.back().get_str());
  }
}

TEST(Families, ApexGloveUnanimityAndSymmetric) {
  // The apex game is the homogeneous majority [n - 1; n - 2, 1, ..., 1], whose nucleolus
  // is its weights normalised (Peleg 1968).
  for (int n = 4; n <= 7; ++n) {
    std::vector<mpq_class> expected(static_cast<std::size_t>(n), mpq_class(1, 2 * n - 3));
    expected[0] = mpq_class(n - 2, 2 * n - 3);
    EXPECT_EQ(Nucleolus(families::Apex(n)), expected) << n;
  }
  // As a voting rule it takes many players, and agrees with the table of its definition.
  EXPECT_EQ(Nucleolus(families::Apex(200))[0], mpq_class(198, 397));
  std::vector<std::string> table;
  for (std::uint64_t s = 1; s < 64; ++s)
    table.push_back(((s & 1) && (s & 62)) || (s & 62) == 62 ? "1" : "0");
  EXPECT_EQ(ExactValues(families::Apex(6)), table);
  const std::vector<int> left = {1}, right = {2, 3};
  EXPECT_EQ(Nucleolus(families::Glove(3, left, right)), Q({"1", "0", "0"}));
  EXPECT_EQ(CoreVertices(families::Glove(3, left, right)), (std::vector<ExactPoint>{{"1", "0", "0"}}));
  const std::vector<int> carrier = {2, 4};
  EXPECT_EQ(ExactValues(families::Unanimity(4, carrier)),
            Texts({"0", "0", "0", "0", "0", "0", "0", "0", "0", "1", "1", "0", "0", "1", "1"}));
  EXPECT_EQ(ExactValues(families::Symmetric(Texts{"0", "1/2", "3"}), Order::Size),
            Texts({"0", "0", "0", "1/2", "1/2", "1/2", "3"}));
}

TEST(Families, AssignmentCoreHoldsTheNucleolus) {
  // Two buyers, three sellers; an entry below zero is a sale that does not happen.
  const Texts matrix = {"5", "8", "2.5", "7", "9", "-1"};
  const Game game = families::Assignment(2, 3, matrix);
  EXPECT_EQ(ExactValues(game).back(), "15");  // 8 + 7 beats 5 + 9 and 2.5 + 9
  const std::vector<Property> found = Properties(game);
  const auto balanced = std::find_if(found.begin(), found.end(), [](const Property& p) { return p.Name == "balanced"; });
  ASSERT_NE(balanced, found.end());
  EXPECT_TRUE(balanced->Holds);
  EXPECT_TRUE(InCore(game, T(Nucleolus(game))).InCore);
}

TEST(Families, BirdAllocationLiesInTheSpanningTreeCore) {
  // The source 0 and four players, costs that make the tree differ from the star.
  const Texts costs = {"0", "4", "5", "6", "9",  //
                       "4", "0", "1", "3", "7",  //
                       "5", "1", "0", "2.5", "2",  //
                       "6", "3", "2.5", "0", "4",  //
                       "9", "7", "2", "4", "0"};
  const Texts bird = families::BirdAllocation(4, costs);
  EXPECT_EQ(bird, Texts({"4", "1", "5/2", "2"}));
  // In the savings game's core: y_i = c_0i - bird_i.
  const Texts savings = {"0", "4", "7/2", "7"};
  EXPECT_TRUE(InCore(families::MinimumSpanningTree(4, costs), savings).InCore);
  EXPECT_EQ(ExactValues(families::MinimumSpanningTree(4, costs, true)).back(), "19/2");
}

TEST(Families, MajorityQuotaIsMoreThanTheShare) {
  const Texts seats = {"206", "197", "118", "92", "83", "39", "1"};  // the Bundestag of 2021
  const Game game = families::Majority(seats, "1/2");
  EXPECT_TRUE(game.IsVoting());
  Options banzhaf;
  banzhaf.Computed = Concept::Shapley;
  EXPECT_EQ(Solve(game, banzhaf).Fractions.size(), 7u);
  // 368 of 736 seats is half, not more.
  EXPECT_EQ(InCore(game, Texts{"1", "0", "0", "0", "0", "0", "0"}).InCore, false);
  const Texts two = {"1", "1"};
  EXPECT_EQ(ExactValues(families::Majority(two, "1/2")), Texts({"0", "0", "1"}));
}

TEST(Families, RefusesBadData) {
  const std::vector<int> both = {1}, none = {};
  EXPECT_THROW(families::Glove(2, both, both), GameError);
  EXPECT_THROW(families::Unanimity(3, none), GameError);
  EXPECT_THROW(families::Apex(2), GameError);
  EXPECT_THROW(families::Bankruptcy("-1", Texts{"1"}), GameError);
  EXPECT_THROW(families::Bankruptcy("x", Texts{"1"}), GameError);
  EXPECT_THROW(families::Assignment(2, 2, Texts{"1", "2", "3"}), GameError);
  EXPECT_THROW(families::MinimumSpanningTree(1, Texts{"0", "1", "2", "0"}), GameError);
  EXPECT_THROW(families::Majority(Texts{"1.5"}, "1/2"), GameError);
  EXPECT_THROW(families::Majority(Texts{"3"}, "1"), GameError);
  EXPECT_THROW(Properties(families::Symmetric(Texts(17, "1"))), GameError);  // past 16 players
  EXPECT_THROW(InCore(families::Majority(Texts(21, "1"), "1/2"), Texts(21, "0")), GameError);
  const std::vector<int> far = {30};
  EXPECT_THROW(families::Unanimity(29, far), GameError);
}

const Property& Find(const std::vector<Property>& found, const std::string& name) {
  for (const Property& p : found)
    if (p.Name == name) return p;
  throw std::runtime_error("no property " + name);
}

TEST(Properties, HoldOrFailWithTheirWitnesses) {
  // 3 players: v(1) = 1, v(2) = 0, v(3) = 0, v(12) = 0.5, v(13) = 3, v(23) = 1, v(N) = 3.
  const Texts values = {"1", "0", "0.5", "0", "3", "1", "3"};
  const std::vector<Property> found = Properties(Game::FromValues(std::span<const std::string>(values)));
  EXPECT_FALSE(Find(found, "superadditive").Holds);
  EXPECT_EQ(Find(found, "superadditive").Witness, (std::vector<Members>{{1}, {2}}));
  EXPECT_FALSE(Find(found, "monotone").Holds);
  EXPECT_EQ(Find(found, "monotone").Witness, (std::vector<Members>{{1}, {1, 2}}));
  EXPECT_FALSE(Find(found, "convex").Holds);
  EXPECT_TRUE(Find(found, "essential").Holds);
  EXPECT_FALSE(Find(found, "zero-normalised").Holds);
  EXPECT_EQ(Find(found, "zero-normalised").Witness, (std::vector<Members>{{1}}));
  EXPECT_TRUE(Find(found, "balanced").Holds);  // (2, 0, 1) is in the core
  EXPECT_FALSE(Find(found, "simple").Holds);
  EXPECT_THROW(Find(found, "proper"), std::runtime_error);

  // The majority of three: simple, proper, strong, no veto player, empty core.
  const std::vector<Property> majority = Properties(Game::FromVotingRule(2, std::vector<double>{1, 1, 1}));
  for (const char* name : {"superadditive", "monotone", "simple", "proper", "strong", "decisive"})
    EXPECT_TRUE(Find(majority, name).Holds) << name;
  EXPECT_FALSE(Find(majority, "convex").Holds);
  EXPECT_FALSE(Find(majority, "veto-players").Holds);
  EXPECT_FALSE(Find(majority, "balanced").Holds);
  EXPECT_EQ(Find(majority, "balanced").Detail, "least core value 1/3");
  EXPECT_EQ(Find(majority, "balanced").Witness, (std::vector<Members>{{1, 2}, {1, 3}, {2, 3}}));

  // Unanimity on {2, 4} of 4: convex, veto players 2 and 4, dummies 1 and 3; proper (a
  // winning coalition holds 2 and 4), not strong ({2} and {1,3,4} lose).
  const std::vector<int> carrier = {2, 4};
  const std::vector<Property> u = Properties(families::Unanimity(4, carrier));
  EXPECT_TRUE(Find(u, "convex").Holds);
  EXPECT_EQ(Find(u, "veto-players").Players, (std::vector<int>{2, 4}));
  EXPECT_EQ(Find(u, "dummies").Players, (std::vector<int>{1, 3}));
  EXPECT_TRUE(Find(u, "proper").Holds);
  EXPECT_FALSE(Find(u, "strong").Holds);
  EXPECT_EQ(Find(u, "strong").Witness, (std::vector<Members>{{2}, {1, 3, 4}}));
  EXPECT_FALSE(Find(u, "decisive").Holds);

  // A weighted game with a tie that doubles miss: 0.1 + 0.2 reaches 0.3 exactly.
  const std::vector<std::string> weights = {"0.1", "0.2", "0.3"};
  const std::vector<Property> tie = Properties(Game::FromVotingRule("0.3", weights));
  EXPECT_FALSE(Find(tie, "proper").Holds);  // {1,2} and {3} both win
  EXPECT_EQ(Find(tie, "proper").Witness, (std::vector<Members>{{1, 2}, {3}}));
}

TEST(Core, MembershipIsExactAndNamesTheMostViolatedCoalition) {
  // v(12) = 0.3 = x1 + x2 exactly; in doubles 0.1 + 0.2 > 0.3.
  const Texts values = {"0", "0", "0.3", "0", "0.5", "0.6", "1"};
  const Game game = Game::FromValues(std::span<const std::string>(values));
  const CoreMembership on = InCore(game, Texts{"0.1", "0.2", "0.7"});
  EXPECT_TRUE(on.InCore);
  EXPECT_EQ(on.Excess, "0");
  EXPECT_TRUE(InCore(game, Texts{"0.4", "0.2", "0.4"}).InCore);  // x(23) = v(23) exactly
  const CoreMembership out = InCore(game, Texts{"0.6", "0.0", "0.4"});
  EXPECT_FALSE(out.InCore);
  EXPECT_EQ(out.MostViolated, (Members{2, 3}));
  EXPECT_EQ(out.Excess, "1/5");
  const CoreMembership short_ = InCore(game, Texts{"0.1", "0.2", "0.6"});
  EXPECT_FALSE(short_.Efficient);
  EXPECT_EQ(short_.Sum, "9/10");
  EXPECT_THROW(InCore(game, Texts{"1", "0"}), GameError);
}

// Every marginal vector of a game: each player's contribution in each arrival order.
std::set<std::vector<mpq_class>> Marginals(const Game& game) {
  const std::vector<mpq_class> v = Q(ExactValues(game));
  const int n = game.Players();
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::set<std::vector<mpq_class>> result;
  do {
    std::vector<mpq_class> x(static_cast<std::size_t>(n));
    std::uint64_t s = 0;
    for (int i : order) {
      const mpq_class before = s ? v[s - 1] : mpq_class(0);
      s |= std::uint64_t{1} << i;
      x[static_cast<std::size_t>(i)] = v[s - 1] - before;
    }
    result.insert(x);
  } while (std::next_permutation(order.begin(), order.end()));
  return result;
}

TEST(Core, ConvexGamesHaveTheMarginalVectorsAsVertices) {
  // v(S) = w(S)^2 with fractional weights; an airport cost game's dual; a symmetric one.
  std::vector<std::string> squares;
  const std::vector<mpq_class> w = {mpq_class(1, 3), 2, D("0.5"), 7, mpq_class(1, 11)};
  for (std::uint64_t s = 1; s < 32; ++s) {
    mpq_class sum = 0;
    for (int i = 0; i < 5; ++i)
      if (s >> i & 1) sum += w[static_cast<std::size_t>(i)];
    squares.push_back(mpq_class(sum * sum).get_str());
  }
  const Game games[] = {Game::FromValues(std::span<const std::string>(squares)),
                        families::Airport(Texts{"1", "2", "2", "5"}),
                        families::Symmetric(Texts{"0", "1", "3", "6", "10", "15"})};
  for (const Game& game : games) {
    ASSERT_TRUE(Find(Properties(game), "convex").Holds);
    std::set<std::vector<mpq_class>> vertices;
    for (const ExactPoint& p : CoreVertices(game)) vertices.insert(Q(p));
    EXPECT_EQ(vertices, Marginals(game)) << game.Players();
  }
}

TEST(Core, VerticesOfASmallCoreAndTheLeastCore) {
  // The 3-player game v(12) = v(13) = 2, v(23) = 1, v(N) = 3: a triangle of a core.
  const Texts values = {"0", "0", "2", "0", "2", "1", "3"};
  const Game game = Game::FromValues(std::span<const std::string>(values));
  EXPECT_EQ(CoreVertices(game), (std::vector<ExactPoint>{{"1", "1", "1"}, {"2", "0", "1"}, {"2", "1", "0"}}));
  // Empty core: the majority of three's least core is its centre at epsilon 1/3.
  const Game majority = Game::FromVotingRule(2, std::vector<double>{1, 1, 1});
  EXPECT_TRUE(CoreVertices(majority).empty());
  const LeastCoreSet set = LeastCore(majority);
  EXPECT_EQ(set.Epsilon, "1/3");
  EXPECT_EQ(set.Vertices, (std::vector<ExactPoint>{{"1/3", "1/3", "1/3"}}));
  // A nonempty core: epsilon < 0 (x1 >= 1 - 2 epsilon and x1 <= 2 + epsilon meet at -1/3).
  const LeastCoreSet inner = LeastCore(game);
  EXPECT_EQ(inner.Epsilon, "-1/3");
  EXPECT_EQ(inner.Vertices, (std::vector<ExactPoint>{{"5/3", "2/3", "2/3"}}));
  EXPECT_THROW(CoreVertices(families::Apex(11)), GameError);
}

}  // namespace
}  // namespace nucleolus::api
