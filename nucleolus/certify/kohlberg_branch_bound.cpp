// Kohlberg's criterion for a voting game with weights of any size, by exact searches over
// the players instead of tables over the weights (see kohlberg_voting.cpp for the check at
// one level). Scaled by the payoffs' common denominator D, E(S) = D - X(S) for a winning S
// and -X(S) for a losing one, so every question is a knapsack over the weights:
//  - the next level below b: the least X(S) >= L over winning S (L = D - b + 1), and
//    over losing ones (L = 1 - b), by depth-first search bounded below by the floor of the
//    LP relaxation (fractional cover or packing, in exact integers) and above by the sum of
//    the positive payoffs left; the fixed coalitions of the LPs seed the best found;
//  - the cheapest coalition of excess >= d for an integer cost c (span proofs and pricing
//    of the cone LP): bounded by the negative costs left, pruned where the LP relaxation
//    shows the excess cannot reach d.
// From the lightest kLightPlayers items on, both searches bound X exactly instead: the least
// and the largest X over the light subsets that complete the node (LightSubsets, by
// weight, with running extremes), where the LP floor leaves a gap for sparse subset sums.
// Where the fixed coalitions at a level reach full rank with V, the span needs no search;
// where their cone holds 0, neither does the cone LP. Every search has a node limit; past
// it the question goes to the meet in the middle where its lists fit (kohlberg_meet_middle),
// else the check gives up (the caller then tries the weight tables or the listing).
// Players alike (equal weight and payoff) are one run of items, taken as a count: a search
// that leaves one of a run out leaves out the rest of it, and the cheapest-coalition search
// orders each run by cost first, so j of a run are its j cheapest. That cuts the search
// from the subsets of a run to its sizes, at any weight size.
// The level driver asks only a CoalitionSearch, so games of several weighted rules use it
// too, with the search of kohlberg_rules_search.cpp.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <type_traits>

#include "certify/cancellation.hpp"
#include "certify/kohlberg.hpp"
#include "certify/kohlberg_meet_middle.hpp"
#include "certify/scaled_values.hpp"
#include "oracles/mod_prime.hpp"
#include "oracles/voting_branch_bound.hpp"
#include "oracles/voting_types.hpp"

namespace nucleolus {
namespace {

using Cost = Wide;
constexpr std::int64_t kMaxSearchNodes = std::int64_t{1} << 24;  // per search
constexpr int kMaxSearchLevels = 1 << 20;  // a bound on the loop, not a cap on the game
constexpr int kLightPlayers = 18;
constexpr int kLargestFrom = 30;  // players past which Largest lists by the meet in the middle
// Past kLargestFrom players, where the meet in the middle fits, the branch and bound hands
// over after this many nodes: a search that passes them mostly passes 2^24 too, at 16 times
// the cost, and the lists answer any question there in about a second.
constexpr std::int64_t kHandOverNodes = std::int64_t{1} << 20;

struct Items {
  int Players = 0;
  std::int64_t Quota = 0;
  std::vector<int> Player;          // by decreasing weight
  std::vector<std::int64_t> WeightOf;  // by player
  std::vector<std::int64_t> W, X;   // by item
  std::vector<int> ByRatio;         // items by increasing X / W (weight 0: by sign of X)
  std::int64_t D = 1;
};

class ExactSearch final : public CoalitionSearch {
 public:
  explicit ExactSearch(const Items& items) : it_(items) {
    const int n = items.Players;
    suffixW_.assign(n + 1, 0);
    suffixPositiveX_.assign(n + 1, 0);
    runEnd_.assign(n, n);
    for (int k = n - 1; k >= 0; --k) {
      runEnd_[k] = k + 1 < n && it_.W[k + 1] == it_.W[k] && it_.X[k + 1] == it_.X[k] ? runEnd_[k + 1] : k + 1;
      suffixW_[k] = suffixW_[k + 1] + it_.W[k];
      suffixPositiveX_[k] = suffixPositiveX_[k + 1] + std::max<std::int64_t>(it_.X[k], 0);
    }
    // Bit j is item n - 1 - j, so the items from k on are the lowest n - k bits.
    const int bits = std::min(n, kLightPlayers);
    firstLight_ = n - bits;
    std::vector<std::int64_t> lightW(bits);
    for (int j = 0; j < bits; ++j) lightW[j] = it_.W[n - 1 - j];
    light_ = MakeLightSubsets(lightW, bits);
    std::vector<std::int64_t> x(std::size_t{1} << bits, 0);
    for (std::size_t m = 1; m < x.size(); ++m) x[m] = x[m & (m - 1)] + it_.X[n - 1 - __builtin_ctzll(m)];
    const std::size_t entries = light_.Weight.size();
    winLeast_.resize(entries), winMost_.resize(entries), loseLeast_.resize(entries), loseMost_.resize(entries);
    for (int b = 0; b <= bits; ++b) {
      const std::size_t start = light_.Start(b), size = light_.Size(b);
      std::int64_t least = x[light_.Mask[start + size - 1]], most = least;
      for (std::size_t i = size; i-- > 0;) {
        least = std::min(least, x[light_.Mask[start + i]]), most = std::max(most, x[light_.Mask[start + i]]);
        winLeast_[start + i] = least, winMost_[start + i] = most;
      }
      least = most = 0;  // the empty set, first
      for (std::size_t i = 0; i < size; ++i) {
        least = std::min(least, x[light_.Mask[start + i]]), most = std::max(most, x[light_.Mask[start + i]]);
        loseLeast_[start + i] = least, loseMost_[start + i] = most;
      }
    }
  }

  void SetNodeLimit(std::int64_t limit) { nodeLimit_ = limit; }

  bool Wins(const Coalition& s) const override {
    Wide weight = 0;
    for (int i = 0; i < it_.Players; ++i)
      if (s.Has(i)) weight += it_.WeightOf[i];
    return weight >= it_.Quota;
  }

  // Winning: w(S) >= Q.
  std::optional<std::int64_t> LeastX(bool winning, std::int64_t low, std::optional<std::int64_t> best) override {
    winning_ = winning;
    low_ = low;
    best_ = best;
    nodes_ = 0;
    taken_ = 0;
    MinX(0, winning ? it_.Quota : it_.Quota - 1, 0);
    return best_;
  }

  std::optional<Coalition> AnyBelowZero(const std::vector<Cost>& c, std::int64_t d) override {
    firstOnly_ = true;
    std::optional<Coalition> found = Cheapest(c, d);
    firstOnly_ = false;
    return found;
  }

  std::optional<Coalition> Cheapest(const std::vector<Cost>& c, std::int64_t d) override {
    cost_ = &c;
    slot_ = it_.Player;
    for (int k = 0; k < it_.Players; k = runEnd_[k])
      std::stable_sort(slot_.begin() + k, slot_.begin() + runEnd_[k], [&](int a, int b) { return c[a] < c[b]; });
    suffixNegativeC_.assign(it_.Players + 1, 0);
    for (int k = it_.Players - 1; k >= 0; --k)
      suffixNegativeC_[k] = suffixNegativeC_[k + 1] + std::min<Cost>(c[slot_[k]], 0);
    bestCost_ = 0;
    found_.reset();
    in_.assign(it_.Players, 0);
    for (bool winning : {true, false}) {
      if (firstOnly_ && found_) break;
      winning_ = winning;
      nodes_ = 0;
      taken_ = 0;
      limitX_ = winning ? it_.D - d : -d;
      MinCost(0, winning ? it_.Quota : it_.Quota - 1, 0, 0);
    }
    return found_;
  }

 private:
  void Count() {
    if (++nodes_ > nodeLimit_) throw SearchGaveUp{};
    if ((nodes_ & 4095) == 0) PollCancelled();
  }

  // Floor of the least X of the LP relaxation over items >= k: cover `room` (winning) or
  // stay within it (losing). nullopt: no completion.
  std::optional<Wide> LpBound(int k, std::int64_t room) const {
    if (winning_) {
      if (room > suffixW_[k]) return std::nullopt;
      Wide bound = 0;
      Wide left = room;
      for (int j : it_.ByRatio) {
        if (j < k) continue;
        if (it_.X[j] <= 0) {
          bound += it_.X[j];
          left -= it_.W[j];
        } else if (left <= 0) {
          break;
        } else if (it_.W[j] <= left) {
          bound += it_.X[j];
          left -= it_.W[j];
        } else {
          bound += FloorMulDiv(it_.X[j], left, it_.W[j]);
          left = 0;
        }
      }
      return bound;
    }
    if (room < 0) return std::nullopt;
    Wide bound = 0;
    Wide left = room;
    for (int j : it_.ByRatio) {
      if (j < k) continue;
      if (it_.X[j] >= 0) break;
      if (it_.W[j] <= left) {
        bound += it_.X[j];
        left -= it_.W[j];
      } else {
        bound += FloorMulDiv(it_.X[j], left, it_.W[j]);
        break;
      }
    }
    return bound;
  }

  bool Proper() const { return taken_ > 0 && taken_ < it_.Players; }

  // The least and the largest X over the subsets of items k.. (k >= firstLight_) that reach
  // `room` (winning) or stay within it (losing); nullopt when none does.
  std::optional<std::pair<std::int64_t, std::int64_t>> LightRange(int k, std::int64_t room) const {
    const int b = it_.Players - k;
    const auto begin = light_.Weight.begin();
    const auto first = begin + static_cast<std::ptrdiff_t>(light_.Start(b));
    const auto last = first + static_cast<std::ptrdiff_t>(light_.Size(b));
    if (winning_) {
      const auto at = std::lower_bound(first, last, room);
      if (at == last) return std::nullopt;
      return std::pair{winLeast_[at - begin], winMost_[at - begin]};
    }
    if (room < 0) return std::nullopt;
    const std::ptrdiff_t at = (std::upper_bound(first, last, room) - begin) - 1;
    return std::pair{loseLeast_[at], loseMost_[at]};
  }

  void MinX(int k, std::int64_t room, std::int64_t x) {
    Count();
    if (k >= firstLight_) {
      const auto range = LightRange(k, room);
      if (!range) return;
      if (best_ && Wide(x) + range->first >= *best_) return;
      if (Wide(x) + range->second < low_) return;
    }
    const std::optional<Wide> lp = LpBound(k, winning_ ? std::max<std::int64_t>(room, 0) : room);
    if (!lp) return;
    if (best_ && Wide(x) + *lp >= *best_) return;
    if (Wide(x) + suffixPositiveX_[k] < low_) return;
    if (k == it_.Players) {
      if ((winning_ ? room <= 0 : room >= 0) && x >= low_ && Proper()) best_ = x;
      return;
    }
    // The item first where the LP relaxation takes it.
    const bool inFirst = it_.X[k] <= 0 || (winning_ && room > 0);
    for (int pass = 0; pass < 2; ++pass) {
      const bool in = (pass == 0) == inFirst;
      if (in) {
        ++taken_;
        MinX(k + 1, room - it_.W[k], x + it_.X[k]);
        --taken_;
      } else {
        MinX(runEnd_[k], room, x);  // the rest of the run stays out too
      }
    }
  }

  void MinCost(int k, std::int64_t room, std::int64_t x, Cost c) {
    if (firstOnly_ && found_) return;
    Count();
    if (c + suffixNegativeC_[k] >= bestCost_) return;
    if (k >= firstLight_) {
      const auto range = LightRange(k, room);
      if (!range || Wide(x) + range->first > limitX_) return;
    }
    const std::optional<Wide> lp = LpBound(k, winning_ ? std::max<std::int64_t>(room, 0) : room);
    if (!lp || Wide(x) + *lp > limitX_) return;
    if (k == it_.Players) {
      if ((winning_ ? room <= 0 : room >= 0) && Proper()) {
        bestCost_ = c;
        Coalition s(it_.Players);
        for (int j = 0; j < it_.Players; ++j)
          if (in_[j]) s.Add(slot_[j]);
        found_ = std::move(s);
      }
      return;
    }
    const Cost ck = (*cost_)[slot_[k]];
    for (int pass = 0; pass < 2; ++pass) {
      const bool in = (pass == 0) == (ck < 0);
      if (in) {
        ++taken_;
        in_[k] = 1;
        MinCost(k + 1, room - it_.W[k], x + it_.X[k], c + ck);
        in_[k] = 0;
        --taken_;
      } else {
        MinCost(runEnd_[k], room, x, c);  // the run's dearer rest stays out too
      }
    }
  }

  const Items& it_;
  std::vector<std::int64_t> suffixW_, suffixPositiveX_;
  int firstLight_ = 0;
  LightSubsets light_;
  // By light_ entry: the least and largest X from it up (winning) or down to it (losing).
  std::vector<std::int64_t> winLeast_, winMost_, loseLeast_, loseMost_;
  std::vector<Cost> suffixNegativeC_;
  std::vector<int> runEnd_;  // by item: one past the last item alike (same W and X) after it
  std::vector<int> slot_;    // by item: the player there, each run by cost in Cheapest
  std::int64_t nodes_ = 0;
  std::int64_t nodeLimit_ = kMaxSearchNodes;
  int taken_ = 0;
  bool winning_ = true;
  std::int64_t low_ = 0;
  std::optional<std::int64_t> best_;
  const std::vector<Cost>* cost_ = nullptr;
  Cost bestCost_ = 0;
  Wide limitX_ = 0;
  std::optional<Coalition> found_;
  bool firstOnly_ = false;  // AnyBelowZero: stop at the first coalition found
  std::vector<char> in_;
};


// The search's items at the payoffs; false when the weights or payoffs do not fit.
bool MakeItems(const Game& game, const std::vector<mpq_class>& payoffs, Items& items, mpz_class& D,
               std::vector<std::int64_t>& X) {
  const int n = game.Players;
  const std::optional<PlayerTypes> types = MakePlayerTypes(game);
  if (!types) return false;
  items.Players = n;
  items.Quota = types->Quota;
  items.Player.resize(n);
  std::iota(items.Player.begin(), items.Player.end(), 0);
  auto weightOf = [&](int i) { return types->Weight[types->TypeOf[i]]; };
  for (int i = 0; i < n; ++i) items.WeightOf.push_back(weightOf(i));
  if (!ScalePayoffs(payoffs, D, X)) return false;
  // Players alike next to each other, as runs.
  std::stable_sort(items.Player.begin(), items.Player.end(), [&](int a, int b) {
    return weightOf(a) > weightOf(b) || (weightOf(a) == weightOf(b) && X[a] < X[b]);
  });
  items.D = D.get_si();
  for (int i : items.Player) {
    items.W.push_back(weightOf(i));
    items.X.push_back(X[i]);
  }
  items.ByRatio.resize(n);
  std::iota(items.ByRatio.begin(), items.ByRatio.end(), 0);
  // X_a / W_a < X_b / W_b by cross products (128 bits); weight 0 first when X < 0, last else.
  auto key = [&](int a) { return items.W[a] == 0 ? (items.X[a] < 0 ? 0 : 2) : 1; };
  std::stable_sort(items.ByRatio.begin(), items.ByRatio.end(), [&](int a, int b) {
    if (key(a) != key(b)) return key(a) < key(b);
    if (key(a) != 1) return false;
    return Wide(items.X[a]) * items.W[b] < Wide(items.X[b]) * items.W[a];
  });
  return true;
}

// A search with its own items. A question whose branch and bound passes its node limit
// goes to the meet in the middle (kohlberg_meet_middle.cpp) where its lists fit, and so do
// the later questions of that kind: the same game's next search would pass it again.
class OwnedSearch final : public CoalitionSearch {
 public:
  explicit OwnedSearch(Items items) : items_(std::move(items)), search_(items_) {
    if (items_.Players > kLargestFrom && MeetInMiddleBytes(items_.Players) <= kMeetInMiddleBytes)
      search_.SetNodeLimit(kHandOverNodes);
  }
  bool Wins(const Coalition& s) const override { return search_.Wins(s); }
  std::optional<std::int64_t> LeastX(bool winning, std::int64_t low, std::optional<std::int64_t> best) override {
    return HandOver(leastToMiddle_, [&](CoalitionSearch& s) { return s.LeastX(winning, low, best); });
  }
  std::optional<Coalition> Cheapest(const std::vector<Wide>& c, std::int64_t d) override {
    return HandOver(cheapestToMiddle_, [&](CoalitionSearch& s) { return s.Cheapest(c, d); });
  }
  std::optional<Coalition> AnyBelowZero(const std::vector<Wide>& c, std::int64_t d) override {
    return HandOver(cheapestToMiddle_, [&](CoalitionSearch& s) { return s.AnyBelowZero(c, d); });
  }
  // Past the listing's players only (where the exact sequence asks), by the meet in the middle.
  std::optional<std::vector<Coalition>> Largest(const std::vector<Wide>& c, std::int64_t d, int count) override {
    if (items_.Players <= kLargestFrom || !Middle()) return std::nullopt;
    return middle_->Largest(c, d, count);
  }

 private:
  template <class Ask>
  auto HandOver(bool& toMiddle, Ask&& ask) -> decltype(ask(std::declval<CoalitionSearch&>())) {
    if (!toMiddle) {
      try {
        return ask(search_);
      } catch (const SearchGaveUp&) {
        if (!Middle()) throw;
        toMiddle = true;
      }
    }
    return ask(*middle_);
  }

  // The meet-in-the-middle search, made at its first use; nullptr when it does not fit.
  CoalitionSearch* Middle() {
    if (!middle_ && !middleRefused_) {
      std::vector<std::int64_t> X(items_.Players);
      for (int k = 0; k < items_.Players; ++k) X[items_.Player[k]] = items_.X[k];
      middle_ = MakeMeetInMiddleSearch(items_.WeightOf, X, items_.Quota, items_.D);
      middleRefused_ = !middle_;
    }
    return middle_.get();
  }

  Items items_;
  ExactSearch search_;
  std::unique_ptr<CoalitionSearch> middle_;
  bool middleRefused_ = false;
  bool leastToMiddle_ = false, cheapestToMiddle_ = false;
};

}  // namespace

std::unique_ptr<CoalitionSearch> MakeCoalitionSearch(const Game& game, const std::vector<mpq_class>& payoffs,
                                                     mpz_class& D) {
  if (game.Rule) return MakeRulesSearch(game, payoffs, D);
  Items items;
  std::vector<std::int64_t> X;
  if (!MakeItems(game, payoffs, items, D, X)) return nullptr;
  return std::make_unique<OwnedSearch>(std::move(items));
}

std::optional<KohlbergOutcome> CheckKohlbergVotingSearch(const Game& game, const std::vector<mpq_class>& payoffs,
                                                         std::vector<int> atBound,
                                                         const std::optional<mpq_class>& floor,
                                                         const std::vector<Coalition>* hints) {
  Items items;
  mpz_class D;
  std::vector<std::int64_t> X;
  if (!MakeItems(game, payoffs, items, D, X)) return std::nullopt;
  OwnedSearch search(std::move(items));
  return CheckKohlbergBySearch(search, game.Players, D, X, std::move(atBound), floor, hints);
}

bool ScalePayoffs(const std::vector<mpq_class>& payoffs, mpz_class& D, std::vector<std::int64_t>& X) {
  D = 1;
  for (const mpq_class& x : payoffs) mpz_lcm(D.get_mpz_t(), D.get_mpz_t(), x.get_den_mpz_t());
  mpz_class bound = D;
  X.assign(payoffs.size(), 0);
  for (std::size_t i = 0; i < payoffs.size(); ++i) {
    const mpz_class scaled = payoffs[i].get_num() * (D / payoffs[i].get_den());
    bound += abs(scaled);
    X[i] = scaled.get_si();
  }
  return bound < (mpz_class(1) << 62);
}

template <class T>
std::optional<KohlbergOutcome> CheckKohlbergBySearch(CoalitionSearchOf<T>& search, int n, const mpz_class& D,
                                                     const std::vector<T>& X, std::vector<int> atBound,
                                                     const std::optional<mpq_class>& floor,
                                                     const std::vector<Coalition>* hints) {
  // 64-bit X add up in 128 bits; the wider types hold their own sums.
  using Sum = std::conditional_t<std::is_same_v<T, std::int64_t>, Wide, T>;
  KohlbergOutcome outcome;
  const T unit = FromMpz<T>(D);
  std::optional<T> floorScaled;
  if (floor) {
    const mpq_class f = *floor * D;
    mpz_class cut;
    mpz_fdiv_q(cut.get_mpz_t(), f.get_num_mpz_t(), f.get_den_mpz_t());
    floorScaled = FromMpz<T>(cut);
  }
  // Below every X(S): the lowest `low` a question can need.
  T lowest = T(0);
  for (const T& xi : X) lowest -= xi < 0 ? T(-xi) : xi;
  lowest -= 1;
  auto excess = [&](const Coalition& s) {
    Sum paid = 0;
    for (int i = 0; i < n; ++i)
      if (s.Has(i)) paid += X[i];
    return static_cast<T>((search.Wins(s) ? Sum(unit) : Sum(0)) - paid);
  };

  // The largest excess below `below` (none: every level), seeded by the hints.
  auto nextLevel = [&](const std::optional<T>& below) -> std::optional<T> {
    std::optional<T> level;
    for (bool winning : {true, false}) {
      const T value = winning ? unit : T(0);
      std::optional<T> seed;
      if (hints)
        for (const Coalition& s : *hints) {
          if (s.Size() == 0 || s.Size() == n) continue;
          const T e = excess(s);
          if (search.Wins(s) != winning || (below && e >= *below)) continue;
          const T x = value - e;
          if (!seed || x < *seed) seed = x;
        }
      const T low = below ? T(value - *below + 1) : lowest;
      const std::optional<T> x = search.LeastX(winning, low, seed);
      std::optional<T> least = x;
      if (seed && (!least || *seed < *least)) least = seed;
      if (least && (!level || T(value - *least) > *level)) level = T(value - *least);
    }
    return level;
  };

  try {
    LevelState state(n, std::move(atBound));
    std::vector<Coalition> generators;
    std::mt19937_64 random(0x6b6f686c62657267ULL);
    std::optional<T> below;
    for (int count = 0;; ++count) {
      PollCancelled();
      const std::optional<T> level = nextLevel(below);
      if (!level) break;
      if (count >= kMaxSearchLevels) return std::nullopt;
      const T d = *level;
      below = d;
      outcome.Levels.push_back(mpq_class(ToMpz(d), D));
      outcome.Levels.back().canonicalize();
      if (state.Dimension() > 0) {
        OrthogonalLattice withG = state.Lattice;
        const std::vector<std::vector<Wide>>& complement = withG.Basis;
        std::vector<Coalition> G, seeds;
        if (hints)
          for (const Coalition& s : *hints)
            if (s.Size() > 0 && s.Size() < n && excess(s) == d) seeds.push_back(s);
        bool fullRank = false;
        if (!seeds.empty()) {
          std::vector<Coalition> all = generators;
          all.insert(all.end(), seeds.begin(), seeds.end());
          fullRank = RankModPrime(all, n) == n - 1;
        }
        // Where Add's steps outgrow 128 bits, the complement in GMP integers often fits.
        auto join = [&](const Coalition& s) {
          const LatticeAdd added = withG.Add(s);
          if (added != LatticeAdd::Dependent) G.push_back(s);
          return added != LatticeAdd::Overflow || RebuildLattice(withG, state.Lattice, G);
        };
        if (fullRank) {
          G = seeds;
        } else {
          for (const Coalition& s : seeds)
            if (!join(s)) return std::nullopt;
          bool proven = false;
          while (!proven) {
            while (!complement.empty()) {
              const std::vector<Cost> c = RandomCombination(complement, n, random);
              if (c.empty()) return std::nullopt;
              std::optional<Coalition> low = search.Cheapest(c, d);
              if (!low) low = search.Cheapest(Negated(c), d);
              if (!low) break;
              if (!join(*low)) return std::nullopt;
            }
            proven = true;
            for (std::size_t j = 0; j < complement.size() && proven; ++j) {
              std::vector<Cost> c(complement[j].begin(), complement[j].end());
              std::optional<Coalition> low = search.Cheapest(c, d);
              if (!low) low = search.Cheapest(Negated(c), d);
              if (low) {
                proven = false;
                if (!join(*low)) return std::nullopt;
              }
            }
          }
        }
        if (!G.empty()) {
          const int m = state.Dimension();
          std::vector<mpz_class> g;
          std::vector<IntColumn> pool;
          state.ConeColumns(G, g, pool);
          bool oracleFault = false;
          const ColumnOracle oracle = [&](const std::vector<mpz_class>& duals) -> std::optional<IntColumn> {
            bool tooLarge = false;
            const std::vector<Cost> c = PricingCost(duals, state.Lattice.Basis, n, tooLarge);
            if (tooLarge) oracleFault = true;
            if (c.empty()) return std::nullopt;
            const std::optional<Coalition> found = search.Cheapest(c, d);
            if (!found) return std::nullopt;
            return state.Project(*found);
          };
          const ConeResult cone = ZeroInCone(m, g, pool, &oracle);
          if (oracleFault) return std::nullopt;
          if (cone.Outcome != ConeOutcome::Reached) {
            outcome.Reason = LevelFailure(cone, outcome.Levels.back());
            return outcome;
          }
          if (fullRank) {
            state.Lattice.Basis.clear();
          } else {
            state.Lattice = std::move(withG);
          }
          generators.insert(generators.end(), G.begin(), G.end());
        }
      }
      if (state.Dimension() == 0 && (!floorScaled || d <= *floorScaled)) {
        outcome.Holds = true;
        return outcome;
      }
    }
    outcome.Holds = state.Dimension() == 0;
    if (!outcome.Holds) outcome.Reason = "the proper coalitions do not span the payoff space";
    return outcome;
  } catch (const SearchGaveUp&) {
    return std::nullopt;
  }
}

template std::optional<KohlbergOutcome> CheckKohlbergBySearch(CoalitionSearchOf<std::int64_t>&, int,
                                                              const mpz_class&, const std::vector<std::int64_t>&,
                                                              std::vector<int>, const std::optional<mpq_class>&,
                                                              const std::vector<Coalition>*);
template std::optional<KohlbergOutcome> CheckKohlbergBySearch(CoalitionSearchOf<__int128>&, int, const mpz_class&,
                                                              const std::vector<__int128>&, std::vector<int>,
                                                              const std::optional<mpq_class>&,
                                                              const std::vector<Coalition>*);
template std::optional<KohlbergOutcome> CheckKohlbergBySearch(CoalitionSearchOf<mpz_class>&, int, const mpz_class&,
                                                              const std::vector<mpz_class>&, std::vector<int>,
                                                              const std::optional<mpq_class>&,
                                                              const std::vector<Coalition>*);

}  // namespace nucleolus
