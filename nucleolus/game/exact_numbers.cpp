#include "game/exact_numbers.hpp"

#include <cmath>

#include "game/double_decimal.hpp"
#include "game/voting_rule.hpp"

namespace nucleolus {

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
  doubles.push_back(game.Quota);
  doubles.insert(doubles.end(), game.Weights.begin(), game.Weights.end());
  data.Quota = ExactNumber(game.ExactVoting, doubles, 0);
  for (std::size_t i = 0; i < game.Weights.size(); ++i)
    data.Weights.push_back(ExactNumber(game.ExactVoting, doubles, i + 1));
  return data;
}

mpq_class ExactValue(const Game& game, const ExactVotingData* voting, const Coalition& s) {
  if (game.Kind == GameKind::General) return ExactNumber(game.ExactValues, game.Values, s.Mask());
  if (s.Size() == game.Players) return 1;
  if (game.Rule) return game.Rule->Passes(s) ? 1 : 0;
  mpq_class weight = 0;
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
