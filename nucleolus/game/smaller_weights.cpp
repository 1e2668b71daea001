#include "game/smaller_weights.hpp"

#include <algorithm>

#include "game/exact_numbers.hpp"

namespace nucleolus {
namespace {

constexpr int kMaxRounds = 8;  // each round at least halves the total

struct Reduced {
  std::vector<mpz_class> Weights;
  mpz_class Quota;
  mpz_class Total() const {
    mpz_class t = Quota;
    for (const mpz_class& w : Weights) t += w;
    return t;
  }
};

// The weights over base g as in the header; nullopt when the remainders reach g.
std::optional<Reduced> OverBase(const Reduced& game, const mpz_class& g) {
  mpz_class R = 0;
  std::vector<mpz_class> high, low;
  for (const mpz_class& w : game.Weights) {
    mpz_class a, r;
    mpz_fdiv_qr(a.get_mpz_t(), r.get_mpz_t(), w.get_mpz_t(), g.get_mpz_t());
    R += r;
    if (R >= g) return std::nullopt;
    high.push_back(a);
    low.push_back(r);
  }
  mpz_class a, r;
  mpz_fdiv_qr(a.get_mpz_t(), r.get_mpz_t(), game.Quota.get_mpz_t(), g.get_mpz_t());
  const mpz_class base = R + 1;
  Reduced out;
  for (std::size_t i = 0; i < high.size(); ++i) out.Weights.push_back(high[i] * base + low[i]);
  out.Quota = r <= R ? mpz_class(a * base + r) : mpz_class((a + 1) * base);
  return out;
}

}  // namespace

std::optional<Game> SmallerEquivalentWeights(const Game& game) {
  if (game.Kind != GameKind::Voting || game.Rule || game.Players < 2) return std::nullopt;
  std::optional<IntegerVotingData> scaled = ScaledVotingNumbers(game);
  if (!scaled) return std::nullopt;
  mpz_class start = scaled->Quota;
  for (const mpz_class& w : scaled->Weights) start += w;
  std::optional<IntegerVotingData> reduced = ReducedVotingNumbers(std::move(*scaled));
  if (!reduced) return std::nullopt;
  Reduced now;
  now.Quota = std::move(reduced->Quota);
  now.Weights = std::move(reduced->Weights);
  for (int round = 0; round < kMaxRounds; ++round) {
    const std::size_t bits = mpz_sizeinbase(now.Total().get_mpz_t(), 2);
    std::optional<Reduced> best;
    mpz_class bestTotal = now.Total() / 2;
    for (int base : {2, 10}) {
      mpz_class g = base;
      while (mpz_sizeinbase(g.get_mpz_t(), 2) <= bits) {
        if (std::optional<Reduced> tried = OverBase(now, g)) {
          const mpz_class total = tried->Total();
          if (total < bestTotal) {
            bestTotal = total;
            best = std::move(tried);
          }
        }
        g *= base;
      }
    }
    if (!best) break;
    now = std::move(*best);
  }
  if (now.Total() * 2 > start) return std::nullopt;

  Game smaller;
  smaller.Kind = GameKind::Voting;
  smaller.Players = game.Players;
  smaller.Source = game.Source;
  smaller.Quota = now.Quota.get_d();
  for (const mpz_class& w : now.Weights) smaller.Weights.push_back(w.get_d());
  smaller.ExactVoting.DecimalPlaces = 0;
  const mpz_class total = now.Total();
  if (mpz_sizeinbase(total.get_mpz_t(), 2) <= 53) {
    // The doubles hold every number exactly.
    smaller.IntegerWeights = true;
    smaller.IntegerQuota = now.Quota.get_si();
    for (const mpz_class& w : now.Weights) smaller.IntegerWeightValues.push_back(w.get_si());
  } else {
    smaller.ExactVoting.Rationals.emplace_back(now.Quota);
    for (const mpz_class& w : now.Weights) smaller.ExactVoting.Rationals.emplace_back(w);
  }
  return smaller;
}

}  // namespace nucleolus
