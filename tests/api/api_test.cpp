// The public API: games from values, rules and files agree with the reader; exact
// rounding of the answer; errors and cancellation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nucleolus/nucleolus.hpp>
#include <random>

#include "api/exact_text.hpp"
#include "api/game_data.hpp"

namespace nucleolus::api {
namespace {

double Parsed(const std::string& text) {
  mpq_class q;
  EXPECT_EQ(ParseExact(text, q), TextFault::None) << text;
  return NearestDouble(q);
}

// strtod rounds correctly; so must the rounding of an exact answer.
TEST(NearestDouble, AgreesWithStrtodOnHardAndRandomDecimals) {
  const char* hard[] = {
      "0.1", "9007199254740993", "9007199254740995", "-9007199254740993.0000000000000001",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9406564584124654e-324",
      "2.2250738585072011e-308", "2.2250738585072012e-308", "1.7976931348623157e308",
      "1.7976931348623158e308", "1.7976931348623159e308", "1e-400", "123456789012345678901234567890",
      "0.30000000000000001665334536937734810635447502136230468750000000001"};
  for (const char* text : hard) EXPECT_EQ(Parsed(text), std::strtod(text, nullptr)) << text;
  std::mt19937_64 random(7);
  for (int k = 0; k < 20000; ++k) {
    const std::string digits = std::to_string(random() % 1000000000000000000ULL);
    std::string text = digits.substr(0, 1) + "." + digits.substr(1) + std::to_string(random() % 10000);
    text += 'e';
    text += std::to_string(static_cast<int>(random() % 640) - 330);
    EXPECT_EQ(Parsed(text), std::strtod(text.c_str(), nullptr)) << text;
  }
  // Fractions: IEEE division rounds correctly too.
  for (long p : {1L, 2L, -1L, 22L, 1000001L})
    for (long q : {3L, 7L, 10L, 49L, 999983L}) {
      EXPECT_EQ(NearestDouble(mpq_class(p, q)), static_cast<double>(p) / q) << p << "/" << q;
    }
}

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
  const Game inexact = Game::FromValues(std::span<const double>(tenth));
  EXPECT_EQ(inexact.Internal().Internal.ExactValues.Rationals.at(3), mpq_class(0.1));
}

TEST(Solve, CertifiedAnswerAndItsCounts) {
  const std::vector<double> weights = {4, 3, 2, 2};
  const Game game = Game::FromVotingRule(6, weights);
  EXPECT_TRUE(game.Internal().Internal.IntegerWeights);
  const Solution s = Solve(game);
  EXPECT_TRUE(s.Checked && s.Certified);
  EXPECT_EQ(s.Fractions, (std::vector<std::string>{"2/5", "1/5", "1/5", "1/5"}));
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
  EXPECT_THROW(Game::FromValues(std::span<const std::string>(four)), GameError);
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
  const std::vector<double> weights = {5, 4, 3, 2, 2, 1, 1, 1};
  Options options;
  int polls = 0;
  options.Cancelled = [&] { return ++polls >= 2; };
  EXPECT_THROW(Solve(Game::FromVotingRule(10, weights), options), Cancelled);
  EXPECT_EQ(polls, 2);
}

}  // namespace
}  // namespace nucleolus::api
