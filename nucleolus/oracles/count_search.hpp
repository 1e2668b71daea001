// The listing of count vectors by decreasing excess over player types, in doubles for the
// oracle and in exact integers (payoffs times their common denominator) for the check.
//
// Two tables over the types in order of decreasing weight:
//   Win[g][r]  = least cost of counts for types g.. whose weight is >= r  (0 <= r <= Q),
//   Lose[g][R] = least cost of counts for types g.. whose weight is <= R  (0 <= R < Q).
// Row g from row g + 1 is a minimum over k = 0..m_g of k y_g + row(g + 1)[r - k w_g]:
// along one residue of r modulo w_g that is a window of m_g + 1 consecutive entries less a
// linear term, a sliding-window minimum. A node of the search keeps the counts before g
// of an earlier solution and one other count at g; its key (value - prefix cost - table
// entry) is the best excess below it. Popping one descends to a solution and pushes the
// other counts on the way, so each solution costs one descent and none comes twice.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <omp.h>
#include <vector>

#include "oracles/voting_types.hpp"
#include "parallel/team.hpp"

namespace nucleolus {

template <class Num>
struct CountNum {
  static Num Infinity() { return std::numeric_limits<Num>::infinity(); }
  static bool Finite(Num v) { return v < Infinity(); }
};
template <>
struct CountNum<__int128> {
  static __int128 Infinity() { return static_cast<__int128>(1) << 120; }
  static bool Finite(__int128 v) { return v < (static_cast<__int128>(1) << 119); }
};

template <class Num>
class CountSearch {
 public:
  using N = CountNum<Num>;

  explicit CountSearch(const PlayerTypes& types) : types_(types) {}

  // Fills both tables for the cost y_t of one member of type t; a winning coalition is
  // worth winValue, a losing one 0. Only nodes whose key exceeds cut are kept.
  void Start(const std::vector<Num>& cost, Num winValue, Num cut) {
    cost_ = cost;
    winValue_ = winValue;
    cut_ = cut;
    const int G = types_.Count();
    const std::int64_t Q = types_.Quota;
    win_.assign(static_cast<std::size_t>(G + 1) * (Q + 1), N::Infinity());
    lose_.assign(static_cast<std::size_t>(G + 1) * Q, Num(0));
    WinRow(G)[0] = Num(0);
    for (int g = G - 1; g >= 0; --g) {
      FillRow(WinRow(g + 1), WinRow(g), Q + 1, g, true);
      FillRow(LoseRow(g + 1), LoseRow(g), Q, g, false);
    }
    heap_.clear();
    solutions_.clear();
    solutionCount_ = 0;
    for (bool wins : {true, false}) {
      const Num best = wins ? WinRow(0)[Q] : LoseRow(0)[Q - 1];
      if (!N::Finite(best)) continue;
      const Num key = (wins ? winValue_ : Num(0)) - best;
      if (key > cut_) Push({key, -1, 0, 0, wins});
    }
  }

  bool Empty() const { return heap_.empty(); }
  Num TopKey() const { return heap_.front().Key; }
  std::size_t Pending() const { return heap_.size(); }
  std::int64_t Solutions() const { return solutionCount_; }

  // The next solution by nonincreasing key: its counts, value - cost (exact for integers)
  // and whether it wins. False when no node is left above the cut.
  bool Next(Counts& counts, Num& excess, bool& wins) {
    const int G = types_.Count();
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), KeyLess);
    const Node node = heap_.back();
    heap_.pop_back();
    wins = node.Wins;
    const int s = static_cast<int>(solutionCount_++);
    solutions_.resize(solutions_.size() + G);
    std::int32_t* out = solutions_.data() + static_cast<std::size_t>(s) * G;
    Num cost = 0;
    std::int64_t state = wins ? types_.Quota : types_.Quota - 1;
    int g = 0;
    if (node.Solution >= 0) {
      const std::int32_t* parent = solutions_.data() + static_cast<std::size_t>(node.Solution) * G;
      for (; g < node.Level; ++g) {
        out[g] = parent[g];
        cost += static_cast<Num>(out[g]) * cost_[g];
        state = After(g, state, out[g], wins);
      }
      out[g] = node.Count;
      cost += static_cast<Num>(node.Count) * cost_[g];
      state = After(g, state, node.Count, wins);
      ++g;
    }
    const Num value = wins ? winValue_ : Num(0);
    for (; g < G; ++g) {
      const int m = types_.Size[g];
      values_.assign(m + 1, N::Infinity());
      int best = -1;
      for (int k = 0; k <= m; ++k) {
        const std::int64_t after = After(g, state, k, wins);
        if (after < 0) break;
        const Num rest = At(g + 1, after, wins);
        if (!N::Finite(rest)) continue;
        values_[k] = static_cast<Num>(k) * cost_[g] + rest;
        if (best < 0 || values_[k] < values_[best]) best = k;
      }
      assert(best >= 0);
      for (int k = 0; k <= m; ++k) {
        if (k == best || !N::Finite(values_[k])) continue;
        const Num key = value - (cost + values_[k]);
        if (key > cut_) Push({key, s, g, k, wins});
      }
      out[g] = best;
      cost += static_cast<Num>(best) * cost_[g];
      state = After(g, state, best, wins);
    }
    counts.assign(out, out + G);
    excess = value - cost;
    return true;
  }

  // At most `budget` more nodes will be popped: the rest can go.
  void Prune(std::int64_t budget) {
    budget = std::max<std::int64_t>(budget, 1);
    if (static_cast<std::int64_t>(heap_.size()) <= 2 * budget + 1024) return;
    std::nth_element(heap_.begin(), heap_.begin() + budget, heap_.end(),
                     [](const Node& a, const Node& b) { return a.Key > b.Key; });
    heap_.resize(budget);
    std::make_heap(heap_.begin(), heap_.end(), KeyLess);
  }

 private:
  struct Node {
    Num Key;
    int Solution;  // whose counts before Level it keeps; -1: the root
    int Level;
    int Count;
    bool Wins;
  };
  static bool KeyLess(const Node& a, const Node& b) { return a.Key < b.Key; }
  void Push(const Node& node) {
    heap_.push_back(node);
    std::push_heap(heap_.begin(), heap_.end(), KeyLess);
  }

  Num* WinRow(int g) { return win_.data() + static_cast<std::size_t>(g) * (types_.Quota + 1); }
  Num* LoseRow(int g) { return lose_.data() + static_cast<std::size_t>(g) * types_.Quota; }
  Num At(int g, std::int64_t state, bool wins) const {
    return wins ? win_[static_cast<std::size_t>(g) * (types_.Quota + 1) + state]
                : lose_[static_cast<std::size_t>(g) * types_.Quota + state];
  }
  std::int64_t After(int g, std::int64_t state, int k, bool wins) const {
    const std::int64_t after = state - types_.Weight[g] * k;
    return wins ? std::max<std::int64_t>(after, 0) : after;
  }

  // out[r] = min over k in [0, m] of k y + in[r - k w], r in [0, len); for the winning
  // table an index at or below 0 reads in[0] (the quota is reached), for the losing one a
  // negative index is not allowed. Seen as a matrix of rows j and columns rho (r = rho +
  // j w), each column needs the least h(j') = in[rho + j' w] - j' y over its window j - m
  // <= j' <= j. Cut into blocks of m + 1 rows, a window is a suffix of one block and a
  // prefix of the next: one pass stores the suffix minima (backwards), one keeps the
  // prefix minima (forwards), each over whole rows in the order of memory. Tiles of
  // blocks and columns are shared out over the team: at 10,000 players the tables are
  // 100 million cells, refilled every round.
  void FillRow(const Num* in, Num* out, std::int64_t len, int g, bool clamp) {
    const std::int64_t w = types_.Weight[g];
    const int m = types_.Size[g];
    const Num y = cost_[g];
    if (w == 0) {
      const Num extra = y < Num(0) ? static_cast<Num>(m) * y : Num(0);
      for (std::int64_t r = 0; r < len; ++r) out[r] = N::Finite(in[r]) ? in[r] + extra : N::Infinity();
      return;
    }
    const std::int64_t columns = std::min(w, len);
    const std::int64_t rows = (len + w - 1) / w;
    const std::int64_t block = static_cast<std::int64_t>(m) + 1;
    const std::int64_t blocks = (rows + block - 1) / block;
    const std::int64_t columnTiles = (columns + kTileColumns - 1) / kTileColumns;
    const std::int64_t tiles = blocks * columnTiles;
    if (static_cast<std::int64_t>(suffix_.size()) < len) suffix_.resize(len);
    Num* suffix = suffix_.data();
    // h at row j, column rho; the first entry of the winning table's residue 0 is read by
    // the clamp instead.
    auto h = [&](std::int64_t j, std::int64_t rho) {
      if (clamp && j == 0 && rho == 0) return N::Infinity();
      const Num v = in[rho + j * w];
      return N::Finite(v) ? v - static_cast<Num>(j) * y : N::Infinity();
    };
    auto tile = [&](std::int64_t task, std::int64_t& j0, std::int64_t& j1, std::int64_t& c0, std::int64_t& c1) {
      j0 = (task / columnTiles) * block;
      j1 = std::min(rows, j0 + block);
      c0 = (task % columnTiles) * kTileColumns;
      c1 = std::min(columns, c0 + kTileColumns);
    };
    const int team = tiles > 1 ? parallel::TeamFor(static_cast<std::uint64_t>(len), kTileCells) : 1;
    // Each thread's prefix minima, allocated here: a thread that failed inside the region
    // would leave the others at its barrier.
    const std::int64_t width = std::min(columns, kTileColumns);
    prefix_.resize(static_cast<std::size_t>(width * team));
    parallel::Failure failure;
#pragma omp parallel num_threads(team) if (team > 1)
    failure.Run([&] {
      Num* prefix = prefix_.data() + width * omp_get_thread_num();
#pragma omp for schedule(static)
      for (std::int64_t task = 0; task < tiles; ++task) {
        std::int64_t j0, j1, c0, c1;
        tile(task, j0, j1, c0, c1);
        for (std::int64_t j = j1 - 1; j >= j0; --j) {
          const std::int64_t end = std::min(c1, len - j * w);
          const bool last = j == j1 - 1;
          for (std::int64_t rho = c0; rho < end; ++rho) {
            const Num v = h(j, rho);
            const std::int64_t r = rho + j * w;
            suffix[r] = last || r + w >= len || !(suffix[r + w] < v) ? v : suffix[r + w];
          }
        }
      }
#pragma omp for schedule(static)
      for (std::int64_t task = 0; task < tiles; ++task) {
        std::int64_t j0, j1, c0, c1;
        tile(task, j0, j1, c0, c1);
        for (std::int64_t j = j0; j < j1; ++j) {
          const std::int64_t end = std::min(c1, len - j * w);
          for (std::int64_t rho = c0; rho < end; ++rho) {
            Num& low = prefix[rho - c0];
            const Num v = h(j, rho);
            low = j == j0 || v < low ? v : low;
            Num least = low;
            if (j >= m && suffix[rho + (j - m) * w] < least) least = suffix[rho + (j - m) * w];
            Num best = N::Finite(least) ? least + static_cast<Num>(j) * y : N::Infinity();
            if (clamp) {
              const std::int64_t kMin = rho > 0 ? j + 1 : j;
              if (kMin <= m && N::Finite(in[0])) {
                const Num c = in[0] + static_cast<Num>(y < Num(0) ? m : kMin) * y;
                if (c < best) best = c;
              }
            }
            out[rho + j * w] = best;
          }
        }
      }
    });
    failure.Rethrow();
  }

  // A tile of FillRow: at most this many columns, and cells a thread takes at least.
  static constexpr std::int64_t kTileColumns = 4096;
  static constexpr std::uint64_t kTileCells = std::uint64_t{1} << 16;

  const PlayerTypes& types_;
  std::vector<Num> cost_;
  Num winValue_ = 0, cut_ = 0;
  std::vector<Num> win_, lose_;
  std::vector<Node> heap_;
  std::vector<std::int32_t> solutions_;
  std::int64_t solutionCount_ = 0;
  std::vector<Num> values_;
  std::vector<Num> suffix_;  // FillRow's suffix minima, one row
  std::vector<Num> prefix_;  // FillRow's prefix minima, a tile's columns per thread
};

}  // namespace nucleolus
