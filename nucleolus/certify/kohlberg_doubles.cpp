// Kohlberg's criterion for a general game whose values are its doubles' shortest decimals
// (ExactNumbers::Shortest), with no exact value per coalition: each pass takes every
// excess in doubles, with a bound on its error, and decides exactly only the coalitions
// the bound leaves open (near the level a pass starts below, and near the least level it
// gathers). The levels and their coalitions are those of the exact listing (kohlberg.cpp),
// level by level.
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "certify/cancellation.hpp"
#include "certify/kohlberg.hpp"
#include "game/double_decimal.hpp"
#include "parallel/team.hpp"

namespace nucleolus {
namespace {

constexpr int kMaxLevelsPerPass = 1024;  // later passes double up to this, as the listing's
constexpr int kLowBits = 11;             // masks per block of the blocked sums
constexpr int kParallelFrom = 16;        // players from which a pass runs on every core
constexpr std::size_t kParallelExact = 1 << 12;  // candidates decided exactly on every core
// Largest |value| and sum of |x_i| for which the bound below holds with room (no overflow).
constexpr double kLargestMagnitude = 1e300;

// The K largest distinct double excesses offered, and every coalition offered within
// Margin below the least of them: those the exact order may still put among the K largest.
struct NearTop {
  int K = 0;
  double Margin = 0;
  std::vector<double> Top;                             // distinct, largest first, at most K
  std::vector<std::pair<double, std::uint32_t>> Found;  // (excess, mask)
  std::size_t PruneAt = std::size_t{1} << 16;

  bool Full() const { return static_cast<int>(Top.size()) == K; }
  double Cut() const { return Top.back() - Margin; }
  void Offer(double e, std::uint32_t mask) {
    auto it = std::lower_bound(Top.begin(), Top.end(), e, [](double a, double b) { return a > b; });
    if (it == Top.end() || *it != e) {
      Top.insert(it, e);
      if (static_cast<int>(Top.size()) > K) Top.pop_back();
    }
    if (Full() && e < Cut()) return;
    Found.emplace_back(e, mask);
    if (Found.size() >= PruneAt) Prune();
  }
  void Prune() {
    if (Full()) {
      const double cut = Cut();
      std::erase_if(Found, [&](const auto& f) { return f.first < cut; });
    }
    PruneAt = std::max(PruneAt, 2 * Found.size());
  }
};

// Every proper coalition's excess v(S) - x(S) (per capita divided by |S|) in doubles, and
// exactly where asked.
class ShortestExcesses {
 public:
  ShortestExcesses(const Game& game, const std::vector<mpq_class>& x, bool perCapita)
      : n_(game.Players), values_(game.Values.data()), perCapita_(perCapita), lowBits_(std::min(n_, kLowBits)) {
    std::vector<double> xd;
    double paid = 0;
    for (const mpq_class& xi : x) {
      D_ = Lcm(D_, xi.get_den());
      xd.push_back(xi.get_d());
      paid += std::fabs(xd.back());
    }
    for (const mpq_class& xi : x) X_.push_back(xi.get_num() * (D_ / xi.get_den()));
    double largest = 0;
    const std::int64_t count = static_cast<std::int64_t>(game.Values.size());
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (n_ >= kParallelFrom) \
    reduction(max : largest)
    for (std::int64_t k = 0; k < count; ++k) largest = std::max(largest, std::fabs(values_[k]));
    // |double excess - exact excess| <= (n + 6) 2^-53 A + (n + 4) 2^-1074, A = max |v| +
    // sum |x_i|: half an ulp from each value's decimal, one ulp from each payoff's double,
    // at most n + 2 roundings of sums no larger than A, one more for the division per
    // capita; the bound taken is twice that and more, which also covers the roundings of
    // the comparisons below.
    const double A = (largest + paid) * 1.01;
    bounded_ = std::isfinite(A) && A < kLargestMagnitude;
    error_ = (n_ + 8) * 0x1p-52 * A + (n_ + 8) * 0x1p-1070;
    low_.assign(std::size_t{1} << lowBits_, 0.0);
    for (std::size_t s = 1; s < low_.size(); ++s) low_[s] = low_[s & (s - 1)] + xd[std::countr_zero(s)];
    high_.assign(std::size_t{1} << (n_ - lowBits_), 0.0);
    for (std::size_t s = 1; s < high_.size(); ++s) high_[s] = high_[s & (s - 1)] + xd[lowBits_ + std::countr_zero(s)];
  }

  bool Bounded() const { return bounded_; }

  mpq_class Exact(std::uint32_t mask) const {
    mpz_class paid = 0;
    for (std::uint32_t bits = mask; bits; bits &= bits - 1) paid += X_[std::countr_zero(bits)];
    mpq_class e = ShortestDecimal(values_[mask]) - mpq_class(paid, D_);
    e.canonicalize();
    if (perCapita_) e /= std::popcount(mask);
    return e;
  }

  // The K largest distinct exact excesses below *below (all when null), or fewer, down to
  // where the doubles tell every coalition apart, with their coalitions (by mask), largest
  // first; empty only when no proper coalition is below.
  void Collect(const mpq_class* below, int K, std::vector<mpq_class>& levels,
               std::vector<std::vector<std::uint32_t>>& members) const {
    std::vector<NearTop> parts;
    Gather(below, K, parts);
    // The K-th largest distinct double excess c over all parts: a coalition no part kept
    // has a double excess below c - 2 error, so an exact one below tau = c - error.
    std::vector<double> top;
    for (const NearTop& part : parts) top.insert(top.end(), part.Top.begin(), part.Top.end());
    std::sort(top.begin(), top.end(), [](double a, double b) { return a > b; });
    top.erase(std::unique(top.begin(), top.end()), top.end());
    const bool cut = static_cast<int>(top.size()) >= K;
    const double c = cut ? top[K - 1] : 0;
    std::vector<std::uint32_t> masks;
    for (const NearTop& part : parts)
      for (const auto& f : part.Found)
        if (!cut || f.first >= c - 2 * error_) masks.push_back(f.second);
    std::vector<std::pair<mpq_class, std::uint32_t>> exact(masks.size());
    const std::int64_t count = static_cast<std::int64_t>(masks.size());
    parallel::Failure failure;
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (masks.size() >= kParallelExact)
    for (std::int64_t k = 0; k < count; ++k) {
      if (failure.Failed()) continue;
      failure.Run([&] { exact[k] = {Exact(masks[k]), masks[k]}; });
    }
    failure.Rethrow();
    if (cut) {
      const mpq_class tau = mpq_class(c) - mpq_class(error_);
      std::erase_if(exact, [&](const auto& e) { return e.first < tau; });
    }
    std::sort(exact.begin(), exact.end(), [](const auto& a, const auto& b) {
      return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
    levels.clear();
    members.clear();
    for (const auto& [e, mask] : exact) {
      if (levels.empty() || levels.back() != e) {
        if (static_cast<int>(levels.size()) == K) break;
        levels.push_back(e);
        members.emplace_back();
      }
      members.back().push_back(mask);
    }
  }

 private:
  static mpz_class Lcm(const mpz_class& a, const mpz_class& b) {
    mpz_class r;
    mpz_lcm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return r;
  }

  // One pass over the proper coalitions below *below, on every core: each part's NearTop.
  // A double excess within the error of below's is decided exactly.
  void Gather(const mpq_class* below, int K, std::vector<NearTop>& parts) const {
    const std::uint64_t grand = (std::uint64_t{1} << n_) - 1;
    const std::size_t blocks = high_.size();
    const std::size_t blockSize = low_.size();
    const double belowD = below ? below->get_d() : 0;
    const double over = belowD + error_, under = belowD - error_;
    parallel::Failure failure;
#pragma omp parallel num_threads(parallel::Team()) if (n_ >= kParallelFrom)
    {
      NearTop mine;
      mine.K = K;
      mine.Margin = 2 * error_;
#pragma omp for schedule(dynamic, 16)
      for (std::size_t h = 0; h < blocks; ++h) {
        if (failure.Failed()) continue;
        failure.Run([&] {
          const double base = high_[h];
          const double* v = values_ + h * blockSize;
          const int highCount = std::popcount(h);
          double cut = mine.Full() ? mine.Cut() : -INFINITY;
          for (std::size_t l = 0; l < blockSize; ++l) {
            double e = (v[l] - low_[l]) - base;
            if (perCapita_) e /= highCount + std::popcount(l);
            if (e < cut) continue;
            const std::uint64_t mask = (h << lowBits_) | l;
            if (mask == 0 || mask == grand) continue;
            if (below) {
              if (e >= over) continue;  // the exact excess is above below's
              if (e > under && !(Exact(static_cast<std::uint32_t>(mask)) < *below)) continue;
            }
            mine.Offer(e, static_cast<std::uint32_t>(mask));
            if (mine.Full()) cut = mine.Cut();
          }
        });
      }
      if (!failure.Failed()) {
#pragma omp critical
        failure.Run([&] { parts.push_back(std::move(mine)); });
      }
    }
    failure.Rethrow();
  }

  int n_;
  const double* values_;
  bool perCapita_;
  int lowBits_;
  std::vector<double> low_, high_;  // sums of the payoffs' doubles by the low and the high bits
  mpz_class D_ = 1;                 // x_i = X_i / D
  std::vector<mpz_class> X_;
  double error_ = 0;  // above every |double excess - exact excess|
  bool bounded_ = false;
};

}  // namespace

std::optional<KohlbergOutcome> CheckKohlbergShortest(const Game& game, const std::vector<mpq_class>& payoffs,
                                                     std::vector<int> atBound, const std::optional<mpq_class>& floor,
                                                     int firstPassLevels, bool perCapita) {
  const int n = game.Players;
  const ShortestExcesses excesses(game, payoffs, perCapita);
  if (!excesses.Bounded()) return std::nullopt;
  KohlbergOutcome outcome;
  LevelState state(n, std::move(atBound));
  int K = firstPassLevels;
  std::optional<mpq_class> below;
  for (;;) {
    PollCancelled();
    std::vector<mpq_class> levels;
    std::vector<std::vector<std::uint32_t>> members;
    excesses.Collect(below ? &*below : nullptr, K, levels, members);
    if (levels.empty()) break;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      outcome.Levels.push_back(levels[k]);
      if (!CheckLevel(state, n, members[k], levels[k], outcome.Reason)) return outcome;
      if (state.Dimension() == 0 && (!floor || levels[k] <= *floor)) {
        outcome.Holds = true;
        return outcome;
      }
    }
    below = levels.back();
    K = std::min(2 * K, kMaxLevelsPerPass);
  }
  outcome.Holds = state.Dimension() == 0;
  if (!outcome.Holds) outcome.Reason = "the proper coalitions do not span the payoff space";
  return outcome;
}

}  // namespace nucleolus
