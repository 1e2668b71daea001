// Players become knapsack items: item k is chosen when its player is in S, or, for a
// player of negative weight, when the player is not in S, so that every item weight is
// >= 0 and "S wins" reads "the chosen items weigh at least Q". The weights are divided
// by their greatest common divisor. Per query, players that agree in weight, payoff (to
// kVotingPayoffClassTolerance) and settled directions form a class; a coalition is then
// described, up to the choice of members inside each class, by a count per class.
//
// Two tables over the classes in order of decreasing weight, for the two kinds of
// coalition:
//   Win[g][r]  = least cost of counts for classes g.. whose weight is >= r  (r <= Q),
//   Lose[g][R] = least cost of counts for classes g.. whose weight is <= R  (R <= Q - 1),
// each row holding only the states reachable from the root (r = Q, R = Q - 1). The cost
// is a sum of payoffs, negative ones included, so both are plain minimisations.
// The search lists count vectors by decreasing excess: a node fixes the counts of
// classes before g from an earlier solution and one other count at g, and its key
// (value - prefix cost - table entry) is the best excess below it (exactly, but for
// round-off and the class tolerance, by which it can only be too high). Popping a node
// follows the table down to one solution and pushes each other count on the way as a
// node, so every solution costs one descent and no solution is listed twice; settled
// ones are passed over up to kVotingMaxPassedOver per query.
#include "oracles/voting_weight_dp.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "oracles/mod_prime.hpp"

namespace nucleolus {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kP = SettledSpace::kPrime;
// Sums of the weights stay below this, so no state or prefix sum can overflow.
constexpr std::int64_t kWeightSumLimit = std::int64_t{1} << 60;

std::uint64_t NegMod(std::uint64_t a) { return a == 0 ? 0 : kP - a; }
// A count times a direction entry; the count need not be below p.
std::uint64_t CountTimes(std::uint64_t count, std::uint64_t entry) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(count) * entry % kP);
}

// The game as items, fixed for the oracle's life.
struct ItemGame {
  int Players = 0;                   // n
  std::vector<int> Player;           // [0..n-1]: item k is this player; weights decreasing
  std::vector<std::int64_t> Weight;  // [0..n-1]: |w| / gcd of item k
  std::vector<char> Flipped;         // [0..n-1]: item k chosen means its player is not in S
  std::int64_t Quota = 0;            // Q: S wins iff the chosen weight is >= Q (may be <= 0)
  std::int64_t Total = 0;            // sum of Weight
  bool Usable = false;               // false: weights too large for the tables
};

ItemGame MakeItems(const Game& game) {
  ItemGame items;
  const int n = game.Players;
  items.Players = n;
  if (!game.IntegerWeights || static_cast<int>(game.IntegerWeightValues.size()) != n) return items;
  __int128 negative = 0, total = 0;
  std::int64_t divisor = 0;
  for (std::int64_t w : game.IntegerWeightValues) {
    const __int128 a = w < 0 ? -static_cast<__int128>(w) : w;
    if (a >= kWeightSumLimit) return items;
    if (w < 0) negative += w;
    total += a;
    divisor = std::gcd(divisor, static_cast<std::int64_t>(a));
  }
  // Choosing a negative-weight item drops its player: w(S) = chosen weight + negative.
  const __int128 quota = static_cast<__int128>(game.IntegerQuota) - negative;
  if (total >= kWeightSumLimit || quota >= kWeightSumLimit || quota <= -kWeightSumLimit) return items;
  if (divisor == 0) divisor = 1;
  std::int64_t q = static_cast<std::int64_t>(quota);
  items.Quota = q > 0 ? (q + divisor - 1) / divisor : q / divisor;  // ceil(q / divisor)
  items.Player.resize(n);
  std::iota(items.Player.begin(), items.Player.end(), 0);
  std::vector<std::int64_t> weight(n);
  for (int i = 0; i < n; ++i) {
    const std::int64_t w = game.IntegerWeightValues[i];
    weight[i] = (w < 0 ? -w : w) / divisor;
  }
  std::stable_sort(items.Player.begin(), items.Player.end(),
                   [&](int a, int b) { return weight[a] > weight[b]; });
  for (int k = 0; k < n; ++k) {
    const int i = items.Player[k];
    items.Weight.push_back(weight[i]);
    items.Flipped.push_back(game.IntegerWeightValues[i] < 0);
    items.Total += weight[i];
  }
  items.Usable = true;
  return items;
}

// The reachable states of row g (weight wPre before it, wSuf from it on), as [lo, hi].
struct Span {
  std::int64_t Lo = 0, Hi = -1;
  std::int64_t Width() const { return Hi >= Lo ? Hi - Lo + 1 : 0; }
};
Span WinSpan(std::int64_t quota, std::int64_t wPre, std::int64_t wSuf) {
  const std::int64_t q = std::max<std::int64_t>(quota, 0);
  return {std::max<std::int64_t>(0, q - wPre), std::min(q, wSuf)};
}
Span LoseSpan(std::int64_t quota, std::int64_t wPre, std::int64_t wSuf) {
  if (quota - 1 < 0) return {};
  return {std::max<std::int64_t>(0, quota - 1 - wPre), std::min(quota - 1, wSuf - 1)};
}

// Cells of each table when every item is its own class: the most any query needs,
// since the rows of a class layout are a subset of these rows.
std::pair<std::int64_t, std::int64_t> ItemCells(const ItemGame& items) {
  std::int64_t win = 1, lose = 0, wPre = 0;  // win: the terminal row's one cell
  for (int k = 0; k < items.Players; ++k) {
    const std::int64_t wSuf = items.Total - wPre;
    win += WinSpan(items.Quota, wPre, wSuf).Width();
    lose += LoseSpan(items.Quota, wPre, wSuf).Width();
    wPre += items.Weight[k];
  }
  return {win, lose};
}

// The classes of one query, in item order.
struct Classes {
  int Count = 0;                        // G
  int DirectionCount = 0;               // directions of the settled space
  std::vector<std::int64_t> Weight;     // [0..G-1] weight of one member
  std::vector<int> Size;                // [0..G-1] m_g
  std::vector<char> Flipped;            // [0..G-1]
  std::vector<int> MemberStart;         // [0..G] into Members
  std::vector<int> Members;             // players, class by class
  std::vector<int> CostStart;           // [0..G] into CountCost
  std::vector<double> CountCost;        // class g: k * (least member cost), k = 0..m_g
  std::vector<std::uint64_t> Direction; // [g * DirectionCount + d]: one chosen member's sum
  std::vector<std::int64_t> WeightBefore;  // [0..G] weight of the classes before g
  double CountCostOf(int g, int k) const { return CountCost[CostStart[g] + k]; }
};

// One table and the search constants of one kind of coalition.
struct Table {
  bool Losing = false;
  bool Present = false;            // some coalition of this kind exists
  double Value = 0;                // v(S) minus the payoffs of the flipped players
  std::int64_t Root = 0;           // state at class 0
  std::vector<Span> Rows;          // [0..G]
  std::vector<std::int64_t> Offset;  // [0..G] into Cells
  std::vector<double> Free;        // [0..G] losing: the entry of any state above Rows[g].Hi
  std::int64_t CellCount = 0;      // cells of the largest layout
  std::vector<double> Cells;       // CellCount, allocated once when first needed

  double At(int g, std::int64_t state) const {
    const Span& row = Rows[g];
    if (state > row.Hi) return Losing ? Free[g] : kInfinity;
    assert(state >= row.Lo);
    return Cells[Offset[g] + (state - row.Lo)];
  }
  // The state after choosing k members of class g; negative when that is not allowed.
  std::int64_t Next(const Classes& c, int g, std::int64_t state, int k) const {
    const std::int64_t after = state - c.Weight[g] * k;
    if (Losing) return after;
    return std::max<std::int64_t>(after, 0);
  }
};

struct Node {
  double Key;        // the best excess of any solution below this node
  int Solution;      // the solution whose counts before Level it keeps; -1: the root
  int Level;         // class whose count it sets
  int Count;         // that count
  bool Losing;
};
bool KeyLess(const Node& a, const Node& b) { return a.Key < b.Key; }

class WeightDpOracle : public Oracle {
 public:
  explicit WeightDpOracle(const Game& game) : game_(game), items_(MakeItems(game)) {
    if (!items_.Usable) throw std::invalid_argument("voting weights do not suit the weight tables");
    if (game.Players > 65535) throw std::invalid_argument("too many players for the weight tables");
    const auto [win, lose] = ItemCells(items_);
    if (win + lose > kVotingMaxTableCells) throw std::length_error("weight tables too large");
    win_.CellCount = win;
    lose_.CellCount = lose;
    lose_.Losing = true;
  }

  std::vector<Violation> MostViolated(const OracleQuery& query) override {
    std::vector<Violation> found;
    const int n = game_.Players;
    if (query.MaxCount <= 0 || n < 2) return found;
    if (query.Settled != nullptr && query.Settled->Directions.empty()) return found;
    MakeItemCosts(query);
    SortItemsByKind();
    GroupClasses();
    const double cut = Cut(query);
    Prepare(win_, cut);
    Prepare(lose_, cut);
    Search(query, cut, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const Violation& a, const Violation& b) { return a.Excess > b.Excess; });
    return found;
  }

  OracleCounters Counters() const override { return counters_; }

 private:
  // Step 1: per item, its cost and its direction entries when chosen.
  void MakeItemCosts(const OracleQuery& query) {
    const int n = game_.Players;
    const int dirs = query.Settled != nullptr ? static_cast<int>(query.Settled->Directions.size()) : 0;
    directionCount_ = dirs;
    itemCost_.resize(n);
    itemDirection_.assign(static_cast<std::size_t>(n) * dirs, 0);
    flippedDirection_.assign(dirs, 0);
    flippedPayoff_ = 0;
    for (int k = 0; k < n; ++k) {
      const int i = items_.Player[k];
      const bool flipped = items_.Flipped[k];
      itemCost_[k] = flipped ? -query.Payoffs[i] : query.Payoffs[i];
      if (flipped) flippedPayoff_ += query.Payoffs[i];
      for (int d = 0; d < dirs; ++d) {
        const std::uint64_t e = query.Settled->Directions[d][i];
        itemDirection_[static_cast<std::size_t>(k) * dirs + d] = flipped ? NegMod(e) : e;
        if (flipped) flippedDirection_[d] = AddMod(flippedDirection_[d], e);
      }
    }
  }

  // Items of one kind agree in weight, side and settled directions.
  bool SameKind(int a, int b) const {
    const int dirs = directionCount_;
    if (items_.Weight[a] != items_.Weight[b] || items_.Flipped[a] != items_.Flipped[b]) return false;
    for (int d = 0; d < dirs; ++d)
      if (itemDirection_[static_cast<std::size_t>(a) * dirs + d] !=
          itemDirection_[static_cast<std::size_t>(b) * dirs + d])
        return false;
    return true;
  }

  // Step 2: the items by decreasing weight, then by kind, then by increasing cost.
  void SortItemsByKind() {
    const int n = game_.Players;
    const int dirs = directionCount_;
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0);
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
      if (items_.Weight[a] != items_.Weight[b]) return items_.Weight[a] > items_.Weight[b];
      if (items_.Flipped[a] != items_.Flipped[b]) return items_.Flipped[a] < items_.Flipped[b];
      for (int d = 0; d < dirs; ++d) {
        const std::uint64_t ea = itemDirection_[static_cast<std::size_t>(a) * dirs + d];
        const std::uint64_t eb = itemDirection_[static_cast<std::size_t>(b) * dirs + d];
        if (ea != eb) return ea < eb;
      }
      if (itemCost_[a] != itemCost_[b]) return itemCost_[a] < itemCost_[b];
      return a < b;
    });
  }

  // Step 3: runs of one kind within the class tolerance of their first member's cost.
  void GroupClasses() {
    const int n = game_.Players;
    const int dirs = directionCount_;
    Classes& c = classes_;
    c.DirectionCount = dirs;
    c.Weight.clear(), c.Size.clear(), c.Flipped.clear(), c.Members.clear();
    c.MemberStart.clear(), c.CostStart.clear(), c.CountCost.clear(), c.Direction.clear();
    c.WeightBefore.clear();
    std::int64_t weightBefore = 0;
    for (int start = 0; start < n;) {
      const int first = order_[start];
      int end = start + 1;
      // Sorted by cost inside a kind, so the first member has the least cost: the class
      // cost never exceeds a member's, and a key never falls below a true excess.
      while (end < n && SameKind(first, order_[end]) &&
             itemCost_[order_[end]] - itemCost_[first] <= kVotingPayoffClassTolerance)
        ++end;
      const int m = end - start;
      c.Weight.push_back(items_.Weight[first]);
      c.Size.push_back(m);
      c.Flipped.push_back(items_.Flipped[first]);
      c.MemberStart.push_back(static_cast<int>(c.Members.size()));
      for (int j = start; j < end; ++j) c.Members.push_back(items_.Player[order_[j]]);
      std::sort(c.Members.end() - m, c.Members.end());
      c.CostStart.push_back(static_cast<int>(c.CountCost.size()));
      for (int k = 0; k <= m; ++k) c.CountCost.push_back(static_cast<double>(k) * itemCost_[first]);
      for (int d = 0; d < dirs; ++d)
        c.Direction.push_back(itemDirection_[static_cast<std::size_t>(first) * dirs + d]);
      c.WeightBefore.push_back(weightBefore);
      weightBefore += items_.Weight[first] * m;
      start = end;
    }
    c.Count = static_cast<int>(c.Size.size());
    c.MemberStart.push_back(static_cast<int>(c.Members.size()));
    c.CostStart.push_back(static_cast<int>(c.CountCost.size()));
    c.WeightBefore.push_back(weightBefore);
  }

  // Keys are compared with this rather than with the threshold: two evaluations of one
  // payoff sum differ by at most about 2 n u sum|x|.
  double Cut(const OracleQuery& query) const {
    const int n = game_.Players;
    double scale = 1;
    for (int i = 0; i < n; ++i) scale += std::abs(query.Payoffs[i]);
    return query.Threshold - 8.0 * (n + 2) * std::numeric_limits<double>::epsilon() * scale;
  }

  // Step 4: fills the table unless no coalition of its kind can pass the cut; the losing one is
  // often never needed (levels above 0 with payoffs >= 0), so its cells come on first use.
  void Prepare(Table& t, double cut) {
    LayOutRows(t);
    SetRoot(t);
    if (t.Present && !(t.Value - LeastCost() > cut)) t.Present = false;
    if (!t.Present) return;
    FillRows(t);
  }

  // Step 4a: the reachable states of each row and where its cells start.
  void LayOutRows(Table& t) const {
    const Classes& c = classes_;
    const int G = c.Count;
    const std::int64_t Q = items_.Quota, total = items_.Total;
    t.Rows.resize(G + 1);
    t.Offset.resize(G + 1);
    t.Free.assign(G + 1, 0.0);
    std::int64_t offset = 0;
    for (int g = 0; g <= G; ++g) {
      const std::int64_t wPre = c.WeightBefore[g];
      t.Rows[g] = t.Losing ? LoseSpan(Q, wPre, total - wPre) : WinSpan(Q, wPre, total - wPre);
      if (!t.Losing && g == G) t.Rows[g] = {0, 0};
      t.Offset[g] = offset;
      offset += t.Rows[g].Width();
    }
    assert(offset <= t.CellCount);
  }

  // Step 4b: the root state and the value of the table's kind, and whether the kind exists.
  void SetRoot(Table& t) const {
    const std::int64_t Q = items_.Quota, total = items_.Total;
    if (t.Losing) {
      t.Present = Q - 1 >= 0;
      t.Root = Q - 1;
      t.Value = 0.0 - flippedPayoff_;
    } else {
      t.Present = std::max<std::int64_t>(Q, 0) <= total;
      t.Root = std::max<std::int64_t>(Q, 0);
      t.Value = 1.0 - flippedPayoff_;
    }
  }

  // Step 4c: a lower bound on the cost of any coalition, whatever its weight.
  double LeastCost() const {
    const Classes& c = classes_;
    const int G = c.Count;
    double leastCost = 0;
    for (int g = 0; g < G; ++g) {
      double least = 0;
      for (int k = 0; k <= c.Size[g]; ++k) least = std::min(least, c.CountCostOf(g, k));
      leastCost += least;
    }
    // Without negative weights and payoffs the least is the empty set's 0, and a
    // nonempty coalition costs at least its cheapest member.
    bool nonnegative = true;
    double cheapest = kInfinity;
    for (int g = 0; g < G; ++g) {
      nonnegative = nonnegative && !c.Flipped[g] && c.CountCostOf(g, 1) >= 0;
      cheapest = std::min(cheapest, c.CountCostOf(g, 1));
    }
    if (nonnegative) leastCost = cheapest;
    return leastCost;
  }

  // Step 4d: the table's cells, row by row from the last class up.
  void FillRows(Table& t) {
    const Classes& c = classes_;
    const int G = c.Count;
    if (static_cast<std::int64_t>(t.Cells.size()) < t.CellCount) t.Cells.resize(t.CellCount);
    if (!t.Losing) t.Cells[t.Offset[G]] = 0.0;
    for (int g = G - 1; g >= 0; --g) {
      if (t.Losing) {
        double least = 0;
        for (int k = 0; k <= c.Size[g]; ++k) least = std::min(least, c.CountCostOf(g, k));
        t.Free[g] = t.Free[g + 1] + least;
        FillLoseRow(t, g);
      } else {
        FillWinRow(t, g);
      }
    }
  }

  void FillWinRow(Table& t, int g) const {
    const Classes& c = classes_;
    const Span row = t.Rows[g], next = t.Rows[g + 1];
    if (row.Width() == 0) return;
    double* out = t.Cells.data() + t.Offset[g] - row.Lo;  // out[r], r in [Lo, Hi]
    const double* in = t.Cells.data() + t.Offset[g + 1] - next.Lo;
    // Count 0 writes the row, the others lower it.
    const double none = c.CountCostOf(g, 0);
    const std::int64_t split = std::min(row.Hi, next.Hi);
    for (std::int64_t r = row.Lo; r <= split; ++r) out[r] = none + in[r];
    for (std::int64_t r = std::max(row.Lo, split + 1); r <= row.Hi; ++r) out[r] = kInfinity;
    for (int k = 1; k <= c.Size[g]; ++k) {
      const std::int64_t shift = c.Weight[g] * k;
      const double cost = c.CountCostOf(g, k);
      // r - shift <= 0: the weight is reached, the rest is Win[g + 1][0].
      const std::int64_t reachedEnd = std::min(row.Hi, shift);
      if (row.Lo <= reachedEnd) {
        assert(next.Lo == 0);
        const double v = cost + in[0];
        for (std::int64_t r = row.Lo; r <= reachedEnd; ++r) out[r] = std::min(out[r], v);
      }
      const std::int64_t lo = std::max(row.Lo, shift + 1), hi = std::min(row.Hi, shift + next.Hi);
      const double* from = in - shift;
      for (std::int64_t r = lo; r <= hi; ++r) out[r] = std::min(out[r], cost + from[r]);
    }
  }

  void FillLoseRow(Table& t, int g) const {
    const Classes& c = classes_;
    const Span row = t.Rows[g], next = t.Rows[g + 1];
    if (row.Width() == 0) return;
    double* out = t.Cells.data() + t.Offset[g] - row.Lo;
    const double* in = t.Cells.data() + t.Offset[g + 1] - next.Lo;
    const double none = c.CountCostOf(g, 0);
    const std::int64_t split = std::min(row.Hi, next.Hi);
    for (std::int64_t r = row.Lo; r <= split; ++r) out[r] = none + in[r];
    for (std::int64_t r = std::max(row.Lo, split + 1); r <= row.Hi; ++r) out[r] = none + t.Free[g + 1];
    for (int k = 1; k <= c.Size[g]; ++k) {
      const std::int64_t shift = c.Weight[g] * k;
      if (shift > row.Hi) break;
      const double cost = c.CountCostOf(g, k);
      const std::int64_t lo = std::max(row.Lo, shift + next.Lo), hi = std::min(row.Hi, shift + next.Hi);
      assert(std::max(row.Lo, shift) >= shift + next.Lo || next.Width() == 0);
      const double* from = in - shift;
      for (std::int64_t r = lo; r <= hi; ++r) out[r] = std::min(out[r], cost + from[r]);
      // Above the next row's reach every class after g is free.
      const double v = cost + t.Free[g + 1];
      for (std::int64_t r = std::max(row.Lo, shift + next.Hi + 1); r <= row.Hi; ++r)
        out[r] = std::min(out[r], v);
    }
  }

  bool SettledCounts(const OracleQuery& query, const std::uint16_t* counts) const {
    if (query.Settled == nullptr) return false;
    const Classes& c = classes_;
    for (int d = 0; d < c.DirectionCount; ++d) {
      std::uint64_t sum = flippedDirection_[d];
      for (int g = 0; g < c.Count; ++g)
        if (counts[g] != 0) sum = AddMod(sum, CountTimes(counts[g], c.Direction[static_cast<std::size_t>(g) * c.DirectionCount + d]));
      if (sum != 0) return false;
    }
    return true;
  }

  // The empty set or N (each one coalition of its count vector).
  bool Improper(const std::uint16_t* counts) const {
    const Classes& c = classes_;
    bool empty = true, grand = true;
    for (int g = 0; g < c.Count; ++g) {
      const int in = c.Flipped[g] ? c.Size[g] - counts[g] : counts[g];
      if (in != 0) empty = false;
      if (in != c.Size[g]) grand = false;
    }
    return empty || grand;
  }

  // Appends the coalitions of a count vector with excess above the threshold, at most
  // `room` of them; returns how many.
  int Emit(const OracleQuery& query, const std::uint16_t* counts, double value, int room,
           std::vector<Violation>& found) {
    const Classes& c = classes_;
    const int n = game_.Players;
    // Classes with a choice of members; the others are all in or all out.
    std::vector<int> varying;
    std::vector<std::vector<int>> chosen(c.Count);
    for (int g = 0; g < c.Count; ++g) {
      if (counts[g] != 0 && counts[g] != c.Size[g]) varying.push_back(g);
      chosen[g].resize(counts[g]);
      std::iota(chosen[g].begin(), chosen[g].end(), 0);
    }
    int emitted = 0;
    while (emitted < room) {
      Coalition s(n);
      for (int g = 0; g < c.Count; ++g) {
        const int* members = c.Members.data() + c.MemberStart[g];
        if (c.Flipped[g]) {
          for (int j = 0; j < c.Size[g]; ++j) s.Add(members[j]);
          for (int p : chosen[g]) s.Remove(members[p]);
        } else {
          for (int p : chosen[g]) s.Add(members[p]);
        }
      }
      double sum = 0;
      for (int i = 0; i < n; ++i)
        if (s.Has(i)) sum += query.Payoffs[i];
      const double excess = value - sum;
      if (excess > query.Threshold) {
        found.push_back({std::move(s), excess});
        ++emitted;
      }
      // The next choice of members, as an odometer over the varying classes.
      std::size_t v = varying.size();
      while (v > 0) {
        const int g = varying[v - 1];
        if (NextChoice(chosen[g], c.Size[g])) break;
        std::iota(chosen[g].begin(), chosen[g].end(), 0);
        --v;
      }
      if (v == 0) break;
    }
    return emitted;
  }

  static bool NextChoice(std::vector<int>& chosen, int m) {
    const int k = static_cast<int>(chosen.size());
    for (int i = k - 1; i >= 0; --i) {
      if (chosen[i] < m - k + i) {
        ++chosen[i];
        for (int j = i + 1; j < k; ++j) chosen[j] = chosen[j - 1] + 1;
        return true;
      }
    }
    return false;
  }

  // Step 5: nodes by decreasing key, each followed down to one solution that is reported.
  void Search(const OracleQuery& query, double cut, std::vector<Violation>& found) {
    SeedHeap(cut);
    const std::int64_t maxCount = query.MaxCount;
    std::int64_t passedOver = 0;
    while (!heap_.empty() && static_cast<std::int64_t>(found.size()) < maxCount) {
      if (!(heap_.front().Key > cut)) break;
      if (passedOver >= kVotingMaxPassedOver) {
        ++counters_.CutShort;
        break;
      }
      std::pop_heap(heap_.begin(), heap_.end(), KeyLess);
      const Node node = heap_.back();
      heap_.pop_back();
      const Table& t = node.Losing ? lose_ : win_;
      const int s = Descend(t, node, cut);
      const std::uint16_t* counts = solutions_.data() + static_cast<std::size_t>(s) * classes_.Count;
      const bool reported = Report(query, t, counts, cut, maxCount, found);
      if (!reported) ++passedOver;
      Prune(maxCount - static_cast<std::int64_t>(found.size()) + kVotingMaxPassedOver - passedOver);
    }
  }

  // Step 5a: the roots of the two tables, where some coalition of the kind can pass the cut.
  void SeedHeap(double cut) {
    heap_.clear();
    solutions_.clear();
    for (const Table* t : {&win_, &lose_}) {
      if (!t->Present) continue;
      const double key = t->Value - t->At(0, t->Root);
      if (key > cut) heap_.push_back({key, -1, 0, 0, t->Losing});
    }
    std::make_heap(heap_.begin(), heap_.end(), KeyLess);
  }

  // Step 5b: the node's counts, then down the table by the best count at each class, the
  // others pushed as nodes; returns the index of the new solution (its cost in lastCost_).
  int Descend(const Table& t, const Node& node, double cut) {
    const Classes& c = classes_;
    const int G = c.Count;
    const int s = static_cast<int>(solutions_.size() / std::max(G, 1));
    solutions_.resize(solutions_.size() + G);
    std::uint16_t* counts = solutions_.data() + static_cast<std::size_t>(s) * G;
    double cost = 0;
    std::int64_t state = t.Root;
    int g = 0;
    if (node.Solution >= 0) {
      const std::uint16_t* parent = solutions_.data() + static_cast<std::size_t>(node.Solution) * G;
      for (; g < node.Level; ++g) {
        counts[g] = parent[g];
        cost += c.CountCostOf(g, counts[g]);
        state = t.Next(c, g, state, counts[g]);
      }
      counts[g] = static_cast<std::uint16_t>(node.Count);
      cost += c.CountCostOf(g, node.Count);
      state = t.Next(c, g, state, node.Count);
      ++g;
    }
    for (; g < G; ++g) {
      const int m = c.Size[g];
      values_.assign(m + 1, kInfinity);
      int best = -1;
      for (int k = 0; k <= m; ++k) {
        const std::int64_t after = t.Next(c, g, state, k);
        if (after < 0) break;
        values_[k] = c.CountCostOf(g, k) + t.At(g + 1, after);
        if (best < 0 || values_[k] < values_[best]) best = k;
      }
      assert(best >= 0 && values_[best] < kInfinity);
      for (int k = 0; k <= m; ++k) {
        if (k == best || values_[k] == kInfinity) continue;
        const double key = t.Value - (cost + values_[k]);
        if (key > cut) {
          heap_.push_back({key, s, g, k, t.Losing});
          std::push_heap(heap_.begin(), heap_.end(), KeyLess);
        }
      }
      counts[g] = static_cast<std::uint16_t>(best);
      cost += c.CountCostOf(g, best);
      state = t.Next(c, g, state, best);
    }
    lastCost_ = cost;
    return s;
  }

  // Step 5c: the solution's coalitions above the threshold, unless it is improper or
  // settled; false when none was reported.
  bool Report(const OracleQuery& query, const Table& t, const std::uint16_t* counts, double cut,
              std::int64_t maxCount, std::vector<Violation>& found) {
    const double estimate = t.Value - lastCost_;
    if (!(estimate > cut) || Improper(counts)) return false;
    if (SettledCounts(query, counts)) {
      ++counters_.SettledPassedOver;
      return false;
    }
    const double value = t.Losing ? 0.0 : 1.0;
    return Emit(query, counts, value, static_cast<int>(maxCount - found.size()), found) > 0;
  }

  // At most `budget` more nodes are popped, so the nodes below the best `budget` ones
  // can never be reached and are dropped.
  void Prune(std::int64_t budget) {
    budget = std::max<std::int64_t>(budget, 1);
    if (static_cast<std::int64_t>(heap_.size()) <= 2 * budget + 1024) return;
    std::nth_element(heap_.begin(), heap_.begin() + budget, heap_.end(),
                     [](const Node& a, const Node& b) { return a.Key > b.Key; });
    heap_.resize(budget);
    std::make_heap(heap_.begin(), heap_.end(), KeyLess);
  }

  const Game& game_;
  ItemGame items_;
  Table win_, lose_;
  Classes classes_;
  OracleCounters counters_;
  // Work arrays of one query, kept for the next.
  std::vector<double> itemCost_;                // [0..n-1] by item
  std::vector<std::uint64_t> itemDirection_;    // [k * dirs + d]
  std::vector<std::uint64_t> flippedDirection_; // [0..dirs-1]
  double flippedPayoff_ = 0;                    // x of the negative-weight players
  int directionCount_ = 0;                      // directions of the settled space
  std::vector<int> order_;                      // items by class
  std::vector<double> values_;                  // per count of one class in a descent
  double lastCost_ = 0;                         // cost of the solution of the last descent
  std::vector<Node> heap_;
  std::vector<std::uint16_t> solutions_;        // G counts per listed solution
};

}  // namespace

std::int64_t VotingTableCells(const Game& game) {
  const ItemGame items = MakeItems(game);
  if (!items.Usable) return -1;
  const auto [win, lose] = ItemCells(items);
  return win + lose;
}

std::unique_ptr<Oracle> MakeWeightDpOracle(const Game& game) {
  return std::make_unique<WeightDpOracle>(game);
}

}  // namespace nucleolus
