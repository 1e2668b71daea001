#include "game/rounded_weights.hpp"

#include "game/exact_numbers.hpp"

namespace nucleolus {
namespace {

constexpr std::size_t kDoubleBits = 53;  // integers below 2^53 are exact doubles

}  // namespace

std::optional<Game> RoundedWeights(const Game& game) {
  if (game.Kind != GameKind::Voting || game.Rule || game.Players < 2) return std::nullopt;
  const std::optional<IntegerVotingData> scaled = ScaledVotingNumbers(game);
  if (!scaled) return std::nullopt;
  const mpz_class& quota = scaled->Quota;
  const std::vector<mpz_class>& weights = scaled->Weights;
  mpz_class total = quota;
  for (const mpz_class& w : weights) total += w;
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
