// The LP sequence against the exact reference on the generated game families. The
// reference works over x >= 0; the nucleolus over the imputation set is the reference's
// nucleolus of the 0-normalised game shifted back, and the prenucleolus that of the game
// shifted so far that the bounds cannot bind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "families.hpp"
#include "reading/game_reader.hpp"
#include "reference.hpp"
#include "run_program.hpp"
#include "sequence/seed_tail.hpp"
#include "sequence/settled_space.hpp"
#include "sequence/solver.hpp"
#include "span.hpp"

namespace nucleolus {
namespace {

namespace fam = reference::families;

// Builds the solver's input from a reference game. Each value goes in twice, as a double and as
// the exact rational, in the reference's own coalition order, so both arrays are indexed by the
// same mask.
Game FromReference(const reference::Game& ref) {
  Game game;
  game.Kind = GameKind::General;
  game.Players = ref.playerCount;
  game.Source = "test";
  for (const mpq_class& v : ref.values) {
    game.Values.push_back(v.get_d());
    game.ExactValues.Rationals.push_back(v);
  }
  return game;
}

// Goes through the reader instead of filling the fields by hand: the quota comes first, then the
// weights, separated by spaces. Quota 5 with weights 3 and 2 becomes "5 3 2".
Game VotingFromCase(const fam::GameCase& c) {
  std::string text = std::to_string(c.quota);
  for (long long w : c.weights) {
    text += ' ';
    text += std::to_string(w);
  }
  ReadOptions options;
  options.Kind = GameKind::Voting;
  options.Prenucleolus = true;  // the check of the bounds is the reader's test
  return ParseGame(text, c.name, options);
}

// v(S) - sum over S of c_i.
reference::Game Shifted(const reference::Game& game, const std::vector<mpq_class>& c) {
  // The loop starts at 1 and includes the grand coalition, so only the empty coalition's value is
  // left alone.
  reference::Game shifted = game;
  for (reference::Coalition s = 1; s <= game.Grand(); ++s) {
    for (int i = 0; i < game.playerCount; ++i)
      if (s >> i & 1) shifted.values[s] -= c[i];
  }
  return shifted;
}

// The nucleolus over the imputation set (prenucleolus: over x >= -c for a c so large that
// no bound binds), exactly.
std::vector<mpq_class> ExactAnswer(const reference::Game& game, bool prenucleolus) {
  // Shifting v and x by the same c leaves every excess v(S) - x(S) unchanged and turns the
  // reference's bound y >= 0 into x >= c. Adding c back to the reference's payoffs therefore gives
  // the answer for the unshifted game.
  const int n = game.playerCount;
  std::vector<mpq_class> c(n);
  if (prenucleolus) {
    // Starting at 1 keeps the shift nonzero even for a game whose values are all 0. With n = 3 and
    // a largest absolute value of 2, each c_i is -48, so a coalition gains 48 per member.
    mpq_class largest = 1;
    for (const mpq_class& v : game.values) largest = std::max(largest, mpq_class(abs(v)));
    for (int i = 0; i < n; ++i) c[i] = -8 * n * largest;
  } else {
    for (int i = 0; i < n; ++i) c[i] = game.values[reference::Coalition(1) << i];
  }
  std::vector<mpq_class> x = reference::ExactNucleolus(Shifted(game, c)).payoffs;
  for (int i = 0; i < n; ++i) x[i] += c[i];
  return x;
}

// The payoffs x_i >= v({i}) with sum v(N) exist exactly when the single players' values add up to
// at most v(N); equality leaves one point. Callers skip the nucleolus when this fails but can
// still test the prenucleolus, which needs no such bound.
bool HasImputations(const reference::Game& game) {
  mpq_class sum = 0;
  for (int i = 0; i < game.playerCount; ++i) sum += game.values[reference::Coalition(1) << i];
  return sum <= game.values[game.Grand()];
}

// An ASSERT that fails here returns from this helper only, so the calling test goes on to its next
// game. The trace names the game and the variant in any failure.
void ExpectSolves(const Game& game, const reference::Game& ref, bool prenucleolus,
                  const std::string& name) {
  std::string trace = name;
  if (prenucleolus) trace += " (prenucleolus)";
  SCOPED_TRACE(trace);
  Options options;
  options.Prenucleolus = prenucleolus;
  const Result result = Solve(game, options);
  ASSERT_EQ(result.Status, SolveStatus::Solved) << result.Message;
  const std::vector<mpq_class> expected = ExactAnswer(ref, prenucleolus);
  // The tolerance grows with the game's largest absolute value and never drops below 1e-7: values
  // up to 50 allow 5e-6.
  mpq_class largest = 1;
  for (const mpq_class& v : ref.values) largest = std::max(largest, mpq_class(abs(v)));
  ASSERT_EQ(result.Payoffs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(result.Payoffs[i], expected[i].get_d(), 1e-7 * largest.get_d()) << "player " << i + 1;
  // A level that settles an independent coalition raises the rank by at least one, so n players
  // need no more than n LPs. Each LP must also leave one recorded level with at least one
  // coalition in it.
  EXPECT_LE(result.LpCount, game.Players);
  ASSERT_EQ(result.Fixed.CoalitionsAtLevel.size(), static_cast<std::size_t>(result.LpCount));
  for (const std::vector<Coalition>& level : result.Fixed.CoalitionsAtLevel) EXPECT_FALSE(level.empty());
}

// Some families are listed both here and for the voting games; the voting flag splits them, so no
// case lands in both lists.
std::vector<fam::GameCase> GeneralCases() {
  std::vector<fam::GameCase> all;
  for (auto family : {fam::WorkedExamples, fam::RandomGeneralGames, fam::DegenerateGames,
                      fam::BankruptcyGames}) {
    for (fam::GameCase& c : family())
      if (!c.voting) all.push_back(std::move(c));
  }
  return all;
}

std::vector<fam::GameCase> VotingCases() {
  std::vector<fam::GameCase> all;
  for (auto family : {fam::WorkedExamples, fam::RandomVotingGames, fam::DegenerateGames,
                      fam::FaultReportGames}) {
    for (fam::GameCase& c : family())
      if (c.voting) all.push_back(std::move(c));
  }
  return all;
}

TEST(Solver, GeneralGamesMatchTheExactNucleolus) {
  for (const fam::GameCase& c : GeneralCases()) {
    const reference::Game ref = fam::ToGame(c);
    const Game game = FromReference(ref);
    if (HasImputations(ref)) ExpectSolves(game, ref, false, c.name);
    ExpectSolves(game, ref, true, c.name);
  }
}

TEST(Solver, VotingGamesMatchTheExactNucleolus) {
  // The exact reference takes seconds from 9 players on.
  for (const fam::GameCase& c : VotingCases()) {
    if (fam::PlayerCount(c) > 8) continue;
    const reference::Game ref = fam::ToGame(c);
    const Game game = VotingFromCase(c);
    if (HasImputations(ref)) ExpectSolves(game, ref, false, c.name);
    // The prenucleolus is compared only up to 6 players, a tighter limit than the 8 above.
    if (game.Players <= 6) ExpectSolves(game, ref, true, c.name);
  }
}

// Bounds that bind: players with a large v({i}) and games where x >= 0 would not hold.
TEST(Solver, BindingLowerBoundsAndNegativeValues) {
  for (int seed = 0; seed < 12; ++seed) {
    const int n = 3 + seed % 4;
    reference::Game ref;
    ref.playerCount = n;
    ref.values.assign(std::size_t{1} << n, 0);
    unsigned state = 12345u + 977u * seed;
    // Unsigned arithmetic wraps, so each seed gives the same draws on every run. The comma
    // operator makes the lambda return the second expression, a number from 0 to 20.
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) % 21; };
    for (reference::Coalition s = 1; s < ref.Grand(); ++s) {
      const int size = __builtin_popcount(s);
      // Single players get -3 to 3, others a range that rises with size: pairs get -2 to 18,
      // triples 0 to 20.
      ref.values[s] = size == 1 ? mpq_class(int(next() % 7) - 3) : mpq_class(int(next()) - 6 + 2 * size);
    }
    // The grand coalition gets 6 to 26. Six single values of 3 add up to 18, which can exceed it,
    // hence the test for imputations below.
    ref.values[ref.Grand()] = 6 + int(next());
    const Game game = FromReference(ref);
    const std::string name = "bounds_" + std::to_string(seed);
    if (HasImputations(ref)) ExpectSolves(game, ref, false, name);
    ExpectSolves(game, ref, true, name);
  }
}

// The lone player must get v(N), the second entry of the table, without a single LP being solved.
TEST(Solver, OnePlayer) {
  Game game;
  game.Players = 1;
  game.Values = {0, 7.5};
  const Result result = Solve(game, Options{});
  ASSERT_EQ(result.Status, SolveStatus::Solved);
  EXPECT_EQ(result.Payoffs, std::vector<double>{7.5});
  EXPECT_EQ(result.LpCount, 0);
}

// The nucleolus is a single point, so the route to it must not matter, even where an LP has
// several optimal solutions. Each variant changes one option from the default, and GLPK joins only
// if it was built in.
TEST(Solver, GlpkAndColdStartsGiveTheSameNucleolus) {
  for (const fam::GameCase& c : fam::RandomGeneralGames()) {
    const reference::Game ref = fam::ToGame(c);
    if (!HasImputations(ref)) continue;
    const Game game = FromReference(ref);
    const Result clp = Solve(game, Options{});
    Options glpk, cold;
    glpk.Library = LpLibrary::Glpk;
    cold.WarmStart = false;
    std::vector<Options> others = {cold};
    if (kGlpkBuilt) others.push_back(glpk);
    for (const Options& options : others) {
      const Result other = Solve(game, options);
      ASSERT_EQ(other.Status, SolveStatus::Solved) << c.name;
      for (int i = 0; i < game.Players; ++i) EXPECT_NEAR(other.Payoffs[i], clp.Payoffs[i], 1e-7) << c.name;
    }
  }
}

// The null space mod p decides membership in the row space as exact rational
// arithmetic does.
TEST(NullSpace, RowSpaceMembershipMatchesExactRank) {
  for (int seed = 0; seed < 20; ++seed) {
    const int n = 3 + seed % 6;
    NullSpace space = FullSpace(n);
    reference::RowSpan exact(n);
    unsigned state = 99u + 31u * seed;
    auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
    // Drawing 3n nonempty coalitions forces dependent ones: with n = 3 there are 9 draws but a
    // rank of at most 3, so at least 6 add nothing.
    for (int step = 0; step < 3 * n; ++step) {
      const std::uint64_t mask = 1 + next() % ((1u << n) - 1);
      const Coalition s = Coalition::FromMask(n, mask);
      // Membership has to be compared before the row is added, since afterwards the coalition is
      // in the row space in any case. Both structures then take the same row, which keeps them in
      // step.
      EXPECT_EQ(InRowSpace(space, s),
                exact.Contains(reference::Indicator(n, reference::Coalition(mask))));
      EXPECT_EQ(AddRow(space, s), exact.Add(reference::Indicator(n, reference::Coalition(mask)), 0));
      EXPECT_EQ(Rank(space), exact.Rank());
      SettledSpace settled;
      std::mt19937_64 random(seed);
      RefreshDirections(space, settled, random, 2);
      // The directions are rebuilt after every step and tried on each nonempty coalition, so being
      // settled must match membership at every rank, not just for the coalitions drawn.
      for (std::uint64_t t = 1; t < (std::uint64_t{1} << n); ++t) {
        const Coalition c = Coalition::FromMask(n, t);
        ASSERT_EQ(settled.IsSettled(c), InRowSpace(space, c));
      }
    }
  }
}

// The seeds drawn past the suffix table: distinct coalitions weighing the quota exactly,
// as many as asked where the weights allow, none where the quota cannot be made.
TEST(SeedTail, CoalitionsWeighTheQuotaExactly) {
  struct Case {
    int Players;
    std::int64_t MaxWeight;
    int Num, Den;   // quota = total * Num / Den + 1
    bool Even;      // every weight even and the quota odd: unreachable
    int Count;
  };
  const Case cases[] = {
      {300, 1000000, 1, 2, false, 200}, {2000, 1000, 2, 3, false, 100}, {40, 3, 1, 2, false, 30},
      {120, 1000, 1, 3, true, 20},
  };
  for (const Case& c : cases) {
    std::mt19937_64 random(17 + c.Players);
    std::uniform_int_distribution<std::int64_t> draw(1, c.MaxWeight);
    std::vector<std::int64_t> w(c.Players);
    std::int64_t total = 0;
    for (std::int64_t& x : w) total += (x = c.Even ? 2 * draw(random) : draw(random));
    std::int64_t quota = total * c.Num / c.Den + 1;
    if (c.Even && quota % 2 == 0) ++quota;
    const std::vector<Coalition> got = ExactQuotaCoalitions(w, quota, c.Count, kSeedTableBits, random);
    SCOPED_TRACE(c.Players);
    if (c.Even) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    EXPECT_EQ(static_cast<int>(got.size()), c.Count);
    std::set<Coalition> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), got.size());
    for (const Coalition& s : got) {
      std::int64_t weight = 0;
      for (int i = 0; i < c.Players; ++i)
        if (s.Has(i)) weight += w[i];
      ASSERT_EQ(weight, quota);
    }
  }
}

}  // namespace
}  // namespace nucleolus

namespace nucleolus {
namespace {

// Reading stops at the end or at the first token that is not a number; the caller's size
// comparison catches a list cut short.
std::vector<double> ReadExpected(const std::string& path) {
  std::vector<double> x;
  std::istringstream in(testsupport::ReadTextFile(path));
  for (double v; in >> v;) x.push_back(v);
  return x;
}

// Every published general game in the repository (n = 5, 7, 10, 15), with its published
// nucleolus (all singletons 0, so the imputation set is x >= 0).
TEST(Solver, PublishedGamesMatchTheirNucleolus) {
  const std::filesystem::path dir = std::filesystem::path(BNF_DATA_DIR) / "games";
  int solved = 0;
  // Each game is paired with the expected file of the same name. A failed ASSERT in this loop ends
  // the whole test, not just the current game.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const Game game = ReadGameFile(entry.path().string(), ReadOptions{});
    const Result result = Solve(game, Options{});
    ASSERT_EQ(result.Status, SolveStatus::Solved) << result.Message;
    const std::vector<double> expected =
        ReadExpected((std::filesystem::path(BNF_DATA_DIR) / "expected" / name).string());
    ASSERT_EQ(expected.size(), result.Payoffs.size());
    double scale = 1;
    for (double v : game.Values) scale = std::max(scale, std::fabs(v));
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(result.Payoffs[i], expected[i], 1e-6 * scale) << "player " << i + 1;
    ++solved;
  }
  // Without this count, an empty or mostly empty directory would let the test pass having compared
  // little or nothing.
  EXPECT_GT(solved, 400);
}

}  // namespace
}  // namespace nucleolus
