// Kohlberg's criterion for a voting game of several weighted rules past the listing's reach:
// the level driver of kohlberg_branch_bound.cpp over an exact depth-first search of the
// players (in decreasing order of scaled payoff X_i = D x_i), each taken in or left out.
// The rules are monotone, so a winning branch ends where S with every later player cannot
// pass, a losing one where S already passes. Below a node, the least X a completion can
// add is bounded per weighted leaf by its LP relaxation in exact integers (floored):
//  - to pass, the missing weight from the later players: every negative payoff, then the
//    cheapest per weight (a leaf of equal weights: the cheapest whole players it needs);
//  - to fail, the negative payoffs that fit within the room left below the quota, the
//    most negative per weight first (equal weights: as many whole players as fit);
// combined "all" -> the largest, "any" -> the least to pass, and the other way round to
// fail. The sum of the later positive payoffs bounds X from above. Every comparison is
// in integers (64-bit payoffs and weights, 128-bit costs); a search past its node limit
// gives up and leaves the check undecided. Where payoffs tie (a point proportional to the
// weights ties a great many coalitions) many paths reach the same state (item, X(S), the
// leaves' weights of S), so the searches remember the states they have explored: the
// least X search never enters one twice, the cheapest coalition search keeps a lower
// bound on what a completion from it costs.
#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "certify/cancellation.hpp"
#include "certify/kohlberg.hpp"
#include "game/voting_rule.hpp"

namespace nucleolus {
namespace {

using Cost = Wide;
constexpr std::int64_t kMaxSearchNodes = std::int64_t{1} << 24;  // per search
constexpr Wide kNone = Wide{1} << 100;  // no completion: above every sum of payoffs
constexpr std::size_t kMaxMemo = std::size_t{1} << 20;  // states remembered per search

// A node's state: the item, whether S is empty or all items so far, X(S) and the leaves'
// weights of S. What a completion can add depends on nothing else.
using State = std::vector<std::int64_t>;
struct StateHash {
  std::size_t operator()(const State& s) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::int64_t v : s) {
      h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h *= 0xbf58476d1ce4e5b9ULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};

class RulesSearch final : public CoalitionSearch {
 public:
  RulesSearch(const VotingRule& rule, const std::vector<std::int64_t>& X, std::int64_t D)
      : rule_(rule), n_(static_cast<int>(X.size())), D_(D) {
    Collect(rule);
    const int n = n_, L = static_cast<int>(quota_.size());
    player_.resize(n);
    std::iota(player_.begin(), player_.end(), 0);
    // Ties in X by decreasing weights, so that stronger players come first.
    std::stable_sort(player_.begin(), player_.end(), [&](int a, int b) {
      if (X[a] != X[b]) return X[a] > X[b];
      for (int l = 0; l < L; ++l)
        if (weightOf_[l][a] != weightOf_[l][b]) return weightOf_[l][a] > weightOf_[l][b];
      return false;
    });
    for (int i : player_) X_.push_back(X[i]);
    suffixPositive_.assign(n + 1, 0);
    suffixNegative_.assign(n + 1, 0);
    tail_.assign(n + 1, 0);
    for (int k = n - 1; k >= 0; --k) {
      suffixPositive_[k] = suffixPositive_[k + 1] + std::max<std::int64_t>(X_[k], 0);
      suffixNegative_[k] = suffixNegative_[k + 1] + std::min<std::int64_t>(X_[k], 0);
      if (X_[k] < 0) ++negatives_;
    }
    for (int r = 1; r <= n; ++r) tail_[r] = tail_[r - 1] + X_[n - r];
    W_.resize(L), suffixW_.resize(L), byRatio_.resize(L), equal_.assign(L, 0);
    for (int l = 0; l < L; ++l) {
      std::vector<std::int64_t>& w = W_[l];
      for (int i : player_) w.push_back(weightOf_[l][i]);
      suffixW_[l].assign(n + 1, 0);
      for (int k = n - 1; k >= 0; --k) suffixW_[l][k] = suffixW_[l][k + 1] + w[k];
      if (w.front() > 0 && std::all_of(w.begin(), w.end(), [&](std::int64_t v) { return v == w.front(); }))
        equal_[l] = w.front();
      std::vector<int>& order = byRatio_[l];
      order.resize(n);
      std::iota(order.begin(), order.end(), 0);
      // X_a / W_a < X_b / W_b by cross products; weight 0 first when X < 0, last else.
      auto key = [&](int a) { return w[a] == 0 ? (X_[a] < 0 ? 0 : 2) : 1; };
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (key(a) != key(b)) return key(a) < key(b);
        if (key(a) != 1) return false;
        return Wide(X_[a]) * w[b] < Wide(X_[b]) * w[a];
      });
    }
    sums_.assign(L, 0);
    in_.assign(n, 0);
  }

  bool Wins(const Coalition& s) const override { return rule_.Passes(s); }

  std::optional<std::int64_t> LeastX(bool winning, std::int64_t low, std::optional<std::int64_t> best) override {
    winning_ = winning;
    low_ = low;
    best_ = best;
    Reset();
    seen_.clear();
    MinX(0, 0);
    return best_;
  }

  std::optional<Coalition> Cheapest(const std::vector<Cost>& c, std::int64_t d) override {
    cost_.assign(n_, 0);
    for (int k = 0; k < n_; ++k) cost_[k] = c[player_[k]];
    suffixNegativeC_.assign(n_ + 1, 0);
    for (int k = n_ - 1; k >= 0; --k) suffixNegativeC_[k] = suffixNegativeC_[k + 1] + std::min<Cost>(cost_[k], 0);
    bestCost_ = 0;
    found_.reset();
    for (bool winning : {true, false}) {
      winning_ = winning;
      Reset();
      limitX_ = winning ? D_ - d : -d;
      costMemo_.clear();
      MinCost(0, 0, 0);
    }
    return found_;
  }

 private:
  // The leaves' quotas and weights in depth-first order, as Bound walks the rule.
  void Collect(const VotingRule& rule) {
    if (rule.Kind == VotingRule::Op::Weighted) {
      quota_.push_back(rule.ScaledQuota);
      weightOf_.push_back(rule.ScaledWeights);
      return;
    }
    for (const VotingRule& part : rule.Parts) Collect(part);
  }

  void Reset() {
    nodes_ = 0;
    taken_ = 0;
    std::fill(sums_.begin(), sums_.end(), 0);
    std::fill(in_.begin(), in_.end(), 0);
  }

  void Count() {
    if (++nodes_ > kMaxSearchNodes) throw SearchGaveUp{};
    if ((nodes_ & 4095) == 0) PollCancelled();
  }

  bool Proper() const { return taken_ > 0 && taken_ < n_; }

  const State& Here(int k, std::int64_t x) {
    state_.assign({k, (taken_ == 0 ? 1 : 0) + (taken_ == k ? 2 : 0), x});
    state_.insert(state_.end(), sums_.begin(), sums_.end());
    return state_;
  }

  // The floor of the least X that items k.. add to S so that leaf l passes (pass) or fails;
  // kNone when they cannot.
  Wide LeafBound(int l, int k, bool pass) const {
    const std::vector<std::int64_t>& w = W_[l];
    const int later = n_ - k;
    const int negativesLater = std::min(later, negatives_);  // the last items, by decreasing X
    if (pass) {
      const std::int64_t missing = quota_[l] - sums_[l];
      if (missing <= 0) return suffixNegative_[k];
      if (missing > suffixW_[l][k]) return kNone;
      if (equal_[l] > 0) {
        const std::int64_t need = (missing + equal_[l] - 1) / equal_[l];  // <= later
        return tail_[std::max<std::int64_t>(need, negativesLater)];
      }
      Wide bound = 0, left = missing;
      for (int j : byRatio_[l]) {
        if (j < k) continue;
        if (X_[j] <= 0) {
          bound += X_[j];
          left -= w[j];
        } else if (left <= 0) {
          break;
        } else if (w[j] <= left) {
          bound += X_[j];
          left -= w[j];
        } else {
          bound += FloorMulDiv(X_[j], left, w[j]);
          left = 0;
        }
      }
      return bound;
    }
    const std::int64_t room = quota_[l] - 1 - sums_[l];
    if (room < 0) return kNone;
    if (room >= suffixW_[l][k]) return suffixNegative_[k];
    if (equal_[l] > 0) return tail_[std::min<std::int64_t>(room / equal_[l], negativesLater)];
    Wide bound = 0, left = room;
    for (int j : byRatio_[l]) {
      if (j < k) continue;
      if (X_[j] >= 0) break;
      if (w[j] <= left) {
        bound += X_[j];
        left -= w[j];
      } else {
        bound += FloorMulDiv(X_[j], left, w[j]);
        break;
      }
    }
    return bound;
  }

  // The bound for the rule: to pass "all" needs every part (the largest bound), "any" one
  // part (the least); to fail, the other way round. `leaf` walks the leaves in order.
  Wide Bound(const VotingRule& rule, int k, bool pass, int& leaf) const {
    if (rule.Kind == VotingRule::Op::Weighted) return LeafBound(leaf++, k, pass);
    const bool largest = (rule.Kind == VotingRule::Op::All) == pass;
    Wide b = largest ? -kNone : kNone;
    for (const VotingRule& part : rule.Parts) {
      const Wide c = Bound(part, k, pass, leaf);
      b = largest ? std::max(b, c) : std::min(b, c);
    }
    return b;
  }
  Wide Bound(int k, bool pass) const {
    int leaf = 0;
    return Bound(rule_, k, pass, leaf);
  }

  bool PassesNow(const VotingRule& rule, int& leaf) const {
    if (rule.Kind == VotingRule::Op::Weighted) {
      const int l = leaf++;
      return sums_[l] >= quota_[l];
    }
    const bool all = rule.Kind == VotingRule::Op::All;
    bool result = all;
    for (const VotingRule& part : rule.Parts)
      if (PassesNow(part, leaf) != all) result = !all;  // every part walked, to keep `leaf` in step
    return result;
  }
  bool PassesNow() const {
    int leaf = 0;
    return PassesNow(rule_, leaf);
  }

  void Take(int k, int sign) {
    for (std::size_t l = 0; l < sums_.size(); ++l) sums_[l] += sign * W_[l][k];
    taken_ += sign;
    in_[k] = sign > 0;
  }

  void MinX(int k, std::int64_t x) {
    Count();
    const Wide lb = Bound(k, winning_);
    if (lb >= kNone) return;
    if (best_ && Wide(x) + lb >= *best_) return;
    if (Wide(x) + suffixPositive_[k] < low_) return;
    if (k == n_) {
      if (PassesNow() == winning_ && x >= low_ && Proper()) best_ = x;
      return;
    }
    // Explored before: its completions cost at least what was best then, no less now.
    if (seen_.count(Here(k, x))) return;
    // Cheap players first, and on the winning side whatever S still needs.
    const bool inFirst = X_[k] <= 0 || (winning_ && !PassesNow());
    for (int pass = 0; pass < 2; ++pass) {
      if ((pass == 0) == inFirst) {
        Take(k, 1);
        MinX(k + 1, x + X_[k]);
        Take(k, -1);
      } else {
        MinX(k + 1, x);
      }
    }
    if (seen_.size() < kMaxMemo) seen_.insert(Here(k, x));
  }

  void MinCost(int k, std::int64_t x, Cost c) {
    Count();
    if (c + suffixNegativeC_[k] >= bestCost_) return;
    const Wide lb = Bound(k, winning_);
    if (lb >= kNone || Wide(x) + lb > limitX_) return;
    if (k == n_) {
      if (PassesNow() == winning_ && Proper()) {
        bestCost_ = c;
        Coalition s(n_);
        for (int j = 0; j < n_; ++j)
          if (in_[j]) s.Add(player_[j]);
        found_ = std::move(s);
      }
      return;
    }
    // A completion from here costs at least what was found best, less the cost then.
    if (const auto at = costMemo_.find(Here(k, x)); at != costMemo_.end() && c + at->second >= bestCost_) return;
    for (int pass = 0; pass < 2; ++pass) {
      if ((pass == 0) == (cost_[k] < 0)) {
        Take(k, 1);
        MinCost(k + 1, x + X_[k], c + cost_[k]);
        Take(k, -1);
      } else {
        MinCost(k + 1, x, c);
      }
    }
    const Cost least = bestCost_ - c;
    const auto [at, added] = costMemo_.try_emplace(Here(k, x), least);
    if (!added) {
      at->second = std::max(at->second, least);
    } else if (costMemo_.size() > kMaxMemo) {
      costMemo_.erase(at);
    }
  }

  const VotingRule& rule_;
  int n_ = 0;
  std::int64_t D_ = 1;
  std::vector<std::int64_t> quota_;
  std::vector<std::vector<std::int64_t>> weightOf_;  // [leaf][player]
  std::vector<int> player_;                          // by item: decreasing X
  std::vector<std::int64_t> X_;                      // by item
  std::vector<std::vector<std::int64_t>> W_, suffixW_;  // [leaf][item]
  std::vector<std::vector<int>> byRatio_;            // [leaf] items by increasing X / W
  std::vector<std::int64_t> equal_;                  // [leaf] the common weight, 0 when they differ
  std::vector<std::int64_t> suffixPositive_, suffixNegative_;
  std::vector<std::int64_t> tail_;                   // X of the last r items
  int negatives_ = 0;
  std::vector<std::int64_t> sums_;                   // [leaf] the weight of S
  std::vector<char> in_;
  int taken_ = 0;
  std::int64_t nodes_ = 0;
  bool winning_ = true;
  std::int64_t low_ = 0;
  std::optional<std::int64_t> best_;
  std::vector<Cost> cost_, suffixNegativeC_;
  Cost bestCost_ = 0;
  Wide limitX_ = 0;
  std::optional<Coalition> found_;
  State state_;
  std::unordered_set<State, StateHash> seen_;
  std::unordered_map<State, Cost, StateHash> costMemo_;
};

}  // namespace

std::unique_ptr<CoalitionSearch> MakeRulesSearch(const Game& game, const std::vector<mpq_class>& payoffs, mpz_class& D) {
  std::vector<std::int64_t> X;
  if (!game.Rule || !ScalePayoffs(payoffs, D, X)) return nullptr;
  return std::make_unique<RulesSearch>(*game.Rule, X, D.get_si());
}

std::optional<KohlbergOutcome> CheckKohlbergRulesSearch(const Game& game, const std::vector<mpq_class>& payoffs,
                                                        std::vector<int> atBound,
                                                        const std::optional<mpq_class>& floor,
                                                        const std::vector<Coalition>* hints) {
  if (!game.Rule) return std::nullopt;
  mpz_class D;
  std::vector<std::int64_t> X;
  if (!ScalePayoffs(payoffs, D, X)) return std::nullopt;
  RulesSearch search(*game.Rule, X, D.get_si());
  return CheckKohlbergBySearch(search, game.Players, D, X, std::move(atBound), floor, hints);
}

}  // namespace nucleolus
