// The game's numbers as exact rationals, recovered from the doubles and ExactNumbers.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "game/coalition.hpp"
#include "game/game.hpp"

namespace nucleolus {

// Integers of every width the exact code works in, and their conversions.
using Wide = __int128;
mpz_class WideToMpz(Wide v);
Wide MpzToWide(const mpz_class& v);  // requires |v| < 2^127
template <class T> T FromMpz(const mpz_class& v);
template <> inline std::int64_t FromMpz(const mpz_class& v) { return v.get_si(); }
template <> inline __int128 FromMpz(const mpz_class& v) { return MpzToWide(v); }
template <> inline mpz_class FromMpz(const mpz_class& v) { return v; }
inline mpz_class ToMpz(std::int64_t v) { return mpz_class(static_cast<long>(v)); }
inline mpz_class ToMpz(__int128 v) { return WideToMpz(v); }
inline mpz_class ToMpz(const mpz_class& v) { return v; }

// The exact number behind doubles[index].
mpq_class ExactNumber(const ExactNumbers& exact, const std::vector<double>& doubles,
                      std::size_t index);

// A voting game's quota and weights, exactly.
struct ExactVotingData {
  mpq_class Quota;
  std::vector<mpq_class> Weights;  // [0..n-1]
};
ExactVotingData ExactVotingNumbers(const Game& game);

// The quota and weights as integers of one scale (their common denominator); nothing when
// a weight is negative or the quota is not positive.
struct IntegerVotingData {
  mpz_class Quota;
  std::vector<mpz_class> Weights;  // [0..n-1]
};
std::optional<IntegerVotingData> ScaledVotingNumbers(const Game& game);
// The same game with its weights divided by their common divisor g (w(S) >= q iff
// w(S)/g >= ceil(q/g)); nothing when every weight is 0.
std::optional<IntegerVotingData> ReducedVotingNumbers(IntegerVotingData scaled);

// v(S) of any coalition, exactly (v(N) = 1 in a voting game, as everywhere).
mpq_class ExactValue(const Game& game, const ExactVotingData* voting, const Coalition& s);

// v({i}) for every player.
std::vector<mpq_class> ExactSingletonValues(const Game& game, const ExactVotingData* voting);

}  // namespace nucleolus
