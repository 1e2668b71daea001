// The solution concepts beside the nucleolus, each against a reference written from its
// definition in exact rationals: the Shapley value by permutations and by coalitions, the
// Banzhaf value by coalitions, the swing counts by listing every coalition, the
// per-capita nucleolus, the prenucleolus and the least core by the lexicographic LP
// sequence (an exact simplex, every coalition, each tight row proven tight in every
// optimum). Then the classic closed forms and the weight table past 64-bit counts.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <sstream>

#include "certify/certify.hpp"
#include "concepts/least_core.hpp"
#include "game/rounding.hpp"
#include "concepts/power_values.hpp"
#include "concepts/value_table.hpp"
#include "exact_simplex.hpp"
#include "lex_centre.hpp"
#include "reference.hpp"
#include "run_program.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"

namespace {

using nucleolus::Game;
using nucleolus::GameKind;

using lex_centre::Centre;
using lex_centre::LexCentre;
using lex_centre::Table;

Game ParseGeneral(const Table& t, bool imputations = false) {
  // Exact tokens: each value is written as the decimal it is.
  std::ostringstream exact;
  for (std::size_t s = 1; s < t.v.size(); ++s) {
    mpq_class x = t.v[s];
    mpz_class den = x.get_den();
    int places = 0;
    while (den % 10 == 0 || den % 2 == 0 || den % 5 == 0) {
      x *= 10;
      x.canonicalize();
      den = x.get_den();
      ++places;
    }
    EXPECT_EQ(x.get_den(), 1) << "a table value is no decimal";
    std::string digits = mpz_class(abs(x.get_num())).get_str();
    if (places > 0) {
      if (static_cast<int>(digits.size()) <= places)
        digits = std::string(places + 1 - digits.size(), '0') + digits;
      digits = digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
    }
    exact << (sgn(x) < 0 ? "-" : "") << digits << ' ';
  }
  nucleolus::ReadOptions options;
  options.Kind = GameKind::General;
  options.Order = nucleolus::ValueOrder::Binary;
  options.Prenucleolus = !imputations;
  return nucleolus::ParseGame(exact.str(), "table", options);
}

Game ParseVoting(const std::string& text) {
  nucleolus::ReadOptions options;
  options.Kind = GameKind::Voting;
  options.Prenucleolus = true;
  return nucleolus::ParseGame(text, "voting", options);
}

// v(S) = 1 when w(S) >= q, v(N) = 1 always.
Table VotingTable(const mpq_class& quota, const std::vector<mpq_class>& weights) {
  Table t;
  t.n = static_cast<int>(weights.size());
  t.v.assign(std::size_t{1} << t.n, 0);
  for (std::size_t s = 1; s < t.v.size(); ++s) {
    mpq_class w = 0;
    for (int i = 0; i < t.n; ++i)
      if (s >> i & 1) w += weights[i];
    t.v[s] = w >= quota ? 1 : 0;
  }
  t.v.back() = 1;
  return t;
}

// Random values with `places` decimals in [-range, range].
Table RandomTable(int n, std::mt19937_64& random, int places, long range) {
  Table t;
  t.n = n;
  t.v.assign(std::size_t{1} << n, 0);
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, places);
  std::uniform_int_distribution<long> digits(-range, range);
  for (std::size_t s = 1; s < t.v.size(); ++s) {
    mpz_class num = digits(random);
    if (places > 15) num = num * 100000 + digits(random) % 100000;  // digits past the double's
    t.v[s] = mpq_class(num, scale);
    t.v[s].canonicalize();
  }
  return t;
}

mpq_class Factorial(int k) {
  mpz_class f;
  mpz_fac_ui(f.get_mpz_t(), k);
  return mpq_class(f);
}

// Shapley by its definition over coalitions: sum of |S|!(n-|S|-1)!/n! (v(S u i) - v(S)).
std::vector<mpq_class> ShapleyByCoalitions(const Table& t) {
  std::vector<mpq_class> weight(t.n);
  for (int size = 0; size < t.n; ++size)
    weight[size] = Factorial(size) * Factorial(t.n - size - 1) / Factorial(t.n);
  std::vector<mpq_class> phi(t.n, 0);
  for (int i = 0; i < t.n; ++i)
    for (std::size_t s = 0; s < t.v.size(); ++s)
      if (!(s >> i & 1)) phi[i] += weight[std::popcount(s)] * (t.v[s | std::size_t{1} << i] - t.v[s]);
  return phi;
}

// Shapley by permutations: the average marginal contribution over all n! orders.
std::vector<mpq_class> ShapleyByPermutations(const Table& t) {
  std::vector<int> order(t.n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<mpq_class> phi(t.n, 0);
  long count = 0;
  do {
    std::size_t s = 0;
    for (int i : order) {
      phi[i] += t.v[s | std::size_t{1} << i] - t.v[s];
      s |= std::size_t{1} << i;
    }
    ++count;
  } while (std::next_permutation(order.begin(), order.end()));
  for (mpq_class& p : phi) p /= count;
  return phi;
}

std::vector<mpq_class> BanzhafByCoalitions(const Table& t) {
  std::vector<mpq_class> beta(t.n, 0);
  for (int i = 0; i < t.n; ++i) {
    for (std::size_t s = 0; s < t.v.size(); ++s)
      if (!(s >> i & 1)) beta[i] += t.v[s | std::size_t{1} << i] - t.v[s];
    beta[i] /= mpq_class(mpz_class(1) << (t.n - 1));
  }
  return beta;
}

std::vector<mpz_class> SwingsByListing(const Table& t) {
  std::vector<mpz_class> swings(t.n, 0);
  for (int i = 0; i < t.n; ++i)
    for (std::size_t s = 0; s < t.v.size(); ++s)
      if (!(s >> i & 1) && t.v[s] == 0 && t.v[s | std::size_t{1} << i] == 1) ++swings[i];
  return swings;
}

// The program's point of a nucleolus concept, certified.
nucleolus::Certificate Solved(const Game& game, bool prenucleolus, bool perCapita) {
  nucleolus::Options options;
  options.Prenucleolus = prenucleolus;
  options.PerCapita = perCapita;
  const nucleolus::Result result = nucleolus::Solve(game, options);
  EXPECT_EQ(result.Status, nucleolus::SolveStatus::Solved) << result.Message;
  return nucleolus::Certify(game, result.Fixed);
}

std::vector<mpq_class> Q(std::initializer_list<const char*> texts) {
  std::vector<mpq_class> values;
  for (const char* t : texts)
    values.push_back(std::string(t).find('/') != std::string::npos ? mpq_class(t) : *reference::ParseDecimal(t));
  return values;
}

// ---- Shapley and Banzhaf of general games ----------------------------------------

TEST(PowerValues, GeneralGamesAgainstTheirDefinitions) {
  std::mt19937_64 random(7);
  struct Case {
    int n, places;
    long range;
  };
  // Integers, long decimals (exact only as decimals), values past the double's digits
  // (read as rationals, their integers at a common denominator past 64 bits too), the
  // one-player game, and the sizes where the pass splits masks into blocks (n > 11) and
  // runs on every core (n >= 16).
  for (const Case c : {Case{1, 0, 9}, Case{2, 3, 999}, Case{4, 0, 5}, Case{6, 13, 999999999},
                       Case{7, 2, 100}, Case{9, 17, 99999}, Case{5, 17, 999999999999999},
                       Case{10, 1, 50}, Case{12, 2, 1000}, Case{16, 0, 1000000}}) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", places = " + std::to_string(c.places));
    const Table t = RandomTable(c.n, random, c.places, c.range);
    const Game game = ParseGeneral(t);
    const nucleolus::PowerValues shapley = nucleolus::ShapleyValue(game);
    const nucleolus::PowerValues banzhaf = nucleolus::BanzhafValue(game);
    EXPECT_EQ(shapley.Values, ShapleyByCoalitions(t));
    if (c.n <= 7) {
      EXPECT_EQ(shapley.Values, ShapleyByPermutations(t));
    }
    EXPECT_EQ(banzhaf.Values, BanzhafByCoalitions(t));
    EXPECT_TRUE(shapley.Swings.empty());
  }
}

TEST(PowerValues, ClosedForms) {
  // Symmetric: v(S) = f(|S|) gives v(N) / n each, and Banzhaf the mean increment of f.
  for (int n : {3, 8, 13}) {
    Table t;
    t.n = n;
    t.v.resize(std::size_t{1} << n);
    for (std::size_t s = 0; s < t.v.size(); ++s) t.v[s] = mpq_class(std::popcount(s) * std::popcount(s), 4);
    const Game game = ParseGeneral(t);
    const auto shapley = nucleolus::ShapleyValue(game).Values;
    const auto banzhaf = nucleolus::BanzhafValue(game).Values;
    mpq_class mean = 0;
    for (int s = 0; s < n; ++s) {
      mpz_class ways;
      mpz_bin_uiui(ways.get_mpz_t(), n - 1, s);
      mean += mpq_class(ways) * (mpq_class((s + 1) * (s + 1), 4) - mpq_class(s * s, 4));
    }
    mean /= mpq_class(mpz_class(1) << (n - 1));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(shapley[i], mpq_class(n) / 4) << n;
      EXPECT_EQ(banzhaf[i], mean) << n;
    }
  }
  // Veto player 1 (v(S) = 1 iff 1 in S, |S| >= 2): phi_1 = 1 - 1/n, phi_j = 1/(n(n-1));
  // beta_1 = 1 - 2^(1-n), beta_j = 2^(1-n). As a voting game too: weights n-1, 1, ..., 1.
  for (int n : {3, 6, 9}) {
    Table t;
    t.n = n;
    t.v.resize(std::size_t{1} << n);
    for (std::size_t s = 0; s < t.v.size(); ++s) t.v[s] = (s & 1) && std::popcount(s) >= 2 ? 1 : 0;
    std::string voting = std::to_string(n);
    voting += ' ';
    voting += std::to_string(n - 1);
    for (int j = 1; j < n; ++j) voting += " 1";
    for (const Game& game : {ParseGeneral(t), ParseVoting(voting)}) {
      const auto shapley = nucleolus::ShapleyValue(game).Values;
      const auto banzhaf = nucleolus::BanzhafValue(game).Values;
      const mpq_class half(1, mpz_class(1) << (n - 1));
      EXPECT_EQ(shapley[0], 1 - mpq_class(1, n));
      EXPECT_EQ(banzhaf[0], 1 - half);
      for (int j = 1; j < n; ++j) {
        EXPECT_EQ(shapley[j], mpq_class(1, n * (n - 1)));
        EXPECT_EQ(banzhaf[j], half);
      }
    }
  }
  // Glove game: one left glove (player 1), two right gloves: (2/3, 1/6, 1/6).
  Table gloves{3, Q({"0", "0", "0", "1", "0", "1", "0", "1"})};
  EXPECT_EQ(nucleolus::ShapleyValue(ParseGeneral(gloves)).Values, Q({"2/3", "1/6", "1/6"}));
  EXPECT_EQ(nucleolus::BanzhafValue(ParseGeneral(gloves)).Values, Q({"3/4", "1/4", "1/4"}));
}

// ---- Voting games --------------------------------------------------------------------

TEST(PowerValues, VotingGamesAgainstListing) {
  struct Case {
    std::string text;
    const char* method;
  };
  const std::vector<Case> cases = {
      {"12 5 4 3 3 2 2 1", "weight table"},
      {"3 1 1 1", "weight table"},
      {"7 3 0 4 0 2 1", "weight table"},             // players of weight 0
      {"50 1 2 3 4", "weight table"},                // only N wins (v(N) = 1)
      {"2 5 5 1", "weight table"},                   // two players win alone
      {"1 1 1 1 1 1 1 1 1 1 1 1", "weight table"},   // every player wins alone
      {"6.5 2.5 1.5 1 3 0.5 2", "weight table"},     // decimals, scaled to integers
      {"0.6 0.12345678901234567 0.5 0.1 0.3 0.2", "coalition listing"},  // past the doubles
      {"1000000001 600000000 400000001 1 999999999 2", "coalition listing"},  // a table too large
      {"18 9 8 7 6 5 4 3 2 1 1 1 1", "weight table"},
      {"5 7 1 2 0 3 9 2 2 0", "weight table"},          // weights past the quota, and 0
      // Past 62 bits at the common denominator: 128-bit sums, then GMP's past 126 bits;
      // a near tie at the quota.
      {"1/2 1/1000003 1/999983 1/2147483647", "coalition listing"},
      {"0.6 0.1000000000000000000000000001 0.2 0.3 0.2999999999999999999999999999 0.0000000000000000000000000001",
       "coalition listing"},
      {"0.5 0.0000000000000000000000000000000000000001 0.3 0.2000000000000000000000000000000000000003 0.1 0.25",
       "coalition listing"},
      // A table of gigabytes against 64 coalitions: listed.
      {"1163987898/174997025 9/7 32/999983 14/3 22/7 29/999983 1/7", "coalition listing"},
  };
  auto exact = [](const std::string& token) {
    return token.find('/') != std::string::npos ? mpq_class(token) : *reference::ParseDecimal(token);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Game game = ParseVoting(c.text);
    std::istringstream in(c.text);
    std::string token;
    in >> token;
    mpq_class quota = exact(token);
    quota.canonicalize();
    std::vector<mpq_class> weights;
    while (in >> token) {
      weights.push_back(exact(token));
      weights.back().canonicalize();
    }
    const Table t = VotingTable(quota, weights);
    const nucleolus::PowerValues shapley = nucleolus::ShapleyValue(game);
    const nucleolus::PowerValues banzhaf = nucleolus::BanzhafValue(game);
    EXPECT_EQ(shapley.Method, c.method);
    EXPECT_EQ(shapley.Values, ShapleyByCoalitions(t));
    EXPECT_EQ(banzhaf.Values, BanzhafByCoalitions(t));
    const std::vector<mpz_class> swings = SwingsByListing(t);
    EXPECT_EQ(banzhaf.Swings, swings);
    EXPECT_EQ(shapley.Swings, swings);
    const mpz_class all = std::accumulate(swings.begin(), swings.end(), mpz_class(0));
    for (std::size_t i = 0; i < swings.size(); ++i) {
      mpq_class share(swings[i], all);
      share.canonicalize();
      EXPECT_EQ(banzhaf.Normalised[i], share);
    }
  }
}

TEST(PowerValues, WeightTableOnRandomGamesAndPastSixtyFourBits) {
  // The table against listing on random weights, n = 12, sizes both ways.
  std::mt19937_64 random(11);
  for (int round = 0; round < 20; ++round) {
    const int n = 12;
    std::uniform_int_distribution<long long> weight(0, round < 10 ? 9 : 300);
    std::vector<std::int64_t> w(n);
    long long total = 0;
    for (auto& x : w) total += x = weight(random);
    const std::int64_t quota = std::max<long long>(1, total * (round % 5 + 3) / 10);
    if (quota > total) continue;
    std::vector<mpq_class> exactW(w.begin(), w.end());
    const Table t = VotingTable(quota, exactW);
    const auto bySize = nucleolus::SwingsByWeightTable(w, quota, true);
    const auto totals = nucleolus::SwingsByWeightTable(w, quota, false);
    for (int i = 0; i < n; ++i) {
      std::vector<mpz_class> expected(n, 0);
      for (std::size_t s = 0; s + 1 < t.v.size(); ++s)
        if (!(s >> i & 1) && t.v[s] == 0 && t.v[s | std::size_t{1} << i] == 1) ++expected[std::popcount(s)];
      EXPECT_EQ(bySize[i], expected) << "round " << round << " player " << i;
      EXPECT_EQ(totals[i][0], std::accumulate(expected.begin(), expected.end(), mpz_class(0)));
    }
  }
  // 150 equal weights, quota 75: each player swings C(149, 74) coalitions of size 74,
  // far past 64 bits; Shapley 1/150 each. With one heavier player, the values still sum
  // to 1 and the two table layouts agree.
  {
    std::vector<std::int64_t> w(150, 1);
    const auto bySize = nucleolus::SwingsByWeightTable(w, 75, true);
    mpz_class ways;
    mpz_bin_uiui(ways.get_mpz_t(), 149, 74);
    for (int s = 0; s < 150; ++s) EXPECT_EQ(bySize[7][s], s == 74 ? ways : mpz_class(0)) << s;
    std::string text = "75";
    for (int i = 0; i < 150; ++i) text += " 1";
    const auto shapley = nucleolus::ShapleyValue(ParseVoting(text)).Values;
    for (const mpq_class& phi : shapley) EXPECT_EQ(phi, mpq_class(1, 150));
  }
  // A table of totals large enough to split among threads: equal weights against their
  // closed form C(127, 63), mixed weights against the same table on one thread.
  {
    const std::int64_t d = 25000;
    const auto equal = nucleolus::SwingsByWeightTable(std::vector<std::int64_t>(128, d), 64 * d, false);
    mpz_class ways;
    mpz_bin_uiui(ways.get_mpz_t(), 127, 63);
    EXPECT_EQ(equal[5][0], ways);
    std::vector<std::int64_t> mixed(128);
    std::int64_t total = 0;
    for (auto& w : mixed) total += w = 20000 + static_cast<std::int64_t>(random() % 20000);
    const auto parallel = nucleolus::SwingsByWeightTable(mixed, total / 2, false);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const auto single = nucleolus::SwingsByWeightTable(mixed, total / 2, false);
    omp_set_num_threads(threads);
    EXPECT_EQ(parallel, single);
  }
  // A size-by-weight table whose passes run on every core: 240 equal weights against
  // C(239, 119), and 240 weights of 95..105 against the same table on one thread.
  {
    const auto equal = nucleolus::SwingsByWeightTable(std::vector<std::int64_t>(240, 100), 12000, true);
    mpz_class ways;
    mpz_bin_uiui(ways.get_mpz_t(), 239, 119);
    EXPECT_EQ(equal[17][119], ways);
    EXPECT_EQ(equal[17][118], 0);
    std::vector<std::int64_t> mixed(240);
    std::int64_t total = 0;
    for (auto& w : mixed) total += w = 95 + static_cast<std::int64_t>(random() % 11);
    const auto parallel = nucleolus::SwingsByWeightTable(mixed, total / 2 + 1, true);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const auto single = nucleolus::SwingsByWeightTable(mixed, total / 2 + 1, true);
    omp_set_num_threads(threads);
    EXPECT_EQ(parallel, single);
  }
  {
    std::string text = "130";
    for (int i = 0; i < 200; ++i) {
      text += ' ';
      text += std::to_string(i % 7 == 0 ? 5 : 1 + i % 3);
    }
    const Game game = ParseVoting(text);
    const auto shapley = nucleolus::ShapleyValue(game);
    const auto banzhaf = nucleolus::BanzhafValue(game);
    EXPECT_EQ(std::accumulate(shapley.Values.begin(), shapley.Values.end(), mpq_class(0)), 1);
    EXPECT_EQ(shapley.Swings, banzhaf.Swings);
    EXPECT_EQ(shapley.Values[0], shapley.Values[7]);  // equal weights, equal values
    EXPECT_GT(shapley.Values[0], shapley.Values[3]);  // weight 5 against weight 1
  }
}

// ---- Per-capita nucleolus, prenucleolus, least core -----------------------------------

TEST(NucleolusConcepts, AgainstTheLexicographicSequence) {
  std::mt19937_64 random(5);
  std::vector<Table> games;
  for (int n : {3, 4, 4, 5}) games.push_back(RandomTable(n, random, 1, 99));
  // Convex-ish, near ties and long decimals.
  games.push_back(Table{3, Q({"0", "0", "0", "1/10000000000", "0", "1", "1", "2"})});
  games.push_back(Table{4, Q({"0", "0.1234567891234", "0.2", "0.9", "0", "0.6", "0.6", "1.4", "0.1",
                              "0.7", "0.7", "1.3", "0.3", "1", "1.1", "2.0000000000001"})});
  games.push_back(VotingTable(4, Q({"3", "2", "1", "1"})));
  for (const Table& t : games) {
    SCOPED_TRACE("n = " + std::to_string(t.n) + ", v(N) = " + t.v.back().get_str());
    // Per capita: over the imputations (when there are any).
    mpq_class floor = 0;
    for (int i = 0; i < t.n; ++i) floor += t.v[std::size_t{1} << i];
    if (floor <= t.v.back()) {
      const Centre expected = LexCentre(t, true, true);
      const nucleolus::Certificate got = Solved(ParseGeneral(t, true), false, true);
      EXPECT_TRUE(got.Certified) << got.Reason;
      EXPECT_EQ(got.Payoffs, expected.x);
      ASSERT_FALSE(got.Levels.empty());
      EXPECT_EQ(got.Levels.front(), expected.levels.front());
    }
    // Prenucleolus, and the least core's value as its largest excess.
    const Centre pre = LexCentre(t, false, false);
    const Game game = ParseGeneral(t);
    nucleolus::Options options;
    options.Prenucleolus = true;
    const nucleolus::Result result = nucleolus::Solve(game, options);
    const nucleolus::Certificate check = nucleolus::Certify(game, result.Fixed);
    EXPECT_TRUE(check.Certified) << check.Reason;
    EXPECT_EQ(check.Payoffs, pre.x);
    const nucleolus::LeastCoreValue core = nucleolus::LeastCoreFrom(result, &check);
    ASSERT_TRUE(core.Exact.has_value());
    EXPECT_EQ(*core.Exact, pre.levels.front());
  }
}

TEST(NucleolusConcepts, ClosedFormsAndVotingTables) {
  // Glove game: the core is the single point (1, 0, 0), so every core-selecting concept
  // picks it; the least core's value is 0 and the core is not empty.
  const Table gloves{3, Q({"0", "0", "0", "1", "0", "1", "0", "1"})};
  EXPECT_EQ(Solved(ParseGeneral(gloves, true), false, true).Payoffs, Q({"1", "0", "0"}));
  // Majority of three: empty core, epsilon 1/3 at (1/3, 1/3, 1/3).
  const Game majority = ParseVoting("2 1 1 1");
  nucleolus::Options options;
  options.Prenucleolus = true;
  const nucleolus::Result result = nucleolus::Solve(majority, options);
  const nucleolus::Certificate check = nucleolus::Certify(majority, result.Fixed);
  const nucleolus::LeastCoreValue core = nucleolus::LeastCoreFrom(result, &check);
  EXPECT_EQ(*core.Exact, mpq_class(1, 3));
  EXPECT_EQ(check.Payoffs, Q({"1/3", "1/3", "1/3"}));
  // Per capita on a voting game runs on its value table; a veto player takes everything.
  const Game veto = nucleolus::VotingAsGeneral(ParseVoting("5 4 1 1 1"));
  EXPECT_EQ(Solved(veto, false, true).Payoffs, Q({"1", "0", "0", "0"}));
  // The table itself against the rule, v(N) = 1 although the weights miss the quota.
  const Game missing = nucleolus::VotingAsGeneral(ParseVoting("9 2 3 1"));
  const Table rule = VotingTable(9, Q({"2", "3", "1"}));
  for (std::size_t s = 0; s < rule.v.size(); ++s) EXPECT_EQ(missing.Values[s], rule.v[s].get_d()) << s;
  // Weights past 126 bits at their common denominator, in GMP integers.
  const Game wide = nucleolus::VotingAsGeneral(ParseVoting("0.5 0.00000000000000000000000000000000000000001 0.3 0.2"));
  const Table wideRule = VotingTable(Q({"0.5"})[0], Q({"0.00000000000000000000000000000000000000001", "0.3", "0.2"}));
  for (std::size_t s = 0; s < wideRule.v.size(); ++s) EXPECT_EQ(wide.Values[s], wideRule.v[s].get_d()) << s;
  // A wrong per-capita point fails the per-capita criterion (and the nucleolus passes
  // only the plain one).
  const Game voting = nucleolus::VotingAsGeneral(ParseVoting("12 5 4 3 3 2 2 1"));
  const nucleolus::Certificate perCapita = Solved(voting, false, true);
  const nucleolus::Certificate plain = Solved(voting, false, false);
  ASSERT_TRUE(perCapita.Certified && plain.Certified);
  EXPECT_NE(perCapita.Payoffs, plain.Payoffs);
  EXPECT_FALSE(nucleolus::CheckKohlberg(voting, plain.Payoffs, false, true).Certified);
  EXPECT_FALSE(nucleolus::CheckKohlberg(voting, perCapita.Payoffs, false, false).Certified);
  EXPECT_TRUE(nucleolus::CheckKohlberg(voting, perCapita.Payoffs, false, true).Certified);
}

// ---- The program -------------------------------------------------------------------

testsupport::ProgramRun RunWith(const std::vector<std::string>& args, const std::string& input) {
  return testsupport::RunProgram(NUCLEOLUS_BINARY, args, input);
}

TEST(ConceptsProgram, TextNamesTheConceptFirst) {
  const std::string game = "12 5 4 3 3 2 2 1\n";
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // expected among the output's lines, in order
  };
  const std::vector<Case> cases = {
      {"nucleolus", {"concept: nucleolus", "x_1 = 1/4", "levels: 2/5", "certified"}},
      {"prenucleolus", {"concept: prenucleolus", "x_1 = 1/4", "certified"}},
      {"per-capita", {"concept: per-capita", "x_1 = 10/31", "x_7 = 0", "certified"}},
      {"least-core", {"concept: least-core", "epsilon: 2/5", "core: empty", "x_1 = 1/4", "certified"}},
      {"shapley", {"concept: shapley", "x_1 = 23/84", "swings: 31 25 17 17 11 11 5", "exact, by the weight table"}},
      {"banzhaf", {"concept: banzhaf", "x_1 = 31/64", "normalised Banzhaf index: 31/117 25/117 17/117 17/117 11/117 11/117 5/117"}},
  };
  for (const Case& c : cases) {
    const testsupport::ProgramRun run = RunWith({"--voting", "--exact", "--concept", c.name, "-"}, game);
    EXPECT_EQ(run.exitStatus, 0) << c.name;
    std::size_t at = 0;
    EXPECT_EQ(run.output.rfind("voting game, 7 players, quota 12\n" + c.lines.front() + "\n", 0), 0u)
        << run.output;
    for (const std::string& line : c.lines) {
      const std::size_t found = run.output.find(line + "\n", at);
      EXPECT_NE(found, std::string::npos) << c.name << ": " << line << "\n" << run.output;
      if (found != std::string::npos) at = found;
    }
  }
  // Without --concept the nucleolus' lines stay as they were, --prenucleolus too.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--voting", "-"},
                                               std::vector<std::string>{"--voting", "--prenucleolus", "-"}})
    EXPECT_EQ(RunWith(args, game).output.rfind("voting game, 7 players, quota 12\nx_1 = 0.25\n", 0), 0u);
  // Floats: the nearest double, 10 digits.
  EXPECT_EQ(RunWith({"--voting", "--concept", "shapley", "-"}, "2 1 1 1\n").output,
            "voting game, 3 players, quota 2\nconcept: shapley\nx_1 = 0.3333333333\nx_2 = 0.3333333333\nx_3 = 0.3333333333\n"
            "swings: 2 2 2\nnormalised Banzhaf index: 0.3333333333 0.3333333333 0.3333333333\n"
            "exact, by the weight table\n");
}

TEST(ConceptsProgram, JsonCarriesTheExactNumbers) {
  // General games of three players in bit order: long decimals, and values that differ
  // from round ones in their last digit, where an LP cannot tell the levels apart: there
  // a nucleolus concept may say "not certified" (exit 3) but never certify a wrong point.
  const std::string decimals = "0.123456789 0.2 0.7654321 0.3 0.5 0.6 1.2345678912345\n";
  const std::string ties = "0.1 0.2 0.7000000000000001 0.3 0.5 0.6 1.0000000000000003\n";
  for (const std::string& game : {decimals, ties})
  for (const char* name : {"nucleolus", "per-capita", "least-core", "shapley", "banzhaf"}) {
    const testsupport::ProgramRun run = RunWith({"--json", "--order", "binary", "--concept", name, "-"}, game);
    const nlohmann::json j = nlohmann::json::parse(run.output);
    if (game == decimals || run.exitStatus != 3) {
      ASSERT_EQ(run.exitStatus, 0) << name << run.output;
    } else {
      EXPECT_FALSE(j["certified"].get<bool>());
      continue;
    }
    EXPECT_EQ(j["concept"], name);
    const bool power = std::string(name) == "shapley" || std::string(name) == "banzhaf";
    EXPECT_EQ(j.contains("nucleolus"), !power) << name;
    ASSERT_EQ(j["fractions"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const nlohmann::json& f = j["fractions"][i];
      const mpq_class exact = f.is_string() ? mpq_class(f.get<std::string>()) : mpq_class(f.get<long>());
      EXPECT_EQ(j["payoffs"][i].get<double>(), nucleolus::NearestDouble(exact)) << name;
    }
    if (std::string(name) == "least-core") {
      const mpq_class epsilon(j["epsilon_exact"].get<std::string>());
      EXPECT_EQ(j["epsilon"].get<double>(), nucleolus::NearestDouble(epsilon));
      EXPECT_EQ(j["core_empty"].get<bool>(), sgn(epsilon) > 0);
    }
  }
  const nlohmann::json voting =
      nlohmann::json::parse(RunWith({"--json", "--voting", "--concept", "banzhaf", "-"}, "3 2 1 1\n").output);
  EXPECT_EQ(voting["swings"], nlohmann::json::parse("[3, 1, 1]"));
  EXPECT_EQ(voting["normalised_banzhaf_fractions"], nlohmann::json::parse(R"(["3/5", "1/5", "1/5"])"));
}

TEST(ConceptsProgram, RefusalsAndUsageErrors) {
  EXPECT_EQ(RunWith({"--prenucleolus", "--concept", "banzhaf", "-"}, "1\n").exitStatus, 2);
  EXPECT_EQ(RunWith({"--concept", "core", "-"}, "1\n").exitStatus, 2);
  std::string many = "15";
  for (int i = 0; i < 29; ++i) many += " 1";
  EXPECT_EQ(RunWith({"--voting", "--concept", "per-capita", "-"}, many).exitStatus, 1);
  // No imputation: refused by the concepts on the imputations only.
  EXPECT_EQ(RunWith({"--voting", "--concept", "per-capita", "-"}, "2 5 5 1").exitStatus, 1);
  EXPECT_EQ(RunWith({"--voting", "--concept", "least-core", "-"}, "2 5 5 1").exitStatus, 0);
  EXPECT_EQ(RunWith({"--voting", "--concept", "shapley", "-"}, "2 5 5 1").exitStatus, 0);
}

}  // namespace
