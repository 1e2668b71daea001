// General games of float64 values that are no short decimals: no exact value is held per
// coalition (each is its double's shortest decimal, made where the certificate needs it),
// and the certificate is what the exact values give: the reference nucleolus of those
// values, and the same payoffs and levels as with every value held as a rational.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "game/double_decimal.hpp"
#include "game/exact_numbers.hpp"
#include "reading/game_reader.hpp"
#include "reference.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

// The games: name, players, v(S) by mask from |S|, a uniform u in [0, 1) and the mask.
struct Family {
  const char* Name;
  double (*Value)(int size, double u, std::uint64_t mask);
};

const Family kFamilies[] = {
    {"generic", [](int size, double u, std::uint64_t) { return size * (1 + u); }},
    // Ties of the rounded values broken far below the LPs' tolerance: the exact path.
    {"near ties", [](int size, double u, std::uint64_t mask) {
       return std::round(size * (1 + 0.2 * u) * 10) / 10 + 1e-11 * static_cast<double>(mask % 7);
     }},
    {"wide magnitudes", [](int size, double u, std::uint64_t mask) {
       return size * u * std::pow(10.0, static_cast<double>(mask % 17) - 8);
     }},
    {"long decimals", [](int size, double u, std::uint64_t) { return std::round(size * (1 + u) * 1e3) / 1e3 + 1e-9 * u; }},
    {"tiny", [](int size, double u, std::uint64_t) { return size * (1 + u) * 1e-300; }},
    // Equal excesses that the doubles only nearly give: 0.1 |S|^2 + 0.3 is no double sum.
    {"symmetric", [](int size, double, std::uint64_t) { return 0.1 * size * size + 0.3; }},
};

std::vector<double> Values(const Family& family, int n, std::mt19937_64& random) {
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> values;
  for (std::uint64_t mask = 1; mask < (std::uint64_t{1} << n); ++mask)
    values.push_back(family.Value(std::popcount(mask), u(random), mask));
  // Room for imputations: v(N) above the players' own values.
  double own = 0;
  for (int i = 0; i < n; ++i) own += values[(std::size_t{1} << i) - 1];
  values.back() = std::max(values.back(), 1.5 * own);
  return values;
}

Game FromDoubles(const std::vector<double>& values, bool prenucleolus) {
  ReadOptions options;
  options.Prenucleolus = prenucleolus;
  return reading::GameFromArray(values.data(), values.size(), false, "test", options);
}

// The same game with every value held as the rational it stands for, as before.
Game AllRationals(const Game& game) {
  Game copy = game;
  copy.ExactValues.Shortest = false;
  copy.ExactValues.Rationals = ShortestDecimals(game.Values);
  return copy;
}

// The value a double stands for, by the reference's own decimal reading of its shortest text.
mpq_class ReferenceValue(double v) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return *reference::ParseDecimal(std::string(text, end));
}

// The nucleolus of the exact values by the reference (whose payoffs are x >= 0: the game
// taken with each player's own value subtracted, and added back).
std::vector<mpq_class> ReferenceNucleolus(const Game& game) {
  const int n = game.Players;
  reference::Game ref;
  ref.playerCount = n;
  for (double v : game.Values) ref.values.push_back(ReferenceValue(v));
  std::vector<mpq_class> own(n);
  for (int i = 0; i < n; ++i) own[i] = ref.values[std::size_t{1} << i];
  for (std::size_t s = 1; s < ref.values.size(); ++s)
    for (int i = 0; i < n; ++i)
      if (s >> i & 1) ref.values[s] -= own[i];
  std::vector<mpq_class> x = reference::ExactNucleolus(ref).payoffs;
  for (int i = 0; i < n; ++i) x[i] += own[i];
  return x;
}

mpq_class Fraction(const char* text) {
  mpq_class q(text);
  q.canonicalize();
  return q;
}

Certificate Certified(const Game& game, const Options& options) {
  const Result result = Solve(game, options);
  EXPECT_EQ(result.Status, SolveStatus::Solved) << result.Message;
  return Certify(game, result.Fixed);
}

TEST(GenericDoubles, NoExactValuesAreHeldPerCoalition) {
  std::mt19937_64 random(31);
  const Game game = FromDoubles(Values(kFamilies[0], 8, random), false);
  EXPECT_TRUE(game.ExactValues.Shortest);
  EXPECT_TRUE(game.ExactValues.Rationals.empty());
  // Short decimals keep their count of places.
  const Game rounded = FromDoubles({0.1, 0.25, 0.5}, false);
  EXPECT_FALSE(rounded.ExactValues.Shortest);
  EXPECT_EQ(rounded.ExactValues.DecimalPlaces, 2);
  // A text file of the digits a float64 prints is held the same way; one token past them
  // (0.30000000000000001 reads as 0.3's double) keeps every token's own value.
  ReadOptions binary;
  binary.Order = ValueOrder::Binary;
  const Game printed = ParseGame("0.1 0.30000000000000004 -5E-1 1.2500000000000002e+300 0 7 1e301", "test", binary);
  EXPECT_TRUE(printed.ExactValues.Shortest);
  EXPECT_EQ(ExactValue(printed, nullptr, Coalition::FromMask(3, 2)), Fraction("30000000000000004/100000000000000000"));
  const Game longer = ParseGame("0.1 0.30000000000000001 0.7", "test", binary);
  EXPECT_FALSE(longer.ExactValues.Shortest);
  EXPECT_EQ(ExactValue(longer, nullptr, Coalition::FromMask(2, 2)), Fraction("30000000000000001/100000000000000000"));
  // JSON as Python's json module writes floats, and one value past its double's digits.
  ReadOptions json;
  json.Format = FileFormat::Json;
  const Game dumped = ParseGame(R"({"players": 2, "values": {"1": 0.1, "2": 0.30000000000000004, "1,2": 7}})", "test", json);
  EXPECT_TRUE(dumped.ExactValues.Shortest);
  EXPECT_TRUE(dumped.ExactValues.Rationals.empty());
  EXPECT_EQ(ExactValue(dumped, nullptr, Coalition::FromMask(2, 2)), Fraction("30000000000000004/100000000000000000"));
  const Game written = ParseGame(R"({"players": 2, "values": {"1": 0.1, "2": 0.30000000000000001, "1,2": 7}})", "test", json);
  EXPECT_FALSE(written.ExactValues.Shortest);
  EXPECT_EQ(ExactValue(written, nullptr, Coalition::FromMask(2, 2)), Fraction("30000000000000001/100000000000000000"));
  EXPECT_EQ(ExactValue(written, nullptr, Coalition::FromMask(2, 1)), Fraction("1/10"));
}

TEST(GenericDoubles, TheCertificateIsTheReferenceNucleolusOfTheShortestDecimals) {
  std::mt19937_64 random(5);
  for (const Family& family : kFamilies) {
    for (int n : {3, 5, 7}) {
      SCOPED_TRACE(std::string(family.Name) + ", n = " + std::to_string(n));
      const Game game = FromDoubles(Values(family, n, random), false);
      const Certificate c = Certified(game, Options{});
      ASSERT_TRUE(c.Certified) << c.Reason;
      EXPECT_EQ(c.Payoffs, ReferenceNucleolus(game));
    }
  }
}

// The nucleolus, the prenucleolus and the per-capita nucleolus, and moved points, decided as
// with every value a rational: the same payoffs, levels and way (the exact path or not).
TEST(GenericDoubles, CertifiedAsWithEveryValueARational) {
  const bool sanitized = std::getenv("NUCLEOLUS_SANITIZED") != nullptr;
  std::mt19937_64 random(7);
  int exactPaths = 0;
  for (const Family& family : kFamilies) {
    for (int n : {4, 9, sanitized ? 11 : 14}) {
      for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(std::string(family.Name) + ", n = " + std::to_string(n) + ", kind " + std::to_string(kind));
        Options options;
        options.Prenucleolus = kind == 1;
        options.PerCapita = kind == 2;
        const Game game = FromDoubles(Values(family, n, random), options.Prenucleolus);
        const Game rationals = AllRationals(game);
        const Result result = Solve(game, options);
        ASSERT_EQ(result.Status, SolveStatus::Solved) << result.Message;
        const Certificate lazy = Certify(game, result.Fixed);
        const Certificate held = Certify(rationals, result.Fixed);
        ASSERT_TRUE(held.Certified) << held.Reason;
        EXPECT_TRUE(lazy.Certified) << lazy.Reason;
        EXPECT_EQ(lazy.Payoffs, held.Payoffs);
        EXPECT_EQ(lazy.Levels, held.Levels);
        EXPECT_EQ(lazy.ExactPath, held.ExactPath);
        exactPaths += lazy.ExactPath;
        // A payoff moved by far less than the doubles' error is refused all the same.
        std::vector<mpq_class> moved = held.Payoffs;
        const mpq_class tiny(1, mpz_class("1000000000000000000000000000000"));
        moved[0] += tiny;
        moved[n - 1] -= tiny;
        const bool perCapita = options.PerCapita;
        EXPECT_FALSE(CheckKohlberg(game, moved, options.Prenucleolus, perCapita).Certified);
        EXPECT_EQ(CheckKohlberg(game, held.Payoffs, options.Prenucleolus, perCapita).Levels,
                  CheckKohlberg(rationals, held.Payoffs, options.Prenucleolus, perCapita).Levels);
      }
    }
  }
  EXPECT_GT(exactPaths, 0);
}

}  // namespace
}  // namespace nucleolus
