#include "game/exact_numbers.hpp"

#include <cmath>

#include "game/double_decimal.hpp"
#include "game/voting_rule.hpp"

namespace nucleolus {

mpz_class WideToMpz(Wide v) {
  const bool negative = v < 0;
  const unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : v;
  mpz_class r = static_cast<unsigned long>(u >> 64);
  r <<= 64;
  r += static_cast<unsigned long>(u & ~std::uint64_t{0});
  return negative ? mpz_class(-r) : r;
}

Wide MpzToWide(const mpz_class& v) {
  const mpz_class a = abs(v);
  const mpz_class high = a >> 64;
  const mpz_class low = a - (high << 64);
  const unsigned __int128 u = (static_cast<unsigned __int128>(high.get_ui()) << 64) | low.get_ui();
  return sgn(v) < 0 ? -static_cast<Wide>(u) : static_cast<Wide>(u);
}

mpq_class ExactNumber(const ExactNumbers& exact, const std::vector<double>& doubles,
                      std::size_t index) {
  if (!exact.Rationals.empty()) return exact.Rationals[index];
  if (exact.Shortest) return ShortestDecimal(doubles[index]);
  // |token| * 10^d < 2^50, so the long double product is within far less than 1/2 of
  // the integer it stands for.
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(exact.DecimalPlaces));
  const long double scaled =
      std::round(static_cast<long double>(doubles[index]) * std::pow(10.0L, exact.DecimalPlaces));
  mpq_class value(mpz_class(static_cast<long>(scaled)), scale);
  value.canonicalize();
  return value;
}

ExactVotingData ExactVotingNumbers(const Game& game) {
  ExactVotingData data;
  std::vector<double> doubles;
  doubles.reserve(game.Weights.size() + 1);
  // Quota first, to match the index order of ExactVoting.
  doubles.push_back(game.Quota);
  doubles.insert(doubles.end(), game.Weights.begin(), game.Weights.end());
  data.Quota = ExactNumber(game.ExactVoting, doubles, 0);
  for (std::size_t i = 0; i < game.Weights.size(); ++i)
    data.Weights.push_back(ExactNumber(game.ExactVoting, doubles, i + 1));
  return data;
}

std::optional<IntegerVotingData> ScaledVotingNumbers(const Game& game) {
  const ExactVotingData exact = ExactVotingNumbers(game);
  mpz_class den = exact.Quota.get_den();
  for (const mpq_class& w : exact.Weights) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), w.get_den_mpz_t());
  IntegerVotingData scaled;
  scaled.Quota = exact.Quota.get_num() * (den / exact.Quota.get_den());
  if (sgn(scaled.Quota) <= 0) return std::nullopt;
  for (const mpq_class& w : exact.Weights) {
    scaled.Weights.push_back(w.get_num() * (den / w.get_den()));
    if (sgn(scaled.Weights.back()) < 0) return std::nullopt;
  }
  return scaled;
}

std::optional<IntegerVotingData> ReducedVotingNumbers(IntegerVotingData scaled) {
  mpz_class divisor = 0;
  for (const mpz_class& w : scaled.Weights) mpz_gcd(divisor.get_mpz_t(), divisor.get_mpz_t(), w.get_mpz_t());
  if (sgn(divisor) == 0) return std::nullopt;
  if (divisor > 1) {
    mpz_cdiv_q(scaled.Quota.get_mpz_t(), scaled.Quota.get_mpz_t(), divisor.get_mpz_t());
    for (mpz_class& w : scaled.Weights) mpz_divexact(w.get_mpz_t(), w.get_mpz_t(), divisor.get_mpz_t());
  }
  return scaled;
}

mpq_class ExactValue(const Game& game, const ExactVotingData* voting, const Coalition& s) {
  if (game.Kind == GameKind::General) return ExactNumber(game.ExactValues, game.Values, s.Mask());
  // Comes before any rule or quota, so N wins even if its weight falls short.
  if (s.Size() == game.Players) return 1;
  if (game.Rule) return game.Rule->Passes(s) ? 1 : 0;
  mpq_class weight = 0;
  // voting is dereferenced only here, so it may be null for a general game or one with a Rule.
  for (int i = 0; i < game.Players; ++i)
    if (s.Has(i)) weight += voting->Weights[i];
  return weight >= voting->Quota ? 1 : 0;
}

std::vector<mpq_class> ExactSingletonValues(const Game& game, const ExactVotingData* voting) {
  std::vector<mpq_class> values;
  for (int i = 0; i < game.Players; ++i) {
    Coalition s(game.Players);
    s.Add(i);
    values.push_back(ExactValue(game, voting, s));
  }
  return values;
}

}  // namespace nucleolus
