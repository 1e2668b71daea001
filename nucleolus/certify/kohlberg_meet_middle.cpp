// A = players 0..hA-1 (the larger half), B = the rest; a subset of a half is a mask of its
// bits. A question over S = a u b with a weight side (w(S) >= Q winning, <= Q - 1 losing)
// and a payoff side is swept once: A's subsets by weight, so that the B subsets that
// complete a's weight side only grow, each inserted into a tree over B's payoff ranks as
// it qualifies; a's answer is then a query of that tree:
//  - LeastX: the least X(S) >= low, so the first inserted rank at or above low - X(a);
//  - Cheapest: the least c(S) with X(S) <= limit, so the least cost among the inserted
//    ranks up to limit - X(a). A level's coalitions are few where the payoffs are nearly
//    proportional to the weights (a thin band of weight above the quota), and the level
//    check asks many costs at one level: so they are listed once, by windows of B by
//    weight, and each cost scans the list; the sweep is for a level with too many.
//  - Largest: the exact sequence's columns, the most violated of the same list.
// The two subsets a whose completions include the empty set or N (a empty, a all of A) are
// answered by a scan of B instead, leaving those two out: the searches ask for proper S.
#include "certify/kohlberg_meet_middle.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>
#include <type_traits>

#include "certify/cancellation.hpp"
#include "parallel/team.hpp"

namespace nucleolus {
namespace {

constexpr int kSumLowBits = 11;  // subset sums from a low and a high table, as ValueBlocks do
constexpr std::size_t kListChunks = 256;  // pieces of A a listing's threads take
constexpr std::int64_t kSortPieces = 16;  // pieces a sort's threads take, then merged
// Cheapest's sweep runs in pieces of A from this many subsets of A, at most kSweepPieces,
// each piece's tree filled at once up to its start. The trees past the first take what the
// lists leave of kMeetInMiddleBytes. The searches run past 30 players (2^15 subsets of A
// and more); from 12 players the listing tests reach the pieces too.
constexpr std::size_t kParallelSweepFrom = std::size_t{1} << 6;
constexpr int kSweepPieces = 8;
constexpr std::size_t kTreeBytesPerB = 16 + 4 + 4;  // a least cost, its mask, its order while filled
// A level's list is given up past this many steps of the windows over B too.
constexpr std::size_t kListSteps = std::size_t{1} << 27;
// By a value's bytes v: A holds weight, X and order; B its weight and X, ranks, sorted X,
// trees and the four windows by weight.
constexpr std::size_t BytesPerA(std::size_t v) { return 2 * v + 4; }
constexpr std::size_t BytesPerB(std::size_t v) { return 7 * v + 4 + 4 + 16 + 4 + 4; }

// The sums of v over every subset of its `bits` entries, by mask.
template <class T>
std::vector<T> SubsetSums(const T* v, int bits) {
  const int low = std::min(bits, kSumLowBits);
  std::vector<T> lowSum(std::size_t{1} << low, T(0)), highSum(std::size_t{1} << (bits - low), T(0));
  for (std::size_t m = 1; m < lowSum.size(); ++m) lowSum[m] = lowSum[m & (m - 1)] + v[std::countr_zero(m)];
  for (std::size_t m = 1; m < highSum.size(); ++m)
    highSum[m] = highSum[m & (m - 1)] + v[low + std::countr_zero(m)];
  std::vector<T> out(std::size_t{1} << bits);
  const std::int64_t highs = static_cast<std::int64_t>(highSum.size());
  const std::size_t lows = lowSum.size();
  parallel::Failure failure;
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (bits >= 18)
  for (std::int64_t h = 0; h < highs; ++h) {
    failure.Run([&] {
      const T base = highSum[h];
      T* at = out.data() + (static_cast<std::size_t>(h) << low);
      for (std::size_t l = 0; l < lows; ++l) at[l] = base + lowSum[l];
    });
  }
  failure.Rethrow();
  return out;
}

// A half's subset sums of a cost as a low and a high table: a cost question that scans a
// level's list reads only the masks listed, and two small tables stay in cache.
class SplitSums {
 public:
  SplitSums() = default;
  SplitSums(const Wide* v, int bits) : low_(std::min(bits, kSumLowBits)) {
    lo_.assign(std::size_t{1} << low_, 0);
    hi_.assign(std::size_t{1} << (bits - low_), 0);
    for (std::size_t m = 1; m < lo_.size(); ++m) lo_[m] = lo_[m & (m - 1)] + v[std::countr_zero(m)];
    for (std::size_t m = 1; m < hi_.size(); ++m) hi_[m] = hi_[m & (m - 1)] + v[low_ + std::countr_zero(m)];
  }
  Wide operator[](std::uint64_t mask) const { return lo_[mask & (lo_.size() - 1)] + hi_[mask >> low_]; }

 private:
  int low_ = 0;
  std::vector<Wide> lo_, hi_;
};

// Masks by increasing key (ties by mask), sorted as pairs: pieces on every core, then
// merged pairwise (inplace_merge falls back to a slower merge rather than throw).
template <class T>
std::vector<std::uint32_t> OrderBy(const std::vector<T>& key) {
  using Keyed = std::pair<T, std::uint32_t>;
  std::vector<Keyed> keyed(key.size());
  for (std::size_t m = 0; m < key.size(); ++m) keyed[m] = {key[m], static_cast<std::uint32_t>(m)};
  const std::int64_t pieces = key.size() >= (std::size_t{1} << 16) ? kSortPieces : 1;
  auto at = [&](std::int64_t piece) {
    return keyed.begin() + static_cast<std::ptrdiff_t>(key.size() * static_cast<std::size_t>(piece) /
                                                       static_cast<std::size_t>(pieces));
  };
  parallel::Failure failure;
#pragma omp parallel for schedule(dynamic, 1) num_threads(parallel::Team()) if (pieces > 1)
  for (std::int64_t piece = 0; piece < pieces; ++piece) failure.Run([&] { std::sort(at(piece), at(piece + 1)); });
  failure.Rethrow();
  for (std::int64_t width = 1; width < pieces; width *= 2) {
#pragma omp parallel for schedule(dynamic, 1) num_threads(parallel::Team()) if (pieces / width > 2)
    for (std::int64_t first = 0; first < pieces; first += 2 * width)
      failure.Run([&] {
        if (first + width < pieces) std::inplace_merge(at(first), at(first + width), at(std::min(pieces, first + 2 * width)));
      });
    failure.Rethrow();
  }
  std::vector<std::uint32_t> order(key.size());
  for (std::size_t m = 0; m < key.size(); ++m) order[m] = keyed[m].second;
  return order;
}

// Positions 0..size-1 inserted one by one; the first inserted at or after a position.
class CountTree {
 public:
  void Reset(std::size_t size) {
    size_ = size;
    tree_.assign(size + 1, 0);
    top_ = size == 0 ? 0 : std::bit_floor(size);
    total_ = 0;
  }
  void Insert(std::size_t pos) {
    ++total_;
    for (std::size_t i = pos + 1; i <= size_; i += i & (~i + 1)) ++tree_[i];
  }
  // The first inserted position >= pos; size when none.
  std::size_t FirstFrom(std::size_t pos) const {
    std::uint32_t before = 0;  // inserted below pos
    for (std::size_t i = pos; i > 0; i -= i & (~i + 1)) before += tree_[i];
    if (before == total_) return size_;
    std::uint32_t k = before + 1;  // the k-th inserted, by position
    std::size_t at = 0;
    for (std::size_t step = top_; step > 0; step >>= 1)
      if (at + step <= size_ && tree_[at + step] < k) {
        at += step;
        k -= tree_[at];
      }
    return at;
  }

 private:
  std::size_t size_ = 0, top_ = 0;
  std::uint32_t total_ = 0;
  std::vector<std::uint32_t> tree_;
};

// Positions given a cost as they come; the least cost (and its mask) below a position.
class MinTree {
 public:
  void Reset(std::size_t size) {
    size_ = size;
    cost_.assign(size + 1, std::numeric_limits<Wide>::max());
    mask_.assign(size + 1, 0);
  }
  void Insert(std::size_t pos, Wide cost, std::uint32_t mask) {
    for (std::size_t i = pos + 1; i <= size_; i += i & (~i + 1))
      if (cost < cost_[i]) cost_[i] = cost, mask_[i] = mask;
  }
  // As Reset(size) and Insert of item(0), ..., item(count - 1) (each (pos, cost, mask), at
  // distinct positions) in turn, in O(size): the leaves, then each node's least passed to
  // its parent, ties to the earlier inserted as Insert keeps them.
  template <class Item>
  void Fill(std::size_t size, std::size_t count, Item&& item) {
    Reset(size);
    std::vector<std::uint32_t> order(size + 1, std::numeric_limits<std::uint32_t>::max());
    for (std::size_t k = 0; k < count; ++k) {
      const auto [pos, cost, mask] = item(k);
      cost_[pos + 1] = cost, mask_[pos + 1] = mask, order[pos + 1] = static_cast<std::uint32_t>(k);
    }
    for (std::size_t i = 1; i <= size_; ++i) {
      const std::size_t j = i + (i & (~i + 1));
      if (j <= size_ && (cost_[i] < cost_[j] || (cost_[i] == cost_[j] && order[i] < order[j])))
        cost_[j] = cost_[i], mask_[j] = mask_[i], order[j] = order[i];
    }
  }
  // Over positions [0, end): the least cost and its mask (cost max when none).
  std::pair<Wide, std::uint32_t> Least(std::size_t end) const {
    std::pair<Wide, std::uint32_t> best{std::numeric_limits<Wide>::max(), 0};
    for (std::size_t i = end; i > 0; i -= i & (~i + 1))
      if (cost_[i] < best.first) best = {cost_[i], mask_[i]};
    return best;
  }

 private:
  std::size_t size_ = 0;
  std::vector<Wide> cost_;
  std::vector<std::uint32_t> mask_;
};

// T holds weights, X and levels; Sum their sums and differences (128 bits over 64-bit T).
template <class T>
class MeetInMiddleSearch final : public CoalitionSearchOf<T> {
  using Sum = std::conditional_t<std::is_same_v<T, std::int64_t>, Wide, T>;

 public:
  MeetInMiddleSearch(const std::vector<T>& weight, const std::vector<T>& X, const T& quota, const T& D,
                     std::size_t listUpTo, int sweepPieces)
      : listUpTo_(listUpTo), sweepPieces_(sweepPieces), n_(static_cast<int>(weight.size())), hA_(n_ - n_ / 2), hB_(n_ / 2), quota_(quota), D_(D), weight_(weight) {
    wA_ = SubsetSums(weight.data(), hA_);
    xA_ = SubsetSums(X.data(), hA_);
    wB_ = SubsetSums(weight.data() + hA_, hB_);
    xB_ = SubsetSums(X.data() + hA_, hB_);
    aByWeight_ = OrderBy(wA_);
    bByWeight_ = OrderBy(wB_);
    const std::size_t nB = bByWeight_.size();
    wByWeight_.resize(nB), xByWeight_.resize(nB), lightMinX_.resize(nB), heavyMinX_.resize(nB);
    for (std::size_t p = 0; p < nB; ++p) wByWeight_[p] = wB_[bByWeight_[p]], xByWeight_[p] = xB_[bByWeight_[p]];
    for (std::size_t p = 0; p < nB; ++p) lightMinX_[p] = p == 0 ? xByWeight_[0] : std::min(lightMinX_[p - 1], xByWeight_[p]);
    for (std::size_t p = nB; p-- > 0;)
      heavyMinX_[p] = p + 1 == nB ? xByWeight_[p] : std::min(heavyMinX_[p + 1], xByWeight_[p]);
  }

  bool Wins(const Coalition& s) const override {
    Sum w = 0;
    for (int i = 0; i < n_; ++i)
      if (s.Has(i)) w += weight_[i];
    return w >= quota_;
  }

  std::optional<T> LeastX(bool winning, T low, std::optional<T> best) override {
    std::optional<T> least = best;
    auto offer = [&](const T& x) {
      if (x >= low && (!least || x < *least)) least = x;
    };
    const std::size_t nB = xB_.size();
    counts_.Reset(nB);
    Sweep(winning, [&](std::size_t b) { counts_.Insert(rankB_[b]); },
          [&](std::uint32_t a) {
            const Sum want = Sum(low) - xA_[a];
            const std::size_t from = static_cast<std::size_t>(
                std::lower_bound(xSorted_.begin(), xSorted_.end(), want, [](const T& x, const Sum& t) { return x < t; }) -
                xSorted_.begin());
            const std::size_t at = counts_.FirstFrom(from);
            if (at < nB) offer(T(xA_[a] + xSorted_[at]));
          });
    for (std::uint32_t a : {std::uint32_t{0}, FullA()})
      ScanB(winning, a, [&](std::uint32_t b) { offer(T(xA_[a] + xB_[b])); });
    return least;
  }

  std::optional<Coalition> Cheapest(const std::vector<Wide>& c, T d) override {
    Costs(c);
    Wide bestCost = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> found;
    auto offer = [&](std::uint32_t a, std::uint32_t b, Wide cost) {
      if (cost < bestCost) bestCost = cost, found = std::pair{a, b};
    };
    if (!listedLevel_ || *listedLevel_ != d) ListLevel(d);
    if (listed_) {
      for (const auto& [a, b] : *listed_) offer(a, b, cA_[a] + cB_[b]);
      if (!found) return std::nullopt;
      return Members(found->first, found->second);
    }
    for (bool winning : {true, false}) {
      const Sum limit = Limit(winning, d);
      // A by weight in pieces on every core, each with its own tree filled from its start as
      // the one sweep fills it (so ties break alike); the pieces' least taken in order.
      RankByX();
      const std::size_t nA = aByWeight_.size();
      const int pieces = nA >= kParallelSweepFrom ? std::min(parallel::Team(), sweepPieces_) : 1;
      if (static_cast<int>(trees_.size()) < pieces) trees_.resize(static_cast<std::size_t>(pieces));
      struct Least {
        bool Found = false;
        Wide Cost = 0;
        std::uint32_t A = 0, B = 0;
      };
      std::vector<Least> least(static_cast<std::size_t>(pieces));
      parallel::Failure failure;
#pragma omp parallel for schedule(static, 1) num_threads(pieces) if (pieces > 1)
      for (int piece = 0; piece < pieces; ++piece)
        failure.Run([&] {
          MinTree& tree = trees_[static_cast<std::size_t>(piece)];
          Least& mine = least[static_cast<std::size_t>(piece)];
          const std::size_t first = nA * static_cast<std::size_t>(piece) / static_cast<std::size_t>(pieces);
          const std::size_t taken = SweepTaken(winning, first);
          const std::size_t nB = bByWeight_.size();
          tree.Fill(nB, taken, [&](std::size_t k) {
            const std::uint32_t b = bByWeight_[winning ? nB - 1 - k : k];
            return std::tuple<std::size_t, Wide, std::uint32_t>{rankB_[b], cB_[b], b};
          });
          Sweep(
              winning, [&](std::size_t b) { tree.Insert(rankB_[b], cB_[b], static_cast<std::uint32_t>(b)); },
              [&](std::uint32_t a) {
                const Sum most = limit - xA_[a];
                const std::size_t end = static_cast<std::size_t>(
                    std::upper_bound(xSorted_.begin(), xSorted_.end(), most,
                                     [](const Sum& t, const T& x) { return t < x; }) -
                    xSorted_.begin());
                const auto [cost, b] = tree.Least(end);
                if (cost == std::numeric_limits<Wide>::max()) return;
                const Wide total = cA_[a] + cost;
                if (!mine.Found || total < mine.Cost) mine = {true, total, a, b};
              },
              first, nA * static_cast<std::size_t>(piece + 1) / static_cast<std::size_t>(pieces), taken);
        });
      failure.Rethrow();
      for (const Least& l : least)
        if (l.Found) offer(l.A, l.B, l.Cost);
      for (std::uint32_t a : {std::uint32_t{0}, FullA()})
        ScanB(winning, a, [&](std::uint32_t b) {
          if (Sum(xA_[a]) + xB_[b] <= limit) offer(a, b, cA_[a] + cB_[b]);
        });
    }
    if (!found) return std::nullopt;
    return Members(found->first, found->second);
  }

  std::optional<std::vector<Coalition>> Largest(const std::vector<Wide>& c, T d, int count) override {
    Costs(c);
    if (!listedLevel_ || *listedLevel_ != d) ListLevel(d);
    if (!listed_) return std::nullopt;
    std::vector<std::pair<T, std::pair<std::uint32_t, std::uint32_t>>> found;  // (-E, (a, b))
    for (const auto& [a, b] : *listed_) {
      if (cA_[a] + cB_[b] == 0) continue;
      const T x = xA_[a] + xB_[b];
      const bool wins = Sum(wA_[a]) + wB_[b] >= quota_;
      found.push_back({wins ? T(x - D_) : x, {a, b}});
    }
    const std::size_t keep = std::min(found.size(), static_cast<std::size_t>(count));
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end());
    std::vector<Coalition> out;
    for (std::size_t k = 0; k < keep; ++k) out.push_back(Members(found[k].second.first, found[k].second.second));
    return out;
  }

 private:
  // B's ranks by X, for the sweeps; made at the first sweep (a listing needs none).
  void RankByX() {
    if (!xSorted_.empty()) return;
    const std::vector<std::uint32_t> byX = OrderBy(xB_);
    rankB_.resize(byX.size());
    xSorted_.resize(byX.size());
    for (std::size_t r = 0; r < byX.size(); ++r) rankB_[byX[r]] = static_cast<std::uint32_t>(r), xSorted_[r] = xB_[byX[r]];
  }

  // c's sums over each half's subsets; SearchGaveUp when a coalition's cost could pass
  // 126 bits.
  void Costs(const std::vector<Wide>& c) {
    Wide magnitude = 0;
    for (const Wide& ci : c) {
      magnitude += ci < 0 ? -ci : ci;
      if (magnitude >= (Wide(1) << 126)) throw SearchGaveUp{};
    }
    cA_ = SplitSums(c.data(), hA_);
    cB_ = SplitSums(c.data() + hA_, hB_);
  }

  // The proper coalitions of E(S) >= d, when few: for each a, the window of B by weight
  // from the side's boundary on, while some b beyond can still keep X(S) within the limit.
  void ListLevel(const T& d) {
    listedLevel_ = d;
    listed_.reset();
    if (listUpTo_ == 0) return;
    const std::size_t nA = aByWeight_.size(), nB = wByWeight_.size();
    const std::uint32_t full = FullA();
    // A by weight in chunks, each on a thread with its own list, joined in chunk order; in
    // a chunk the side's boundary in B moves one way only.
    const std::int64_t chunks = static_cast<std::int64_t>(std::min<std::size_t>(nA / 64 + 1, kListChunks));
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> parts(static_cast<std::size_t>(chunks));
    std::atomic<std::size_t> listed{0}, steps{0};
    std::atomic<bool> tooMany{false};
    parallel::Failure failure;
    for (bool winning : {true, false}) {
      const Sum limit = Limit(winning, d);
#pragma omp parallel for schedule(dynamic, 1) num_threads(parallel::Team()) if (nA >= (std::size_t{1} << 16))
      for (std::int64_t chunk = 0; chunk < chunks; ++chunk) {
        if (failure.Failed() || tooMany.load(std::memory_order_relaxed)) continue;
        failure.Run([&] {
          std::vector<std::pair<std::uint32_t, std::uint32_t>>& part = parts[static_cast<std::size_t>(chunk)];
          const std::size_t first = nA * static_cast<std::size_t>(chunk) / static_cast<std::size_t>(chunks);
          const std::size_t last = nA * static_cast<std::size_t>(chunk + 1) / static_cast<std::size_t>(chunks);
          std::size_t p = 0, counted = part.size(), stepped = 0;
          for (std::size_t k = first; k < last; ++k) {
            // Winning: A by increasing weight, the first b of w(b) >= room moving down;
            // losing: by decreasing weight, the first b of w(b) >= room (past w <= room - 1) up.
            const std::uint32_t a = aByWeight_[winning ? k : nA - 1 - k];
            const Sum most = limit - xA_[a], room = Sum(quota_) - wA_[a];
            if (k == first) {
              p = static_cast<std::size_t>(std::lower_bound(wByWeight_.begin(), wByWeight_.end(), room,
                                                            [](const T& w, const Sum& r) { return w < r; }) -
                                           wByWeight_.begin());
            } else if (winning) {
              while (p > 0 && wByWeight_[p - 1] >= room) --p;
            } else {
              while (p < nB && wByWeight_[p] < room) ++p;
            }
            const std::uint32_t skip = a == 0 ? 0 : a == full ? FullB() : ~std::uint32_t{0};
            auto take = [&](std::size_t at) {
              ++stepped;
              const std::uint32_t b = bByWeight_[at];
              if (xByWeight_[at] <= most && b != skip) part.emplace_back(a, b);
            };
            if (winning) {
              for (std::size_t at = p; at < nB && heavyMinX_[at] <= most; ++at) take(at);
            } else {
              for (std::size_t at = p; at-- > 0 && lightMinX_[at] <= most;) take(at);
            }
            if ((k & 1023) == 1023 || k + 1 == last) {
              PollCancelled();
              const std::size_t all = listed.fetch_add(part.size() - counted) + part.size() - counted;
              const std::size_t walked = steps.fetch_add(stepped) + stepped;
              counted = part.size(), stepped = 0;
              if (all > listUpTo_ || walked > kListSteps) {
                tooMany = true;
                return;
              }
            }
          }
        });
      }
      failure.Rethrow();
      if (tooMany) return;
    }
    listed_.emplace();
    listed_->reserve(listed.load());
    for (const auto& part : parts) listed_->insert(listed_->end(), part.begin(), part.end());
  }


  std::uint32_t FullA() const { return static_cast<std::uint32_t>((std::uint64_t{1} << hA_) - 1); }
  std::uint32_t FullB() const { return static_cast<std::uint32_t>((std::uint64_t{1} << hB_) - 1); }

  bool Side(bool winning, const Sum& w) const { return winning ? w >= quota_ : w <= Sum(quota_) - 1; }
  // The largest X(S) of E(S) >= d on the side.
  Sum Limit(bool winning, const T& d) const {
    if (winning) return Sum(D_) - d;
    return -Sum(d);
  }

  // Every a of A but the empty set and A itself, by the weight side: B's subsets that
  // complete a's weight go in first (insert(b)), then a is asked (ask(a)).
  // Only A's places [first, last) by the side's order, when given.
  // taken: B's subsets already inserted for that start (SweepTaken).
  template <class Insert, class Ask>
  void Sweep(bool winning, Insert&& insert, Ask&& ask, std::size_t first = 0,
             std::size_t last = std::numeric_limits<std::size_t>::max(), std::size_t taken = 0) {
    RankByX();
    const std::size_t nA = aByWeight_.size(), nB = bByWeight_.size();
    const std::uint32_t full = FullA();
    std::size_t next = taken;  // B's subsets taken, from the heavy end (winning) or the light one
    for (std::size_t k = first; k < std::min(nA, last); ++k) {
      if ((k & 65535) == 0) PollCancelled();
      // Winning: A by increasing weight, so Q - w(a) falls; losing: by decreasing weight.
      const std::uint32_t a = aByWeight_[winning ? k : nA - 1 - k];
      const Sum room = Sum(quota_) - wA_[a];
      while (next < nB) {
        const std::uint32_t b = bByWeight_[winning ? nB - 1 - next : next];
        if (winning ? wB_[b] < room : wB_[b] > room - 1) break;
        insert(b);
        ++next;
      }
      if (a != 0 && a != full) ask(a);
    }
  }

  // The B subsets a sweep has inserted when it asks A's place k: those that complete its
  // weight side.
  std::size_t SweepTaken(bool winning, std::size_t k) const {
    const std::size_t nA = aByWeight_.size(), nB = bByWeight_.size();
    if (k >= nA) return 0;
    const Sum room = Sum(quota_) - wA_[aByWeight_[winning ? k : nA - 1 - k]];
    // B by weight: the heavy end from the first of w >= room, the light end up to it.
    const std::size_t p = static_cast<std::size_t>(
        std::lower_bound(wByWeight_.begin(), wByWeight_.end(), room, [](const T& w, const Sum& r) { return w < r; }) -
        wByWeight_.begin());
    return winning ? nB - p : p;
  }

  // Every b that completes a (the empty set or A) on the weight side, leaving out the
  // empty set and N.
  template <class Take>
  void ScanB(bool winning, std::uint32_t a, Take&& take) const {
    const std::uint32_t skip = a == 0 ? 0 : FullB();
    for (std::uint32_t b = 0; b < wB_.size(); ++b)
      if (b != skip && Side(winning, Sum(wA_[a]) + wB_[b])) take(b);
  }

  Coalition Members(std::uint32_t a, std::uint32_t b) const {
    Coalition s(n_);
    for (int i = 0; i < hA_; ++i)
      if (a >> i & 1) s.Add(i);
    for (int i = 0; i < hB_; ++i)
      if (b >> i & 1) s.Add(hA_ + i);
    return s;
  }

  std::size_t listUpTo_;
  int sweepPieces_;  // Cheapest's sweep in at most this many pieces, each with a tree
  int n_, hA_, hB_;
  T quota_, D_;
  std::vector<T> weight_;          // by player
  std::vector<T> wA_, xA_, wB_, xB_;  // by a half's mask
  std::vector<std::uint32_t> aByWeight_, bByWeight_;  // masks by increasing weight
  std::vector<std::uint32_t> rankB_;  // by B mask: its place by increasing X
  std::vector<T> xSorted_;  // B's X, increasing
  SplitSums cA_, cB_;  // the cost of the current question, by a half's mask
  CountTree counts_;
  std::vector<MinTree> trees_;  // one a piece of Cheapest's sweep
  // B by increasing weight: its weights and X, and the least X up to and from each place.
  std::vector<T> wByWeight_, xByWeight_, lightMinX_, heavyMinX_;
  std::optional<T> listedLevel_;  // the level listed last
  std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> listed_;  // its (a, b); none: too many
};

}  // namespace

std::size_t MeetInMiddleBytes(int n, std::size_t valueBytes) {
  const int hA = n - n / 2, hB = n / 2;
  if (hA >= 32) return std::numeric_limits<std::size_t>::max();
  return (std::size_t{1} << hA) * BytesPerA(valueBytes) + (std::size_t{1} << hB) * BytesPerB(valueBytes);
}

template <class T>
std::unique_ptr<CoalitionSearchOf<T>> MakeMeetInMiddleSearchOf(const std::vector<T>& weight, const std::vector<T>& X,
                                                                const T& quota, const T& D, std::size_t valueBytes,
                                                                std::size_t listUpTo) {
  const int n = static_cast<int>(weight.size());
  const std::size_t bytes = MeetInMiddleBytes(n, valueBytes);
  if (n < 2 || bytes > kMeetInMiddleBytes) return nullptr;
  const std::size_t treeBytes = (std::size_t{1} << (n / 2)) * kTreeBytesPerB;
  const int pieces = static_cast<int>(std::min<std::size_t>(kSweepPieces, 1 + (kMeetInMiddleBytes - bytes) / treeBytes));
  return std::make_unique<MeetInMiddleSearch<T>>(weight, X, quota, D, listUpTo, pieces);
}

template std::unique_ptr<CoalitionSearchOf<std::int64_t>> MakeMeetInMiddleSearchOf(
    const std::vector<std::int64_t>&, const std::vector<std::int64_t>&, const std::int64_t&, const std::int64_t&,
    std::size_t, std::size_t);
template std::unique_ptr<CoalitionSearchOf<__int128>> MakeMeetInMiddleSearchOf(const std::vector<__int128>&,
                                                                                const std::vector<__int128>&,
                                                                                const __int128&, const __int128&,
                                                                                std::size_t, std::size_t);
template std::unique_ptr<CoalitionSearchOf<mpz_class>> MakeMeetInMiddleSearchOf(const std::vector<mpz_class>&,
                                                                                 const std::vector<mpz_class>&,
                                                                                 const mpz_class&, const mpz_class&,
                                                                                 std::size_t, std::size_t);

std::unique_ptr<CoalitionSearch> MakeMeetInMiddleSearch(const std::vector<std::int64_t>& weight,
                                                        const std::vector<std::int64_t>& X, std::int64_t quota,
                                                        std::int64_t D, std::size_t listUpTo) {
  return MakeMeetInMiddleSearchOf(weight, X, quota, D, sizeof(std::int64_t), listUpTo);
}

}  // namespace nucleolus
