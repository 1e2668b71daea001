// The public API: games from values, rules and files agree with the reader; exact
// rounding of the answer; errors and cancellation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nucleolus/nucleolus.hpp>
#include <random>
#include <string>
#include <vector>

#include "api/exact_text.hpp"
#include "api/game_data.hpp"
#include "game/exact_numbers.hpp"

namespace nucleolus::api {
namespace {

// EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal form;
// the text is printed with the failure.
double Parsed(const std::string& text) {
  mpq_class q;
  EXPECT_EQ(ParseExact(text, q), TextFault::None) << text;
  return NearestDouble(q);
}

// strtod rounds correctly; so must the rounding of an exact answer.
TEST(NearestDouble, AgreesWithStrtodOnHardAndRandomDecimals) {
  // Ties and range ends. 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to
  // the even one, ...992; the same number with a tiny tail must go to ...994.
  // 2.4703282292062327e-324 lies just under half the smallest subnormal and gives 0, while
  // ...328e-324 gives that subnormal. 1.7976931348623158e308 still rounds to the largest double,
  // ...159e308 to infinity.
  const char* hard[] = {
      "0.1", "9007199254740993", "9007199254740995", "-9007199254740993.0000000000000001",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9406564584124654e-324",
      "2.2250738585072011e-308", "2.2250738585072012e-308", "1.7976931348623157e308",
      "1.7976931348623158e308", "1.7976931348623159e308", "1e-400", "123456789012345678901234567890",
      "0.30000000000000001665334536937734810635447502136230468750000000001"};
  for (const char* text : hard) EXPECT_EQ(Parsed(text), std::strtod(text, nullptr)) << text;
  std::mt19937_64 random(7);
  for (int k = 0; k < 20000; ++k) {
    // Up to 18 digits and then up to 4 more, beyond the 17 that identify a double. The exponents
    // run from -330 to 309, so the values underflow to 0 at one end and overflow at the other. The
    // fixed seed repeats the same texts in each run.
    const std::string digits = std::to_string(random() % 1000000000000000000ULL);
    std::string text = digits.substr(0, 1) + "." + digits.substr(1) + std::to_string(random() % 10000);
    text += 'e';
    text += std::to_string(static_cast<int>(random() % 640) - 330);
    EXPECT_EQ(Parsed(text), std::strtod(text.c_str(), nullptr)) << text;
  }
  // Fractions: IEEE division rounds correctly too.
  for (long p : {1L, 2L, -1L, 22L, 1000001L})
    for (long q : {3L, 7L, 10L, 49L, 999983L}) {
      // Both operands are integers far below 2^53 and so exact as doubles; the division is the
      // only rounding.
      EXPECT_EQ(NearestDouble(mpq_class(p, q)), static_cast<double>(p) / q) << p << "/" << q;
    }
}

// Blanks around a number and a leading sign pass, but a fraction takes whole numbers only and no
// sign below the bar. The exponent limit does not apply to zero: 0e99999 is accepted where 1e1001
// is out of range.
TEST(ParseExact, TakesIntegersDecimalsAndFractionsOnly) {
  const std::pair<const char*, TextFault> cases[] = {
      {"8/3", TextFault::None},        {" -1/2 ", TextFault::None},   {"+2.5e-3", TextFault::None},
      {".5", TextFault::None},         {"5.", TextFault::None},       {"1/0", TextFault::ZeroDenominator},
      {"1/-2", TextFault::NotANumber}, {"1.5/2", TextFault::NotANumber}, {"", TextFault::NotANumber},
      {"inf", TextFault::NotANumber},  {"0x10", TextFault::NotANumber}, {"1e", TextFault::NotANumber},
      {"1e1001", TextFault::OutOfRange}, {"1e-1001", TextFault::OutOfRange}, {"0e99999", TextFault::None}};
  for (const auto& [text, fault] : cases) {
    mpq_class q;
    EXPECT_EQ(ParseExact(text, q), fault) << text;
  }
  mpq_class q;
  ParseExact("-2.5e-3", q);
  // -2.5e-3 is -25/10000, which reduces to -1/400.
  EXPECT_EQ(q, mpq_class(-1, 400));
}

// The same numbers give the reader's game: values, decimals and rationals alike.
TEST(Game, FromValuesHoldsTheNumbersAsTheReaderDoes) {
  const std::vector<std::string> lex = {"6", "0.25", "4", "3.5", "0", "2", "1e-20"};
  const Game file = Game::FromFile(EXAMPLES_DIR "/dunmerel-general.txt");
  EXPECT_EQ(file.Players(), 3);
  const Game text = Game::FromValues(std::span<const std::string>(lex), Order::Lex);
  const nucleolus::Game& g = text.Internal().Internal;
  // Binary order 1..7: v1, v2, v12, v3, v13, v23, v123.
  EXPECT_EQ(g.Values, (std::vector<double>{0, 0.25, 0, 4, 1e-20, 3.5, 2, 6}));
  ASSERT_EQ(g.ExactValues.Rationals.size(), 8u);  // 20 decimals: no double recovers them
  EXPECT_EQ(g.ExactValues.Rationals[4], mpq_class(1, mpz_class("100000000000000000000")));
  const std::vector<double> doubles = {0.25, 0, 4, 0, 3.5, 2, 6};
  const Game binary = Game::FromValues(std::span<const double>(doubles));
  EXPECT_EQ(binary.Internal().Internal.ExactValues.DecimalPlaces, 2);
  EXPECT_TRUE(binary.Internal().Internal.ExactValues.Rationals.empty());
  const std::vector<double> tenth = {0, 0, 0.1};
  const Game decimal = Game::FromValues(std::span<const double>(tenth));
  EXPECT_EQ(decimal.Internal().Internal.ExactValues.DecimalPlaces, 1);  // one tenth
  EXPECT_TRUE(decimal.Internal().Internal.ExactValues.Rationals.empty());
}

// A double stands for its shortest decimal in every constructor, as in a .npy file:
// general values and voting numbers alike, at the ends of the range too.
TEST(Game, DoublesAreTheirShortestDecimals) {
  const mpz_class ten = 10;
  auto tenPower = [&](unsigned long k) {
    mpz_class p;
    mpz_pow_ui(p.get_mpz_t(), ten.get_mpz_t(), k);
    return p;
  };
  const std::pair<double, mpq_class> cases[] = {
      {0.1, mpq_class(1, 10)},
      {0.30000000000000004, mpq_class(mpz_class(30000000000000004), tenPower(17))},
      {1e-300, mpq_class(1, tenPower(300))},
      {5e-324, mpq_class(5, tenPower(324))},  // the least subnormal, 2^-1074 as a double
      {static_cast<double>(9007199254740993LL), mpq_class(mpz_class("9007199254740992"))},  // 2^53 + 1
      {1e300, mpq_class(tenPower(300))},
      {-2.5e-3, mpq_class(-1, 400)},
      {1.0 / 3, mpq_class(mpz_class("3333333333333333"), tenPower(16))},
  };
  for (const auto& [v, expected] : cases) {
    SCOPED_TRACE(v);
    mpq_class want = expected;
    want.canonicalize();
    const std::vector<double> values = {0, 0, v};
    const Game general = Game::FromValues(std::span<const double>(values));
    const nucleolus::Game& g = general.Internal().Internal;
    EXPECT_EQ(nucleolus::ExactNumber(g.ExactValues, g.Values, 3), want);
    if (v > 0) {
      const std::vector<double> weights = {v, 1};
      const Game voting = Game::FromVotingRule(v, weights);
      const nucleolus::ExactVotingData exact = nucleolus::ExactVotingNumbers(voting.Internal().Internal);
      EXPECT_EQ(exact.Quota, want);
      EXPECT_EQ(exact.Weights[0], want);
    }
  }
}

// What the program's first line says of a game, and games equal by their exact numbers:
// int64 past 2^53 exact, as the texts; the nearest double another number.
TEST(Game, DescriptionAndExactEquality) {
  const std::vector<std::int64_t> wide = {0, 0, (std::int64_t{1} << 60) + 1};
  const Game integers = Game::FromValues(std::span<const std::int64_t>(wide));
  EXPECT_EQ(integers.Description(), "general game, 2 players");
  const std::vector<std::string> texts = {"0", "0", "1152921504606846977"};
  EXPECT_TRUE(integers == Game::FromValues(std::span<const std::string>(texts)));
  const std::vector<double> nearest = {0, 0, 1152921504606846976.0};
  EXPECT_FALSE(integers == Game::FromValues(std::span<const double>(nearest)));
  const std::vector<std::string> weights = {"1", "2.5", "1/3"};
  const Game voting = Game::FromVotingRule("2.25", weights);
  EXPECT_EQ(voting.Description(), "voting game, 3 players, quota 2.25");
  EXPECT_EQ(Game::FromVotingRule("0.05", weights).Description(), "voting game, 3 players, quota 0.05");
  EXPECT_EQ(Game::FromVotingRule("7/3", weights).Description(), "voting game, 3 players, quota 7/3");
  const std::vector<double> doubles = {1, 2.5, 1.0 / 3};
  EXPECT_FALSE(voting == Game::FromVotingRule(2.25, doubles));
  EXPECT_TRUE(voting == Game::FromVotingRule("9/4", weights));
  EXPECT_FALSE(voting == integers);
}

// The temporary stream closes at the end of its statement, so the text is on disk before the path
// is returned. A file of the same name is overwritten.
std::string WrittenFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Every reader option of the program: the three orders give one game; the format forced;
// a game without imputations refused at once when asked, with the reader's own words.
TEST(Game, FileOptionsReachTheReader) {
  // v1..v3 = 1, 2, 3; v12 = 10, v13 = 20, v23 = 30; v123 = 100.
  const std::pair<std::optional<Order>, std::string> orders[] = {
      {Order::Binary, "1 2 10 3 20 30 100"}, {Order::Size, "1 2 3 10 20 30 100"},
      {Order::Lex, "100 1 10 20 2 30 3"}, {std::nullopt, "100 1 10 20 2 30 3"}};
  // Indexed by coalition mask, with the empty coalition's 0 in front: index 3 is v12 = 10 and
  // index 4 is v3 = 3. The file without a stated order holds the lex text and must give the same
  // game.
  const std::vector<double> expected = {0, 1, 2, 10, 3, 20, 30, 100};
  for (const auto& [order, text] : orders) {
    FileOptions options;
    options.Values = order;
    const Game game = Game::FromFile(WrittenFile("orders.txt", text), options);
    EXPECT_EQ(game.Internal().Internal.Values, expected) << text;
  }
  const std::vector<double> sized = {1, 2, 3, 10, 20, 30, 100};
  EXPECT_EQ(Game::FromValues(std::span<const double>(sized), Order::Size).Internal().Internal.Values,
            expected);

  FileOptions json;
  json.Written = Format::Json;
  // Players 1 and 2 each reach the quota alone, so their own values add up to 2, more than v(N) =
  // 1. The game therefore loads, but is refused below once imputations are required.
  const std::string named = WrittenFile("rule.txt", R"({"any": [{"quota": 1, "weights": [1, 1, 0]}]})");
  FileOptions text;
  text.Written = Format::Text;
  // The forced format wins over the content: JSON read as text is an error.
  EXPECT_THROW(Game::FromFile(named, text), GameError);
  const Game rule = Game::FromFile(named, json);
  EXPECT_TRUE(rule.IsVoting());
  EXPECT_EQ(rule.Players(), 3);
  json.NeedsImputations = true;
  try {
    Game::FromFile(named, json);
    FAIL();
  } catch (const GameError& e) {
    const std::string message = e.what();
    // rfind with position 0 finds the prefix only at the very start, so this checks that the
    // message begins with the file's path.
    EXPECT_EQ(message.rfind(named + ": ", 0), 0u) << message;
    EXPECT_NE(message.find("no imputation: 2 players pass the rules alone"), std::string::npos) << message;
  }
  FileOptions voting;
  voting.Voting = true;
  voting.NeedsImputations = true;
  // The first number is the quota, 6, and the other four are weights. None of them reaches 6
  // alone, so imputations exist.
  EXPECT_EQ(Game::FromFile(WrittenFile("voting.txt", "6 4 3 2 2"), voting).Players(), 4);
}

// The coalitions {1,2}, {1,3}, {1,4} and {2,3,4} win. Equal payoffs to these four give y2 = y3 =
// y4 and y1 = 2 y2, and the total of 1 makes y2 = 1/5. One LP thus fixes the whole point.
TEST(Solve, CertifiedAnswerAndItsCounts) {
  const std::vector<double> weights = {4, 3, 2, 2};
  const Game game = Game::FromVotingRule(6, weights);
  EXPECT_TRUE(game.Internal().Internal.IntegerWeights);
  const Solution s = Solve(game);
  EXPECT_TRUE(s.Checked && s.Certified);
  EXPECT_EQ(s.Fractions, (std::vector<std::string>{"2/5", "1/5", "1/5", "1/5"}));
  // Compared with ==, because each payoff must be the double nearest to its fraction.
  EXPECT_EQ(s.Payoffs, (std::vector<double>{0.4, 0.2, 0.2, 0.2}));
  EXPECT_EQ(s.Lps, 1);
  Options quick;
  quick.Certify = false;
  const Solution unchecked = Solve(game, quick);
  EXPECT_FALSE(unchecked.Checked || unchecked.Certified);
  EXPECT_TRUE(unchecked.Fractions.empty());
}

TEST(Solve, ErrorsCarryTheProgramsMessage) {
  const std::vector<std::string> four = {"1", "2", "3", "4"};
  // Four values fit no number of players: two players need 3 values and three need 7.
  EXPECT_THROW(Game::FromValues(std::span<const std::string>(four)), GameError);
  // v1 = v2 = v12 = 1, so the players' own values add up to 2 against v(N) = 1. The prenucleolus
  // has no such lower bounds, so the same game is solved further down.
  const std::vector<double> rich = {1, 1, 1};
  const Game noImputation = Game::FromValues(std::span<const double>(rich));
  try {
    Solve(noImputation);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_STREQ(e.what(), "no imputation: the players' own values v({i}) add up to more than v(N)");
  }
  Options pre;
  pre.Prenucleolus = true;
  EXPECT_TRUE(Solve(noImputation, pre).Certified);
  try {
    Game::FromFile("/nonexistent/game.txt");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("/nonexistent/game.txt: cannot open", 0), 0u) << e.what();
  }
}

TEST(Solve, CancelledStopsTheSequence) {
  // Per player, and by types (60 players of three weights).
  std::vector<double> typed;
  // Twenty players each of weight 1, 2 and 3. Sixty players pass the typed path's minimum of 40,
  // and 8 × 3 types = 24 stays within 60; the eight-player game is too small for it.
  for (int i = 0; i < 60; ++i) typed.push_back(1 + i % 3);
  for (const auto& [quota, weights] : {std::pair{10.0, std::vector<double>{5, 4, 3, 2, 2, 1, 1, 1}},
                                       std::pair{61.0, typed}}) {
    Options options;
    int polls = 0;
    options.Cancelled = [&] { return ++polls >= 2; };
    EXPECT_THROW(Solve(Game::FromVotingRule(quota, weights), options), Cancelled);
    // Exactly two polls: the solve goes on after the first no and does not ask again after the
    // yes.
    EXPECT_EQ(polls, 2);
  }
}

// Asked during the exact check too: a yes there unwinds it, general or voting.
TEST(Solve, CancelledStopsTheCertification) {
  std::vector<double> values;
  std::mt19937_64 random(5);
  // Masks 1 to 63 are the nonempty coalitions of six players. Division by 7 gives most values no
  // short decimal form.
  for (int mask = 1; mask < 64; ++mask) values.push_back(static_cast<double>(random() % 1000) / 7);
  // The last value is v(N). A single player's value is at most 999/7, about 142.7, so six of them
  // stay below 857 and under 1000.
  values.back() = 1000;  // so that imputations exist
  std::vector<double> weights;
  for (int i = 0; i < 40; ++i) weights.push_back(static_cast<double>(1 + random() % 1000));
  for (const Game& game : {Game::FromValues(std::span<const double>(values)), Game::FromVotingRule(10000, weights)}) {
    Options options;
    bool certifying = false;
    options.OnProgress = [&](const Progress& p) { certifying = certifying || p.Certifying; };
    // Answers no until the certification has been reported, so the exception can only come from
    // the check and not from the LP sequence.
    options.Cancelled = [&] { return certifying; };
    EXPECT_THROW(Solve(game, options), Cancelled);
    EXPECT_TRUE(certifying);
  }
}

// The progress of every LP round, then one report as the certification starts.
TEST(Solve, ProgressReportsTheRoundsThenTheCertification) {
  std::vector<double> values;
  std::mt19937_64 random(3);
  for (int mask = 1; mask < 64; ++mask) values.push_back(static_cast<double>(random() % 1000) / 7);
  const Game game = Game::FromValues(std::span<const double>(values));
  for (const bool certify : {true, false}) {
    std::vector<Progress> seen;
    Options options;
    // The random v(N) may be less than the players' own values together; without the lower bounds
    // the game can be solved all the same.
    options.Prenucleolus = true;
    options.Certify = certify;
    options.OnProgress = [&](const Progress& p) { seen.push_back(p); };
    const Solution s = Solve(game, options);
    ASSERT_GE(seen.size(), 2u);
    // Stops before the last report, which is the certification's or, without one, that of an
    // ordinary LP round.
    for (std::size_t k = 0; k + 1 < seen.size(); ++k) {
      EXPECT_FALSE(seen[k].Certifying);
      // Lp counts the LPs finished before the report, so during the sequence it stays below the
      // final total.
      EXPECT_LT(seen[k].Lp, s.Lps);
      EXPECT_LE(seen[k].Rank, game.Players());
      if (k > 0) {
        EXPECT_GE(seen[k].Rounds, seen[k - 1].Rounds);
      }
    }
    EXPECT_EQ(seen.back().Certifying, certify);
    // The round count is held against the solution's only when the last report is the
    // certification's.
    EXPECT_EQ(seen.back().Rounds, certify ? s.Rounds : seen.back().Rounds);
  }
}

// The measurement settings change how the sequence runs, never the certified answer.
TEST(Solve, MeasurementTuningKeepsTheAnswer) {
  // Fifteen values make four players. Their own values, 1/3, 2/7, 0.1 and 2, add up to about 2.72,
  // under v(N) = 3, so imputations exist. The thirds and sevenths have no finite decimal, so the
  // fractions compared below must come from exact arithmetic.
  const std::vector<std::string> values = {"1/3", "2/7", "1", "0.1", "1", "1", "1e-9", "2", "2",
                                           "2", "2", "2", "2", "2", "3"};
  const Game game = Game::FromValues(std::span<const std::string>(values));
  const Solution plain = Solve(game);
  ASSERT_TRUE(plain.Certified);
  EXPECT_EQ(plain.LevelFractions.size(), plain.Levels.size());
  Options cold;
  cold.Measurement.WarmStart = false;
  // One coalition per oracle round and no warm start take the LPs along another path; the
  // certified fractions must still be identical.
  cold.Measurement.OracleBatch = 1;
  const Solution measured = Solve(game, cold);
  EXPECT_TRUE(measured.Certified);
  EXPECT_EQ(measured.Fractions, plain.Fractions);
  EXPECT_EQ(measured.LevelFractions, plain.LevelFractions);
  EXPECT_FALSE(measured.ExactPath);
  Options glpk;
  glpk.Measurement.Library = LpLibrary::Glpk;
  // GLPK may be left out of a build: with it the fractions must agree, without it the request must
  // raise an Error.
  if (LpLibraryBuilt(LpLibrary::Glpk)) {
    EXPECT_EQ(Solve(game, glpk).Fractions, plain.Fractions);
  } else {
    EXPECT_THROW(Solve(game, glpk), Error);
  }
}

// Ten significant digits turn 0.30000000000000004 into 0.3 and carry 9999999999.5 up to 1e+10. The
// subnormal 5e-321 would show as 4.999944336e-321 at ten digits, so the shorter text that reads
// back is taken. Negative zero loses its sign.
TEST(DecimalText, TenDigitsOrTheShortestThatReadBack) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},           {1.0 / 3, "0.3333333333"}, {-0.0, "0"},
      {5e-321, "5e-321"},     {1e21, "1e+21"},           {123456789012.0, "1.23456789e+11"},
      {100, "100"},           {0.30000000000000004, "0.3"}, {-2.5e-5, "-2.5e-05"},
      {9999999999.5, "1e+10"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(DecimalText(value), text) << value;
}

}  // namespace
}  // namespace nucleolus::api
