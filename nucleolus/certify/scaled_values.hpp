// Every coalition's exact value times one integer, made block by block for the exact
// passes over all coalitions (general games, and voting games of up to 30 players, of one
// weighted rule or several).
// Nothing holds 2^n values beyond what the game itself holds.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "certify/exact_lattice.hpp"
#include "game/double_decimal.hpp"
#include "game/exact_numbers.hpp"
#include "game/game.hpp"
#include "game/voting_rule.hpp"
#include "parallel/team.hpp"

namespace nucleolus {

inline constexpr int kValueBlockBits = 11;  // masks per block: 2^11

inline mpz_class Lcm(const mpz_class& a, const mpz_class& b) {
  mpz_class r;
  mpz_lcm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}

// v(S) = Scaled(S) / Denominator with integer Scaled(S), |Scaled(S)| <= Largest.
struct ScaledGame {
  int Players = 0;
  GameKind Kind = GameKind::General;
  mpz_class Denominator = 1;
  mpz_class Largest = 0;
  // General games: decimals recovered from the doubles, or the stored rationals.
  const Game* Source = nullptr;
  double DecimalScale = 1;  // 10^DecimalPlaces
  bool Shortest = false;     // each value its double's shortest decimal, made block by block
  int ShortestPlaces = 0;    // then Denominator = 10^ShortestPlaces
  // Voting games (Denominator 1): S wins when W(S) >= Quota, weights at a common denominator.
  std::vector<mpz_class> Weights;
  mpz_class Quota;
  mpz_class WeightBound = 0;  // sum |w_i| and |quota|, for the sums' type
  std::shared_ptr<const FlatRule> Rule;  // a game of several rules (Denominator 1): S wins when it passes

  static ScaledGame Make(const Game& game, const ExactVotingData* voting) {
    ScaledGame g;
    g.Players = game.Players;
    g.Kind = game.Kind;
    g.Source = &game;
    if (game.Rule) {
      g.Rule = std::make_shared<const FlatRule>(*game.Rule);
      g.Largest = 1;
      return g;
    }
    if (game.Kind == GameKind::Voting) {
      mpz_class wden = voting->Quota.get_den();
      for (const mpq_class& w : voting->Weights) wden = Lcm(wden, w.get_den());
      for (const mpq_class& w : voting->Weights) {
        g.Weights.push_back(w.get_num() * (wden / w.get_den()));
        g.WeightBound += abs(g.Weights.back());
      }
      g.Quota = voting->Quota.get_num() * (wden / voting->Quota.get_den());
      g.WeightBound = std::max(g.WeightBound, mpz_class(abs(g.Quota)));
      g.Largest = 1;
      return g;
    }
    const ExactNumbers& exact = game.ExactValues;
    if (!exact.Rationals.empty()) {
      for (const mpq_class& v : exact.Rationals) g.Denominator = Lcm(g.Denominator, v.get_den());
      for (const mpq_class& v : exact.Rationals)
        g.Largest = std::max(g.Largest, mpz_class(abs(v.get_num()) * (g.Denominator / v.get_den())));
      return g;
    }
    if (exact.Shortest) return MakeShortest(game, g);
    mpz_ui_pow_ui(g.Denominator.get_mpz_t(), 10, static_cast<unsigned long>(exact.DecimalPlaces));
    g.DecimalScale = std::pow(10.0, exact.DecimalPlaces);
    double largest = 0;
    for (double v : game.Values) largest = std::max(largest, std::fabs(v));
    const long double scale = std::pow(10.0L, exact.DecimalPlaces);
    g.Largest = mpz_class(static_cast<unsigned long>(std::llround(largest * scale)) + 1);
    return g;
  }

  // One pass on every core for the decimals the shortest decimals need at most, P, and
  // the largest |value|: Denominator = 10^P, Largest = 10^P max |double| (1 + 2^-52) + 1,
  // above every |v(S)| as a shortest decimal is within half an ulp of its double.
  static ScaledGame MakeShortest(const Game& game, ScaledGame& g) {
    const std::int64_t count = static_cast<std::int64_t>(game.Values.size());
    const double* values = game.Values.data();
    int places = 0;
    double largest = 0;
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (count >= (1 << 16)) \
    reduction(max : places, largest)
    for (std::int64_t k = 0; k < count; ++k) {
      std::int64_t digits = 0;
      int exponent = 0;
      ShortestDecimalParts(values[k], digits, exponent);
      if (digits != 0) places = std::max(places, -exponent);
      largest = std::max(largest, std::fabs(values[k]));
    }
    g.Shortest = true;
    g.ShortestPlaces = places;
    mpz_ui_pow_ui(g.Denominator.get_mpz_t(), 10, static_cast<unsigned long>(places));
    mpq_class bound(largest);
    bound *= mpq_class(mpz_class(1) + (mpz_class(1) << 52), mpz_class(1) << 52);
    bound *= g.Denominator;
    mpz_fdiv_q(g.Largest.get_mpz_t(), bound.get_num_mpz_t(), bound.get_den_mpz_t());
    g.Largest += 1;
    return g;
  }
};

// digits * 10^power in T, power >= 0; the caller knows that it fits.
template <class T>
T ScaledDigits(std::int64_t digits, int power) {
  T r = T(static_cast<long>(digits));
  for (; power > 0; --power) r *= 10;
  return r;
}

// Factor * Scaled(S) in the type T, a block of masks at a time (blocks start at a multiple
// of 2^kValueBlockBits and hold at most that many masks). Stored values (a game of
// rationals) are converted once; the factor can change between passes.
template <class T>
class ValueBlocks {
 public:
  ValueBlocks(const ScaledGame& game, const mpz_class& factor) : game_(&game) {
    SetFactor(factor);
    const int n = game.Players;
    lowBits_ = std::min(n, kValueBlockBits);
    if (game.Rule) return;
    if (game.Kind == GameKind::Voting) {
      if (game.WeightBound < (mpz_class(1) << 62)) {
        MakeSums(game, low64_, high64_);
        quota64_ = game.Quota.get_si();
      } else if (game.WeightBound < (mpz_class(1) << 125)) {
        MakeSums(game, low128_, high128_);
        quota128_ = MpzToWide(game.Quota);
      } else {
        MakeSums(game, lowMpz_, highMpz_);
      }
      return;
    }
    const ExactNumbers& exact = game.Source->ExactValues;
    if (!exact.Rationals.empty()) {
      stored_.resize(exact.Rationals.size());
      for (std::size_t s = 0; s < stored_.size(); ++s) {
        const mpq_class& v = exact.Rationals[s];
        stored_[s] = FromMpz<T>(v.get_num() * (game.Denominator / v.get_den()));
      }
    }
  }

  // The caller keeps Factor * Largest, and the sums it adds, within T.
  void SetFactor(const mpz_class& factor) {
    factor_ = FromMpz<T>(factor);
    one_ = factor_;
    unit_ = factor == 1;
  }

  const T* Block(std::size_t first, std::size_t count, std::vector<T>& scratch) const {
    if (!stored_.empty() && unit_) return stored_.data() + first;
    scratch.resize(count);
    if (!stored_.empty()) {
      for (std::size_t l = 0; l < count; ++l) scratch[l] = stored_[first + l] * factor_;
      return scratch.data();
    }
    if (game_->Shortest) {
      const double* doubles = game_->Source->Values.data();
      for (std::size_t l = 0; l < count; ++l) {
        std::int64_t digits = 0;
        int exponent = 0;
        ShortestDecimalParts(doubles[first + l], digits, exponent);
        scratch[l] = digits == 0 ? T(0) : ScaledDigits<T>(digits, exponent + game_->ShortestPlaces) * factor_;
      }
      return scratch.data();
    }
    if (game_->Kind == GameKind::Voting) {
      if (game_->Rule) {
        thread_local std::vector<std::uint8_t> pass;
        pass.resize(count);
        game_->Rule->PassBlock(first, count, pass.data());
        for (std::size_t l = 0; l < count; ++l) scratch[l] = pass[l] ? one_ : T(0);
      } else if (!low64_.empty()) {
        Wins(first, count, low64_, high64_, quota64_, scratch);
      } else if (!low128_.empty()) {
        Wins(first, count, low128_, high128_, quota128_, scratch);
      } else {
        Wins(first, count, lowMpz_, highMpz_, game_->Quota, scratch);
      }
      // v(empty) = 0 and v(N) = 1 whatever the weights.
      const std::size_t grand = (std::size_t{1} << game_->Players) - 1;
      if (first == 0) scratch[0] = T(0);
      if (first + count - 1 == grand) scratch[count - 1] = one_;
      return scratch.data();
    }
    // |token| 10^d < 2^50: the double product is within 1/4 of the integer it stands for
    // (1/8 from the token's rounding, 1/8 from the product's), so rounding it in double
    // recovers that integer. Adding and subtracting 1.5 * 2^52 rounds to the nearest
    // integer below 2^51 in magnitude, as nearbyint does, in a loop that vectorises.
    constexpr double kRound = 6755399441055744.0;
    const double* doubles = game_->Source->Values.data();
    const double scale = game_->DecimalScale;
    for (std::size_t l = 0; l < count; ++l)
      scratch[l] = T(static_cast<std::int64_t>((doubles[first + l] * scale + kRound) - kRound)) * factor_;
    return scratch.data();
  }

 private:
  template <class W>
  void MakeSums(const ScaledGame& game, std::vector<W>& low, std::vector<W>& high) const {
    const int n = game.Players;
    std::vector<W> w;
    for (const mpz_class& wi : game.Weights) w.push_back(FromMpz<W>(wi));
    low.assign(std::size_t{1} << lowBits_, W(0));
    high.assign(std::size_t{1} << (n - lowBits_), W(0));
    for (std::size_t s = 1; s < low.size(); ++s) low[s] = low[s & (s - 1)] + w[std::countr_zero(s)];
    for (std::size_t s = 1; s < high.size(); ++s)
      high[s] = high[s & (s - 1)] + w[lowBits_ + std::countr_zero(s)];
  }

  template <class W>
  void Wins(std::size_t first, std::size_t count, const std::vector<W>& low, const std::vector<W>& high,
            const W& quota, std::vector<T>& out) const {
    const W& base = high[first >> lowBits_];
    const std::size_t offset = first & (low.size() - 1);
    for (std::size_t l = 0; l < count; ++l) out[l] = low[offset + l] + base >= quota ? one_ : T(0);
  }

  const ScaledGame* game_;
  T factor_ = T(1);
  T one_ = T(1);  // Factor * v(N) of a voting game
  bool unit_ = true;
  int lowBits_ = 0;
  std::vector<T> stored_;
  std::vector<std::int64_t> low64_, high64_;
  std::int64_t quota64_ = 0;
  std::vector<__int128> low128_, high128_;
  __int128 quota128_ = 0;
  std::vector<mpz_class> lowMpz_, highMpz_;
};

}  // namespace nucleolus
