/*
 * Answers v(S) in doubles while deciding voting wins in exact arithmetic. The constructor picks
 * one representation of quota and weights, and Wins uses the same one: the Rule, scaled 64-bit
 * integers, or rationals. The game is held by reference and read again on later calls, so it must
 * outlive this object.
 */
#include "game/game_values.hpp"

#include <bit>
#include <cmath>

#include "game/voting_rule.hpp"

namespace nucleolus {

CoalitionValues::CoalitionValues(const Game& game) : game_(game) {
  if (game.Kind == GameKind::General) {
    double largest = 0;
    for (double v : game.Values) largest = std::max(largest, std::fabs(v));
    scale_ = largest > 0 ? largest : 1.0;
    return;
  }
  scale_ = 1.0;
  if (game.Rule) return;
  const int n = game.Players;
  if (game.IntegerWeights) {
    scaledIntegers_ = true;
    quota_ = game.IntegerQuota;
    weights_ = game.IntegerWeightValues;
  } else if (game.ExactVoting.Rationals.empty()) {
    scaledIntegers_ = true;
    // Weights 0.1 and 0.7 against quota 0.8 become 1 + 7 >= 8, a win; as doubles the sum is
    // 0.7999999999999999 and would lose.
    const double factor = std::pow(10.0, game.ExactVoting.DecimalPlaces);
    quota_ = static_cast<std::int64_t>(std::llround(game.Quota * factor));
    weights_.resize(n);
    for (int i = 0; i < n; ++i) weights_[i] = std::llround(game.Weights[i] * factor);
  } else {
    exactQuota_ = game.ExactVoting.Rationals[0];
    exactWeights_.assign(game.ExactVoting.Rationals.begin() + 1, game.ExactVoting.Rationals.end());
  }
}

bool CoalitionValues::Wins(const Coalition& s) const {
  if (game_.Rule) return game_.Rule->Passes(s);
  if (scaledIntegers_) {
    // 128 bits keep the sum of many 64-bit weights from overflowing.
    __int128 weight = 0;
    for (std::size_t w = 0; w < s.Words.size(); ++w)
      for (std::uint64_t bits = s.Words[w]; bits; bits &= bits - 1)
        weight += weights_[w * 64 + std::countr_zero(bits)];
    return weight >= quota_;
  }
  mpq_class weight = 0;
  for (std::size_t w = 0; w < s.Words.size(); ++w)
    for (std::uint64_t bits = s.Words[w]; bits; bits &= bits - 1)
      weight += exactWeights_[w * 64 + std::countr_zero(bits)];
  return weight >= exactQuota_;
}

double CoalitionValues::Value(const Coalition& s) const {
  if (game_.Kind == GameKind::General) return game_.Values[s.Mask()];
  // N is worth 1 even when its weight misses the quota.
  if (s.Size() == game_.Players) return 1.0;
  return Wins(s) ? 1.0 : 0.0;
}

double CoalitionValues::Grand() const {
  // The last entry belongs to the full mask 2^n - 1.
  if (game_.Kind == GameKind::General) return game_.Values.back();
  return 1.0;
}

double CoalitionValues::Singleton(int player) const {
  Coalition s(game_.Players);
  s.Add(player);
  return Value(s);
}

}  // namespace nucleolus
