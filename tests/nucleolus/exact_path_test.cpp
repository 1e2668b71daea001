// Games whose numbers are hard for floating point (levels closer than the LPs' tolerance,
// values far apart, long decimals): every one is certified, by the exact LP sequence where
// the floating-point structure fails, and the point is the exact reference's nucleolus,
// which the reference's own Kohlberg test accepts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "certify/exact_sequence.hpp"
#include "certify/kohlberg.hpp"
#include "hard_games.hpp"
#include "lex_centre.hpp"
#include "reading/game_reader.hpp"
#include "reference.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

using hard_games::HardGame;

// Puts games written as text through the whole chain and checks the outcome in exact rationals,
// with no tolerance. A game is parsed and solved in floating point, then the fixed structure that
// Solve returns goes to Certify, whose payoffs are compared with references computed separately
// from the game's exact values. Some tests also run SolveExactSequence from an empty structure,
// which shows that its answer does not depend on hints from the solver. The payoffs and levels
// compared are those of the certificate or the exact sequence, not the solver's own point.
Game Read(const HardGame& hard, ValueOrder order = ValueOrder::Binary) {
  ReadOptions options;
  options.Order = order;
  return ParseGame(hard.Text, hard.Name, options);
}

// The reference works over x >= 0: the game 0-normalised, the point shifted back.
reference::Game Normalised(const Game& game, std::vector<mpq_class>& shift) {
  // Each coalition loses the stand-alone values of its members, so singletons become 0. With
  // v({1}) = 2, v({2}) = 1 and v({1,2}) = 7, the pair becomes 4 and shift is (2, 1). The caller
  // needs shift to move a point between the two games.
  const int n = game.Players;
  reference::Game ref;
  ref.playerCount = n;
  ref.values.assign(std::size_t{1} << n, mpq_class(0));
  shift.assign(n, mpq_class(0));
  // The shifts must be complete before the next loop, because a coalition subtracts those of all
  // its members. Player i's singleton is the mask with bit i alone.
  for (int i = 0; i < n; ++i) shift[i] = ExactNumber(game.ExactValues, game.Values, std::size_t{1} << i);
  for (std::size_t s = 1; s < ref.values.size(); ++s) {
    ref.values[s] = ExactNumber(game.ExactValues, game.Values, s);
    for (int i = 0; i < n; ++i)
      if (s >> i & 1) ref.values[s] -= shift[i];
  }
  return ref;
}

// Exact counts those of Games whose certificate came by the exact path. It is reported to show how
// often the fallback is used.
struct Tally {
  int Games = 0;
  int Exact = 0;
};

// A failed ASSERT returns from this function only, so the caller's loop goes on with the next game
// of the family.
void ExpectCertifiedAndExact(const HardGame& hard, Tally& tally) {
  SCOPED_TRACE(hard.Name + ": " + hard.Text);
  const Game game = Read(hard);
  const Result solved = Solve(game, Options{});
  ASSERT_EQ(solved.Status, SolveStatus::Solved) << solved.Message;
  const Certificate c = Certify(game, solved.Fixed);
  // Counted before the certificate is asserted, so a game that fails certification still appears
  // in the printed totals.
  ++tally.Games;
  tally.Exact += c.ExactPath ? 1 : 0;
  ASSERT_TRUE(c.Certified) << c.Reason;
  ASSERT_EQ(static_cast<int>(c.Payoffs.size()), game.Players);
  // Levels must fall strictly, since equal neighbours would be one level listed twice. Starting at
  // 1 makes an empty or single-level list pass.
  for (std::size_t k = 1; k < c.Levels.size(); ++k) EXPECT_GT(c.Levels[k - 1], c.Levels[k]);

  std::vector<mpq_class> shift;
  const reference::Game ref = Normalised(game, shift);
  // The point has to move with the game. In a two-player game with shift (2, 1) and v(N) = 7, the
  // payoffs (4, 3) become (2, 2), which share the normalised worth 4.
  std::vector<mpq_class> x = c.Payoffs;
  for (int i = 0; i < game.Players; ++i) x[i] -= shift[i];
  const reference::KohlbergVerdict verdict = reference::VerifyKohlberg(ref, x);
  EXPECT_TRUE(verdict.holds) << verdict.detail;
  // The reference nucleolus is computed only up to five players; above that the reference's
  // Kohlberg verdict alone vouches for the point.
  if (game.Players <= 5) {
    EXPECT_EQ(reference::ExactNucleolus(ref).payoffs, x);
  }
}

TEST(ExactPath, HardNumberFamiliesAreCertifiedExactly) {
  struct Family {
    std::string Name;
    std::vector<HardGame> Games;
  };
  const std::vector<Family> families = {
      {"near ties e=7", hard_games::NearTies(7, 40)}, {"near ties e=8", hard_games::NearTies(8, 40)},
      {"near ties e=9", hard_games::NearTies(9, 40)}, {"wide magnitudes", hard_games::WideMagnitudes(40)},
      {"long decimals", hard_games::LongDecimals(40)}};
  for (const Family& family : families) {
    Tally tally;
    for (const HardGame& hard : family.Games) ExpectCertifiedAndExact(hard, tally);
    std::printf("%-16s %3d games, %3d by the exact path\n", family.Name.c_str(), tally.Games, tally.Exact);
  }
}

// The game's values as the lexicographic reference takes them.
lex_centre::Table TableOf(const Game& game) {
  // The values stay unshifted here, unlike in Normalised, because LexCentre takes the singleton
  // values as lower bounds itself.
  lex_centre::Table t;
  t.n = game.Players;
  t.v.assign(std::size_t{1} << t.n, mpq_class(0));
  for (std::size_t s = 1; s < t.v.size(); ++s) t.v[s] = ExactNumber(game.ExactValues, game.Values, s);
  return t;
}

// An imputation gives each player at least its stand-alone value and shares out v(N), so one
// exists exactly when the singleton values sum to at most v(N). Equality counts: it leaves a
// single point. For singletons 0.1, 0.2, 0.3 and v(N) = 1.0000000000000003, 0.6 fits.
bool HasImputation(const Game& game) {
  mpq_class floor = 0;
  for (int i = 0; i < game.Players; ++i) floor += ExactNumber(game.ExactValues, game.Values, std::size_t{1} << i);
  return floor <= ExactNumber(game.ExactValues, game.Values, (std::size_t{1} << game.Players) - 1);
}

// Per capita the same families: certified (by the per-capita exact sequence where the float
// structure fails), and the point is the reference's lexicographic per-capita centre.
TEST(ExactPath, PerCapitaHardNumberFamilies) {
  struct Family {
    std::string Name;
    std::vector<HardGame> Games;
  };
  const std::vector<Family> families = {
      {"near ties e=7", hard_games::NearTies(7, 16, 3, 4)}, {"near ties e=9", hard_games::NearTies(9, 16, 3, 4)},
      {"near ties e=12", hard_games::NearTies(12, 16, 3, 4)}, {"wide magnitudes", hard_games::WideMagnitudes(12, 3, 5)},
      {"long decimals", hard_games::LongDecimals(12, 3, 4)},
      {"reported", {{"pins a bound", "0.1 0.2 0.7000000000000001 0.3 0.5 0.6 1.0000000000000003", 3}}}};
  Options options;
  // Certify receives no options, so the per-capita choice reaches it only through the structure
  // that Solve returns.
  options.PerCapita = true;
  for (const Family& family : families) {
    Tally tally;
    for (const HardGame& hard : family.Games) {
      SCOPED_TRACE(hard.Name + ": " + hard.Text);
      const Game game = Read(hard);
      // Without an imputation the bounded LPs of LexCentre are infeasible, and it would return no
      // point or levels to compare with. Skipped games are left out of the tally.
      if (!HasImputation(game)) continue;
      const lex_centre::Table table = TableOf(game);
      const Result solved = Solve(game, options);
      // Unlike in ExpectCertifiedAndExact, a failed ASSERT here ends the whole test, later
      // families included.
      ASSERT_EQ(solved.Status, SolveStatus::Solved) << solved.Message;
      const Certificate c = Certify(game, solved.Fixed);
      ++tally.Games;
      tally.Exact += c.ExactPath ? 1 : 0;
      ASSERT_TRUE(c.Certified) << c.Reason;
      // The two flags ask for excesses divided by coalition size and for payoffs bounded below by
      // the singleton values.
      const lex_centre::Centre expected = lex_centre::LexCentre(table, true, true);
      EXPECT_EQ(c.Payoffs, expected.x);
      // Guards the front() call that follows, which is undefined on an empty list.
      ASSERT_FALSE(c.Levels.empty());
      EXPECT_EQ(c.Levels.front(), expected.levels.front());
      // The exact sequence alone, unseeded, reaches the same point.
      FixedStructure none;
      // A structure with nothing fixed must still say which concept is wanted, as the sequence
      // gets no options either.
      none.PerCapita = true;
      const ExactSequence sequence = SolveExactSequence(game, nullptr, none);
      ASSERT_TRUE(sequence.Solved) << sequence.Reason;
      EXPECT_EQ(sequence.Payoffs, expected.x);
      EXPECT_EQ(sequence.Levels.front(), expected.levels.front());
    }
    std::printf("per capita %-16s %3d games, %3d by the exact path\n", family.Name.c_str(), tally.Games,
                tally.Exact);
  }
}

// Past the reference's reach: certified per capita all the same.
TEST(ExactPath, PerCapitaLargerGamesCertify) {
  Options options;
  options.PerCapita = true;
  std::vector<HardGame> games = hard_games::NearTies(9, 12, 6, 8);
  for (const HardGame& g : hard_games::WideMagnitudes(8, 6, 8)) games.push_back(g);
  Tally tally;
  for (const HardGame& hard : games) {
    SCOPED_TRACE(hard.Name + ": " + hard.Text);
    const Game game = Read(hard);
    if (!HasImputation(game)) continue;
    const Result solved = Solve(game, options);
    ASSERT_EQ(solved.Status, SolveStatus::Solved) << solved.Message;
    const Certificate c = Certify(game, solved.Fixed);
    ++tally.Games;
    tally.Exact += c.ExactPath ? 1 : 0;
    EXPECT_TRUE(c.Certified) << c.Reason;
  }
  std::printf("per capita n = 6..8     %3d games, %3d by the exact path\n", tally.Games, tally.Exact);
  // Without this the test could pass with every game certified from the floating-point structure,
  // leaving the exact path untried.
  EXPECT_GT(tally.Exact, 0);
}

// Games named in user reports, with the nucleolus they have.
TEST(ExactPath, ReportedGames) {
  struct Case {
    HardGame Game;
    ValueOrder Order;
    std::vector<mpq_class> Expected;
  };
  // "binary 1" shows the precision needed. Player 2 stays at its bound 0, and the excesses of
  // {1,2} and {2,3} are equal: 0.00074 - x1 = 0.0009 - x3. So x3 - x1 = 0.00016 while x1 + x3 =
  // 20000, which gives 124999999/12500 and 125000001/12500.
  const std::vector<Case> cases = {
      {{"binary 1", "0 0 0.00074 0 4500000 0.0009 20000", 3}, ValueOrder::Binary,
       {mpq_class("124999999/12500"), 0, mpq_class("125000001/12500")}},
      {{"binary 2", "0 0 57000000 0 0.008 0.00071 1", 3}, ValueOrder::Binary,
       {mpq_class("100729/200000"), mpq_class("99271/200000"), 0}},
      {{"lex 1e10", "3 0 0 0 0 1e10 0", 3}, ValueOrder::Lex, {0, mpq_class(3, 2), mpq_class(3, 2)}},
      {{"lex 1e9", "3 0 0 0 0 1e9 0", 3}, ValueOrder::Lex, {0, mpq_class(3, 2), mpq_class(3, 2)}},
      {{"only imputation", "3 1 0 0 1 1e20 1", 3}, ValueOrder::Lex, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Game.Name);
    const Game game = Read(c.Game, c.Order);
    const Result solved = Solve(game, Options{});
    ASSERT_EQ(solved.Status, SolveStatus::Solved) << solved.Message;
    const Certificate certificate = Certify(game, solved.Fixed);
    EXPECT_TRUE(certificate.Certified) << certificate.Reason;
    EXPECT_EQ(certificate.Payoffs, c.Expected);
  }
}

// The exact sequence alone, from an empty hint, finds what the certification certifies.
TEST(ExactPath, SequenceWithoutHintsFindsTheNucleolus) {
  for (const HardGame& hard : hard_games::NearTies(9, 8)) {
    SCOPED_TRACE(hard.Name);
    const Game game = Read(hard);
    FixedStructure none;
    const ExactSequence sequence = SolveExactSequence(game, nullptr, none);
    ASSERT_TRUE(sequence.Solved) << sequence.Reason;
    // The point is checked directly against the game, without going through Solve or its fixed
    // structure.
    const Certificate c = CheckKohlberg(game, sequence.Payoffs, false);
    EXPECT_TRUE(c.Certified) << c.Reason;
  }
}

// Voting weights that need more than 64 bits at a common denominator: certified, the
// reference's nucleolus, and the exact sequence alone finds it too.
TEST(ExactPath, VotingWeightsBeyond64Bits) {
  // The quota comes first, then the weights. In the first game the quota is 2^63 + 1: a weight of
  // 2^63 falls one short and needs a player of weight 1 to reach it. As a double the quota rounds
  // to 2^63, and that difference disappears. The last game is two adjacent literals joined into
  // one text, so the space ending the first half is needed.
  const std::vector<std::string> games = {
      "9223372036854775809 9223372036854775808 9223372036854775808 1 1",
      "18446744073709551617 9223372036854775808 9223372036854775809 9223372036854775807 3",
      "0.50000000000000000000000001 0.25000000000000000000000001 0.25 0.25 0.25",
      "2e-300 1e-300 1e-300 1e-300 1e-300",
      "3e-300 2e-300 1e-300 1e-300 1e-300 1.00000000000000000000000001e-300",
      "170141183460469231731687303715884105729 170141183460469231731687303715884105728 1 1 "
      "170141183460469231731687303715884105728 5",
  };
  ReadOptions options;
  options.Kind = GameKind::Voting;
  for (const std::string& text : games) {
    SCOPED_TRACE(text);
    const Game game = ParseGame(text, "test", options);
    // The same exact quota and weights feed both the reference and the sequence, so neither works
    // from rounded doubles.
    const ExactVotingData voting = ExactVotingNumbers(game);
    const std::vector<mpq_class> expected =
        reference::ExactNucleolus(reference::VotingGame(voting.Quota, voting.Weights)).payoffs;
    const Result solved = Solve(game, Options{});
    ASSERT_EQ(solved.Status, SolveStatus::Solved) << solved.Message;
    const Certificate c = Certify(game, solved.Fixed);
    EXPECT_TRUE(c.Certified) << c.Reason;
    EXPECT_EQ(c.Payoffs, expected);
    const ExactSequence sequence = SolveExactSequence(game, &voting, FixedStructure{});
    ASSERT_TRUE(sequence.Solved) << sequence.Reason;
    EXPECT_EQ(sequence.Payoffs, expected);
  }
}

// The weight DP (the check beyond 30 players) takes weights of any size that their common
// divisor reduces to 62 bits, and decides as the listing does.
TEST(ExactPath, WeightDpTakesScaledWeights) {
  ReadOptions options;
  options.Kind = GameKind::Voting;
  const std::vector<long long> weights = {7, 5, 5, 3, 2, 2, 1};
  // The suffix goes on the quota and on each weight alike, so all three texts describe the same
  // game: 13 against 7, 5, 5, 3, 2, 2, 1, times a power of ten.
  for (const std::string scale : {"", "e-200", "00000000000000000000000000"}) {
    std::string text = "13" + scale;
    for (long long w : weights) text.append(" ").append(std::to_string(w)).append(scale);
    SCOPED_TRACE(text);
    const Game game = ParseGame(text, "test", options);
    const Certificate listed = Certify(game, Solve(game, Options{}).Fixed);
    ASSERT_TRUE(listed.Certified) << listed.Reason;
    const KohlbergOutcome dp = CheckKohlbergVotingDp(game, listed.Payoffs, {}, std::nullopt);
    EXPECT_TRUE(dp.Holds) << dp.Reason;
    EXPECT_EQ(dp.Levels, listed.Levels);
    std::vector<mpq_class> moved = listed.Payoffs;
    // Moving 1/1000 from the second player to the first keeps the total unchanged, so the point
    // cannot be rejected for its sum. The nucleolus is unique, so the check has to refuse this
    // neighbour.
    moved[0] += mpq_class(1, 1000);
    moved[1] -= mpq_class(1, 1000);
    EXPECT_FALSE(CheckKohlbergVotingDp(game, moved, {}, std::nullopt).Holds);
  }
}

}  // namespace
}  // namespace nucleolus
