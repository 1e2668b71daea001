// An exact nucleolus reference and verifier for the test suite. Shares no code and no
// arithmetic with the programs: everything is an exact rational (GMP).
//
// The nucleolus here is the one over the payoff set the programs use,
//     X = { x in R^n : x >= 0, x(N) = v(N) },
// the point of X whose vector of excesses x(S) - v(S) over the proper coalitions,
// sorted increasingly, is lexicographically largest.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reference {

// Bit i-1 stands for player i.
using Coalition = std::uint32_t;

struct Game {
  int playerCount = 0;            // n
  std::vector<mpq_class> values;  // v(S) indexed by coalition bitmask, 2^n entries, v(empty) = 0

  Coalition Grand() const { return (Coalition(1) << playerCount) - 1; }
  const mpq_class& Value(Coalition s) const { return values[s]; }
};

// v(S) = 1 when the weight sum of S reaches the quota, else 0; v(N) = 1 in any case.
Game VotingGame(const mpq_class& quota, const std::vector<mpq_class>& weights);
Game VotingGame(long long quota, const std::vector<long long>& weights);

// From the general-game file layout: v(N), then the 2^n - 2 proper coalitions in
// CoalitionOrder. Throws std::invalid_argument unless the count is 2^n - 1.
Game GeneralGame(const std::vector<mpq_class>& fileNumbers);
// The numbers of the general-game file layout of any game.
std::vector<mpq_class> GeneralGameNumbers(const Game& game);

// CoalitionOrder: proper coalitions in the lexicographic order of their increasing
// member lists, a list before its extensions. Element k-1 is the coalition in place k.
std::vector<Coalition> CoalitionOrder(int n);
Coalition CoalitionAtPosition(int n, std::size_t position);  // position 1..2^n-2
std::size_t CoalitionPosition(int n, Coalition s);           // inverse of the above

struct NucleolusResult {
  std::vector<mpq_class> payoffs;  // x_1..x_n, index 0 = player 1
  std::vector<mpq_class> levels;   // optimal minimum excess of each LP of the sequence
};

// The lexicographic sequence of LPs, each solved exactly. Throws std::invalid_argument
// when X is empty (v(N) < 0).
NucleolusResult ExactNucleolus(const Game& game);

struct KohlbergVerdict {
  bool holds = false;
  std::optional<mpq_class> failingLevel;  // dissatisfaction level whose collection is unbalanced
  std::string detail;                     // why the check failed, for messages
};

// Kohlberg's criterion for the nucleolus over X, decided exactly. Independent of
// ExactNucleolus apart from the exact LP solver.
KohlbergVerdict VerifyKohlberg(const Game& game, const std::vector<mpq_class>& x);

// Exact value of a decimal token (sign, digits, optional point and exponent).
std::optional<mpq_class> ParseDecimal(const std::string& text);

// The rational with the smallest denominator within half a unit of the last printed
// digit of `text`; nullopt when that denominator exceeds maxDenominator or the text is
// not a plain decimal.
std::optional<mpq_class> RationalFromDecimal(const std::string& text,
                                             const mpz_class& maxDenominator);

// x rounded half away from zero to `decimals` places, in fixed notation.
std::string DecimalString(const mpq_class& x, int decimals);

// Game files. Voting layout: q, w1..wn; general layout as GeneralGame. Throws
// std::runtime_error when the file cannot be read or holds a token that is no number.
std::vector<mpq_class> ReadNumbers(const std::string& path);
Game ReadVotingGameFile(const std::string& path);
Game ReadGeneralGameFile(const std::string& path);

}  // namespace reference
