#include "game/smaller_weights.hpp"

#include <algorithm>
#include <map>
#include <numeric>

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

// The voting game of these integer weights, with the players and source of `like`.
Game VotingGameOf(const Game& like, const mpz_class& quota, const std::vector<mpz_class>& weights) {
  Game smaller;
  smaller.Kind = GameKind::Voting;
  smaller.Players = like.Players;
  smaller.Source = like.Source;
  smaller.Quota = quota.get_d();
  for (const mpz_class& w : weights) smaller.Weights.push_back(w.get_d());
  smaller.ExactVoting.DecimalPlaces = 0;
  mpz_class total = quota;
  for (const mpz_class& w : weights) total += w;
  if (mpz_sizeinbase(total.get_mpz_t(), 2) <= 53) {
    // The doubles hold every number exactly.
    smaller.IntegerWeights = true;
    smaller.IntegerQuota = quota.get_si();
    for (const mpz_class& w : weights) smaller.IntegerWeightValues.push_back(w.get_si());
  } else {
    smaller.ExactVoting.Rationals.emplace_back(quota);
    for (const mpz_class& w : weights) smaller.ExactVoting.Rationals.emplace_back(w);
  }
  return smaller;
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

  return VotingGameOf(game, now.Quota, now.Weights);
}

namespace {

// round(w / 2^j), halves up, for j >= 1 and w >= 0.
__int128 RoundShift(__int128 w, int j) { return (w + (static_cast<__int128>(1) << (j - 1))) >> j; }
mpz_class RoundShift(const mpz_class& w, int j) {
  mpz_class out = w + (mpz_class(1) << (j - 1));
  mpz_fdiv_q_2exp(out.get_mpz_t(), out.get_mpz_t(), static_cast<mp_bitcnt_t>(j));
  return out;
}

// Every count vector's sum of per[t] over the types of a half, in one order (the first
// type's count running fastest) whatever the numbers, so two listings match by place.
template <class Int>
std::vector<Int> CountSums(const std::vector<Int>& per, const std::vector<int>& size, const std::vector<int>& half) {
  std::vector<Int> out{Int(0)};
  for (int t : half) {
    const std::size_t before = out.size();
    out.reserve(before * static_cast<std::size_t>(size[t] + 1));
    for (int k = 1; k <= size[t]; ++k)
      for (std::size_t i = 0; i < before; ++i) out.push_back(out[i] + Int(k) * per[t]);
  }
  return out;
}

// The meet in the middle of RoundedEquivalentWeights: half A listed as it comes, half B by
// increasing weight, and for each a the first place in B whose weight makes a win.
template <class Int>
class RoundingCheck {
 public:
  RoundingCheck(std::vector<Int> weight, std::vector<int> size, std::vector<int> a, std::vector<int> b, Int quota)
      : weight_(std::move(weight)), size_(std::move(size)), a_(std::move(a)), b_(std::move(b)) {
    const std::vector<Int> wA = CountSums(weight_, size_, a_);
    std::vector<Int> wB = CountSums(weight_, size_, b_);
    order_.resize(wB.size());
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t x, std::uint32_t y) { return wB[x] < wB[y]; });
    std::vector<Int> sorted(wB.size());
    for (std::size_t p = 0; p < order_.size(); ++p) sorted[p] = wB[order_[p]];
    wins_.resize(wA.size());
    for (std::size_t i = 0; i < wA.size(); ++i)
      wins_[i] = static_cast<std::uint32_t>(std::lower_bound(sorted.begin(), sorted.end(), Int(quota - wA[i])) -
                                            sorted.begin());
  }

  // With the weights rounded to multiples of 2^j (j >= 1): the quota U that keeps the game,
  // or nullopt when some losing count vector weighs U or more.
  std::optional<Int> QuotaAt(int j) const {
    std::vector<Int> rounded;
    for (const Int& w : weight_) rounded.push_back(RoundShift(w, j));
    const std::vector<Int> rA = CountSums(rounded, size_, a_);
    const std::vector<Int> rB = CountSums(rounded, size_, b_);
    const std::size_t nB = order_.size();
    // By B's place: the largest rounded weight up to it, the least from it on.
    std::vector<Int> most(nB), least(nB);
    for (std::size_t p = 0; p < nB; ++p) most[p] = p == 0 ? rB[order_[p]] : std::max(most[p - 1], rB[order_[p]]);
    for (std::size_t p = nB; p-- > 0;) least[p] = p + 1 == nB ? rB[order_[p]] : std::min(least[p + 1], rB[order_[p]]);
    std::optional<Int> U, L;
    for (std::size_t i = 0; i < rA.size(); ++i) {
      const std::size_t p = wins_[i];
      if (p < nB && (!U || rA[i] + least[p] < *U)) U = rA[i] + least[p];
      if (p > 0 && (!L || rA[i] + most[p - 1] > *L)) L = rA[i] + most[p - 1];
    }
    if (!U || (L && *L >= *U)) return std::nullopt;
    return U;
  }

 private:
  std::vector<Int> weight_;  // [type]
  std::vector<int> size_;    // [type]
  std::vector<int> a_, b_;   // the halves' types
  std::vector<std::uint32_t> order_;  // B's count vectors by increasing weight
  std::vector<std::uint32_t> wins_;   // by A's count vector: the first place in B that wins with it
};

// The largest j (searched by halving, each j tried checked) and its quota, or nullopt.
template <class Int>
std::optional<std::pair<int, mpz_class>> LargestRounding(const std::vector<mpz_class>& weight, const std::vector<int>& size,
                                                         std::vector<int> a, std::vector<int> b, const mpz_class& quota) {
  std::vector<Int> w;
  for (const mpz_class& x : weight) w.push_back(FromMpz<Int>(x));
  const RoundingCheck<Int> check(std::move(w), size, std::move(a), std::move(b), FromMpz<Int>(quota));
  int good = 0, bad = static_cast<int>(mpz_sizeinbase(weight.front().get_mpz_t(), 2)) + 1;
  std::optional<mpz_class> quotaAtGood;
  while (bad - good > 1) {
    const int j = good + (bad - good) / 2;
    if (const std::optional<Int> U = check.QuotaAt(j)) {
      good = j;
      quotaAtGood = ToMpz(*U);
    } else {
      bad = j;
    }
  }
  if (!quotaAtGood) return std::nullopt;
  return std::pair{good, *quotaAtGood};
}

}  // namespace

std::optional<Game> RoundedEquivalentWeights(const Game& game) {
  if (game.Kind != GameKind::Voting || game.Rule || game.Players < 2) return std::nullopt;
  std::optional<IntegerVotingData> scaled = ScaledVotingNumbers(game);
  std::optional<IntegerVotingData> reduced = scaled ? ReducedVotingNumbers(std::move(*scaled)) : std::nullopt;
  if (!reduced) return std::nullopt;
  std::map<mpz_class, int, std::greater<>> count;
  mpz_class total = 0;
  for (const mpz_class& w : reduced->Weights) ++count[w], total += w;
  if (reduced->Quota > total) return std::nullopt;  // nothing wins but N
  std::vector<mpz_class> weight;  // [type], decreasing
  std::vector<int> size;
  for (const auto& [w, m] : count) weight.push_back(w), size.push_back(m);
  // Types to the half of fewer count vectors so far, the largest first.
  std::vector<int> byTypeSize(weight.size());
  std::iota(byTypeSize.begin(), byTypeSize.end(), 0);
  std::stable_sort(byTypeSize.begin(), byTypeSize.end(), [&](int x, int y) { return size[x] > size[y]; });
  std::vector<int> a, b;
  std::size_t vectorsA = 1, vectorsB = 1;
  for (int t : byTypeSize) {
    std::size_t& vectors = vectorsA <= vectorsB ? vectorsA : vectorsB;
    (vectorsA <= vectorsB ? a : b).push_back(t);
    vectors *= static_cast<std::size_t>(size[t] + 1);
    if (vectors > kRoundedTypeHalfVectors) return std::nullopt;
  }
  const bool narrow = mpz_sizeinbase(mpz_class(total + reduced->Quota).get_mpz_t(), 2) <= 120;
  const std::optional<std::pair<int, mpz_class>> found =
      narrow ? LargestRounding<__int128>(weight, size, std::move(a), std::move(b), reduced->Quota)
             : LargestRounding<mpz_class>(weight, size, std::move(a), std::move(b), reduced->Quota);
  if (!found) return std::nullopt;
  IntegerVotingData rounded;
  rounded.Quota = found->second;
  for (const mpz_class& w : reduced->Weights) rounded.Weights.push_back(RoundShift(w, found->first));
  std::optional<IntegerVotingData> smallest = ReducedVotingNumbers(std::move(rounded));
  if (!smallest) return std::nullopt;
  mpz_class after = smallest->Quota;
  for (const mpz_class& w : smallest->Weights) after += w;
  if (after * 2 > total + reduced->Quota) return std::nullopt;
  return VotingGameOf(game, smallest->Quota, smallest->Weights);
}

}  // namespace nucleolus
