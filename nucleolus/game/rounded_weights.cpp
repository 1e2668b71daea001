#include "game/rounded_weights.hpp"

#include "game/exact_numbers.hpp"

namespace nucleolus {
namespace {

constexpr std::size_t kDoubleBits = 53;  // integers below 2^53 are exact doubles

}  // namespace

std::optional<Game> RoundedWeights(const Game& game) {
  if (game.Kind != GameKind::Voting || game.Rule || game.Players < 2) return std::nullopt;
  const ExactVotingData exact = ExactVotingNumbers(game);
  mpz_class den = exact.Quota.get_den();
  for (const mpq_class& w : exact.Weights) den = lcm(den, mpz_class(w.get_den()));
  const mpz_class quota = exact.Quota.get_num() * (den / exact.Quota.get_den());
  if (sgn(quota) <= 0) return std::nullopt;
  std::vector<mpz_class> weights;
  mpz_class total = quota;
  for (const mpq_class& w : exact.Weights) {
    weights.push_back(w.get_num() * (den / w.get_den()));
    if (sgn(weights.back()) < 0) return std::nullopt;
    total += weights.back();
  }
  const std::size_t bits = mpz_sizeinbase(total.get_mpz_t(), 2);
  if (bits <= kDoubleBits) return std::nullopt;
  const mp_bitcnt_t k = bits - kDoubleBits;
  Game nearby;
  nearby.Kind = GameKind::Voting;
  nearby.Players = game.Players;
  nearby.Source = game.Source;
  nearby.ExactVoting.DecimalPlaces = 0;
  nearby.IntegerWeights = true;
  mpz_class q;
  mpz_cdiv_q_2exp(q.get_mpz_t(), quota.get_mpz_t(), k);
  nearby.IntegerQuota = q.get_si();
  nearby.Quota = q.get_d();
  for (const mpz_class& w : weights) {
    mpz_class shifted;
    mpz_fdiv_q_2exp(shifted.get_mpz_t(), w.get_mpz_t(), k);
    nearby.IntegerWeightValues.push_back(shifted.get_si());
    nearby.Weights.push_back(shifted.get_d());
  }
  return nearby;
}

}  // namespace nucleolus
