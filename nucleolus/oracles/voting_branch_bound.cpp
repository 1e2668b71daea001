// Players of equal weight, near-equal payoff (kVotingPayoffClassTolerance) and equal settled
// directions form a class, as in the weight tables. Winning coalitions (excess 1 - x(S)) are
// knapsack covers of the quota of least cost x(S); losing ones (excess -x(S)) packings into
// quota - 1 of least cost. A node fixes the counts of the classes before its level; its key
// is the value less the prefix cost less the bound of the LP relaxation over the classes
// left (the fractional cover or packing by increasing cost per weight), so no coalition
// below it has a larger excess. Nodes are taken largest key first, a deeper one first on a
// tie so that equal keys are followed to a solution rather than opened side by side. A
// node taken is followed down its best child to a complete count vector (the other
// children go on the heap), whose coalitions are listed member by member: violated ones
// come fast, though not in order of excess, so a query gathers a few times what it is asked
// and returns the best. An empty answer is exact: no node above the cut is left. The
// weights enter only through comparisons with the quota.
// The LP bound leaves a gap where few subset sums lie near the room (large, sparse weights),
// and the search then opens most nodes near the leaves; from the lightest players on (at a
// weight boundary) the bound is instead the exact least cost over their subsets, from
// LightSubsets with the query's payoffs, so each node taken there dives to a solution of
// exactly its key.
#include "oracles/voting_branch_bound.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include <stdexcept>

#include "oracles/mod_prime.hpp"
#include "oracles/voting_types.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Nodes one query may open; past it the query is cut short like a pass over too many
// settled candidates.
// A query gathers this many times the coalitions asked for and returns the best: the dives
// find violated coalitions fast but not in order, and better rows save LP rounds.
constexpr int kGather = 4;
// Coalitions a round asks for: a query's search costs far more than the LP's round, and
// the coalitions of a round come mostly from the same dives (at 38 distinct weights near
// 10^9 with the 2^21 tables below: 47 rounds of 128 against about 800 of 8, 1.8 s
// against 22 s).
constexpr int kBatch = 128;
constexpr std::int64_t kMaxNodes = std::int64_t{3} << 20;
// 2^18 subsets: a few milliseconds a query for their costs and running minima. Where the
// players are distinct and many, the search over the heavy ones costs far more than the
// tables, and past kMaxNodes it cuts queries short (42 distinct weights near 10^9 at 2^18);
// there the tables grow towards the players less kHeavyPlayers, up to 2^21 (38 such
// players: float solve 2.8 s to 1.8 s at 128 coalitions a round, 88 s to 22 s at 8).
constexpr int kLightPlayers = 18;
constexpr int kMostLightPlayers = 21;
constexpr int kHeavyPlayers = 17;
constexpr int kGrowLightUpTo = 64;  // players; past them a query's tables stay at 2^18

int DefaultLightPlayers(int n) {
  if (n > kGrowLightUpTo) return kLightPlayers;
  return std::clamp(n - kHeavyPlayers, kLightPlayers, kMostLightPlayers);
}

std::uint64_t CountTimes(std::uint64_t count, std::uint64_t entry) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(count) * entry % SettledSpace::kPrime);
}

struct Class {
  std::int64_t Weight = 0;
  int Size = 0;
  double Cost = 0;             // the least member payoff: a key never falls below an excess
  std::vector<int> Members;    // ascending
  std::vector<std::uint64_t> Direction;  // one member's entries
};

struct Node {
  double Key;
  double Cost;          // of the counts fixed so far
  std::int64_t Room;    // winning: weight still to reach; losing: weight still allowed
  int Level;            // classes before it are fixed
  int Count;            // the count of class Level - 1
  int Parent;           // -1 at the root
  bool Losing;
};

class BranchBoundOracle : public Oracle {
 public:
  BranchBoundOracle(const Game& game, int lightPlayers) : game_(game) {
    const std::optional<PlayerTypes> types = MakePlayerTypes(game);
    if (!types) throw std::invalid_argument("voting weights do not suit the branch and bound");
    quota_ = types->Quota;
    weight_.resize(game.Players);
    for (int i = 0; i < game.Players; ++i) weight_[i] = types->Weight[types->TypeOf[i]];
    light_ = MakeLightSubsets(weight_, lightPlayers < 0 ? DefaultLightPlayers(game.Players) : lightPlayers);
  }

  std::vector<Violation> MostViolated(const OracleQuery& query) override {
    std::vector<Violation> found;
    if (query.MaxCount <= 0 || game_.Players < 2) return found;
    if (query.Settled != nullptr && query.Settled->Directions.empty()) return found;
    MakeClasses(query);
    MakeExactTails(query);
    Search(query, Cut(query), found);
    std::stable_sort(found.begin(), found.end(),
                     [](const Violation& a, const Violation& b) { return a.Excess > b.Excess; });
    if (static_cast<int>(found.size()) > query.MaxCount) found.resize(query.MaxCount);
    return found;
  }

  OracleCounters Counters() const override { return counters_; }
  int Batch() const override { return kBatch; }

 private:
  // Classes in order of decreasing weight, and their order by cost per weight for the bounds.
  void MakeClasses(const OracleQuery& query) {
    const int n = game_.Players;
    const int dirs = query.Settled != nullptr ? static_cast<int>(query.Settled->Directions.size()) : 0;
    auto entry = [&](int i, int d) { return query.Settled->Directions[d][i]; };
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      if (weight_[a] != weight_[b]) return weight_[a] > weight_[b];
      for (int d = 0; d < dirs; ++d)
        if (entry(a, d) != entry(b, d)) return entry(a, d) < entry(b, d);
      if (query.Payoffs[a] != query.Payoffs[b]) return query.Payoffs[a] < query.Payoffs[b];
      return a < b;
    });
    auto sameKind = [&](int a, int b) {
      if (weight_[a] != weight_[b]) return false;
      for (int d = 0; d < dirs; ++d)
        if (entry(a, d) != entry(b, d)) return false;
      return true;
    };
    classes_.clear();
    for (int start = 0; start < n;) {
      const int first = order[start];
      int end = start + 1;
      while (end < n && sameKind(first, order[end]) &&
             query.Payoffs[order[end]] - query.Payoffs[first] <= kVotingPayoffClassTolerance)
        ++end;
      Class c;
      c.Weight = weight_[first];
      c.Size = end - start;
      c.Cost = query.Payoffs[first];
      c.Members.assign(order.begin() + start, order.begin() + end);
      std::sort(c.Members.begin(), c.Members.end());
      for (int d = 0; d < dirs; ++d) c.Direction.push_back(entry(first, d));
      classes_.push_back(std::move(c));
      start = end;
    }
    const int G = static_cast<int>(classes_.size());
    byRatio_.resize(G);
    std::iota(byRatio_.begin(), byRatio_.end(), 0);
    auto ratio = [&](int g) {
      const Class& c = classes_[g];
      if (c.Weight == 0) return c.Cost < 0 ? -kInfinity : c.Cost == 0 ? 0.0 : kInfinity;
      return c.Cost / static_cast<double>(c.Weight);
    };
    std::stable_sort(byRatio_.begin(), byRatio_.end(), [&](int a, int b) { return ratio(a) < ratio(b); });
    suffixWeight_.assign(G + 1, 0);
    for (int g = G - 1; g >= 0; --g)
      suffixWeight_[g] = suffixWeight_[g + 1] + classes_[g].Weight * classes_[g].Size;
  }

  // The least payoff sum of every light subset in each list, from either end, and the classes
  // from which the rest of the players are the lightest b (-1: none).
  void MakeExactTails(const OracleQuery& query) {
    const int L = light_.Bits;
    lightCost_.resize(std::size_t{1} << L);
    lightCost_[0] = 0;
    for (std::size_t m = 1; m < lightCost_.size(); ++m)
      lightCost_[m] = lightCost_[m & (m - 1)] + query.Payoffs[light_.Player[__builtin_ctzll(m)]];
    winMin_.resize(light_.Weight.size());
    loseMin_.resize(light_.Weight.size());
    for (int b = 0; b <= L; ++b) {
      const std::size_t start = light_.Start(b), size = light_.Size(b);
      double least = kInfinity;
      for (std::size_t i = size; i-- > 0;) winMin_[start + i] = least = std::min(least, lightCost_[light_.Mask[start + i]]);
      least = kInfinity;
      for (std::size_t i = 0; i < size; ++i) loseMin_[start + i] = least = std::min(least, lightCost_[light_.Mask[start + i]]);
    }
    const int G = static_cast<int>(classes_.size());
    exactBits_.assign(G + 1, -1);
    exactBits_[G] = 0;
    const std::int64_t heaviest = L > 0 ? weight_[light_.Player[L - 1]] : -1;
    int count = 0;
    for (int g = G - 1; g >= 0; --g) {
      count += classes_[g].Size;
      if (classes_[g].Weight <= heaviest && (g == 0 || classes_[g - 1].Weight != classes_[g].Weight))
        exactBits_[g] = count;
    }
  }

  // The least cost over the subsets of the b lightest players that reach `room` (winning)
  // or stay within it (losing).
  double ExactBound(int b, std::int64_t room, bool losing) const {
    const auto begin = light_.Weight.begin();
    const auto first = begin + static_cast<std::ptrdiff_t>(light_.Start(b));
    const auto last = first + static_cast<std::ptrdiff_t>(light_.Size(b));
    if (losing) {
      if (room < 0) return kInfinity;
      return loseMin_[(std::upper_bound(first, last, room) - begin) - 1];  // the empty set weighs 0
    }
    const auto at = std::lower_bound(first, last, room);
    return at == last ? kInfinity : winMin_[at - begin];
  }

  // Keys are compared with this rather than with the threshold, for round-off in the sums.
  double Cut(const OracleQuery& query) const {
    double scale = 1;
    for (double x : query.Payoffs) scale += std::abs(x);
    return query.Threshold - 8.0 * (game_.Players + 2) * std::numeric_limits<double>::epsilon() * scale;
  }

  // A lower bound on the least cost over classes >= g that reaches `room` more weight
  // (winning) or stays within it (losing); infinite when none can. Winning: the LP
  // relaxation (the fractional cover by increasing cost per weight), raised by deciding the
  // one unit the LP splits: either it stays out and the classes after it cover the rest,
  // or it is in and its surplus weight is handed back at the best rate of the units before.
  double Bound(int g, std::int64_t room, bool losing) const {
    if (exactBits_[g] >= 0) return ExactBound(exactBits_[g], room, losing);
    if (losing) return PackingBound(g, room);
    if (room > suffixWeight_[g]) return kInfinity;
    double bound = 0;
    std::int64_t left = room;
    const int G = static_cast<int>(byRatio_.size());
    int at = 0;
    for (; at < G; ++at) {
      const int j = byRatio_[at];
      if (j < g) continue;
      const Class& c = classes_[j];
      if (c.Cost <= 0) {
        bound += c.Cost * c.Size;
        left -= c.Weight * c.Size;
        continue;
      }
      if (left <= 0) return bound;
      const std::int64_t all = c.Weight * c.Size;
      if (all <= left) {
        bound += c.Cost * c.Size;
        left -= all;
        continue;
      }
      break;  // class j holds the split unit
    }
    if (left <= 0) return bound;
    if (at == G) return kInfinity;
    const Class& split = classes_[byRatio_[at]];
    const std::int64_t whole = left / split.Weight;  // units of the split class taken in full
    const double before = bound + split.Cost * static_cast<double>(whole);
    const std::int64_t rest = left - whole * split.Weight;
    if (rest == 0) return before;
    // The unit out: the later classes cover `rest` at their fractional best.
    double out = before;
    std::int64_t need = rest;
    for (int k = at + 1; k < G && need > 0; ++k) {
      const int j = byRatio_[k];
      if (j < g) continue;
      const Class& c = classes_[j];
      const std::int64_t all = c.Weight * c.Size;
      if (all <= need) {
        out += c.Cost * c.Size;
        need -= all;
      } else {
        out += c.Cost * (static_cast<double>(need) / static_cast<double>(c.Weight));
        need = 0;
      }
    }
    if (need > 0) out = kInfinity;
    // The unit in: its surplus back from the dearest positive-cost units taken before it,
    // at their rate (the split class's own units taken in full included).
    double in = before + split.Cost;
    std::int64_t surplus = split.Weight - rest;
    if (whole > 0) {
      const std::int64_t give = std::min<std::int64_t>(surplus, whole * split.Weight);
      in -= split.Cost * (static_cast<double>(give) / static_cast<double>(split.Weight));
      surplus -= give;
    }
    for (int k = at - 1; k >= 0 && surplus > 0; --k) {
      const int j = byRatio_[k];
      if (j < g) continue;
      const Class& c = classes_[j];
      if (c.Cost <= 0) break;
      const std::int64_t give = std::min<std::int64_t>(surplus, c.Weight * c.Size);
      in -= c.Cost * (static_cast<double>(give) / static_cast<double>(c.Weight));
      surplus -= give;
    }
    return std::min(out, in);
  }

  // The fractional packing of the negative-cost classes by increasing cost per weight.
  double PackingBound(int g, std::int64_t room) const {
    if (room < 0) return kInfinity;
    double bound = 0;
    std::int64_t left = room;
    for (int j : byRatio_) {
      if (j < g) continue;
      const Class& c = classes_[j];
      if (c.Cost >= 0) break;
      const std::int64_t all = c.Weight * c.Size;
      if (all <= left) {
        bound += c.Cost * c.Size;
        left -= all;
      } else {
        bound += c.Cost * (static_cast<double>(left) / static_cast<double>(c.Weight));
        break;
      }
    }
    return bound;
  }

  void Push(Node node) {
    nodes_.push_back(node);
    heap_.push_back(static_cast<int>(nodes_.size()) - 1);
    std::push_heap(heap_.begin(), heap_.end(), [&](int a, int b) { return Below(a, b); });
  }
  bool Below(int a, int b) const {
    const Node &x = nodes_[a], &y = nodes_[b];
    return x.Key < y.Key || (x.Key == y.Key && x.Level < y.Level);
  }

  // The counts of a complete node, by following its parents.
  void CountsOf(int node, std::vector<int>& counts) const {
    counts.assign(classes_.size(), 0);
    for (int v = node; nodes_[v].Parent >= 0; v = nodes_[v].Parent) counts[nodes_[v].Level - 1] = nodes_[v].Count;
  }

  bool Settled(const OracleQuery& query, const std::vector<int>& counts) const {
    if (query.Settled == nullptr) return false;
    for (std::size_t d = 0; d < query.Settled->Directions.size(); ++d) {
      std::uint64_t sum = 0;
      for (std::size_t g = 0; g < classes_.size(); ++g)
        if (counts[g] != 0) sum = AddMod(sum, CountTimes(counts[g], classes_[g].Direction[d]));
      if (sum != 0) return false;
    }
    return true;
  }

  // The coalitions of a count vector with excess above the threshold, at most `room`.
  int Emit(const OracleQuery& query, const std::vector<int>& counts, double value, int room,
           std::vector<Violation>& found) const {
    const int n = game_.Players;
    const int G = static_cast<int>(classes_.size());
    std::vector<std::vector<int>> chosen(G);
    for (int g = 0; g < G; ++g) {
      chosen[g].resize(counts[g]);
      std::iota(chosen[g].begin(), chosen[g].end(), 0);
    }
    int emitted = 0;
    while (emitted < room) {
      Coalition s(n);
      double sum = 0;
      for (int g = 0; g < G; ++g)
        for (int p : chosen[g]) {
          s.Add(classes_[g].Members[p]);
          sum += query.Payoffs[classes_[g].Members[p]];
        }
      const double excess = value - sum;
      if (excess > query.Threshold) {
        found.push_back({std::move(s), excess});
        ++emitted;
      }
      int g = G - 1;  // the next choice of members, as an odometer over the classes
      for (; g >= 0; --g) {
        std::vector<int>& c = chosen[g];
        const int k = static_cast<int>(c.size()), m = classes_[g].Size;
        int i = k - 1;
        while (i >= 0 && c[i] == m - k + i) --i;
        if (i >= 0) {
          ++c[i];
          for (int j = i + 1; j < k; ++j) c[j] = c[j - 1] + 1;
          break;
        }
        std::iota(c.begin(), c.end(), 0);
      }
      if (g < 0) break;
    }
    return emitted;
  }

  void Search(const OracleQuery& query, double cut, std::vector<Violation>& found) {
    const int G = static_cast<int>(classes_.size());
    nodes_.clear();
    heap_.clear();
    for (bool losing : {false, true}) {
      const double value = losing ? 0.0 : 1.0;
      const std::int64_t room = losing ? quota_ - 1 : quota_;
      const double key = value - Bound(0, room, losing);
      if (key > cut) Push({key, 0.0, room, 0, 0, -1, losing});
    }
    std::int64_t passedOver = 0;
    std::vector<int> counts;
    const auto below = [&](int a, int b) { return Below(a, b); };
    int dive = -1;  // the node to take next instead of the heap's top
    const int wanted = query.MaxCount * kGather;
    while ((dive >= 0 || !heap_.empty()) && static_cast<int>(found.size()) < wanted) {
      if (passedOver >= kVotingMaxPassedOver || static_cast<std::int64_t>(nodes_.size()) >= kMaxNodes) {
        ++counters_.CutShort;
        break;
      }
      int at = dive;
      dive = -1;
      if (at < 0) {
        std::pop_heap(heap_.begin(), heap_.end(), below);
        at = heap_.back();
        heap_.pop_back();
      }
      const Node node = nodes_[at];
      if (!(node.Key > cut)) break;
      const double value = node.Losing ? 0.0 : 1.0;
      if (node.Level == G) {
        CountsOf(at, counts);
        int members = 0;
        for (int g = 0; g < G; ++g) members += counts[g];
        bool reported = false;
        if (members == 0 || members == game_.Players) {
          // the empty set or N
        } else if (Settled(query, counts)) {
          ++counters_.SettledPassedOver;
        } else {
          reported = Emit(query, counts, value, wanted - static_cast<int>(found.size()), found) > 0;
        }
        if (!reported) ++passedOver;
        continue;
      }
      // Down to a solution along the best child, the other children left on the heap.
      int best = -1;
      const Class& c = classes_[node.Level];
      for (int k = 0; k <= c.Size; ++k) {
        const std::int64_t room = node.Room - c.Weight * k;
        if (node.Losing && room < 0) break;
        const std::int64_t kept = node.Losing ? room : std::max<std::int64_t>(room, 0);
        const double cost = node.Cost + c.Cost * k;
        const double key = value - (cost + Bound(node.Level + 1, kept, node.Losing));
        if (!(key > cut)) continue;
        nodes_.push_back({key, cost, kept, node.Level + 1, k, at, node.Losing});
        const int child = static_cast<int>(nodes_.size()) - 1;
        if (best < 0) {
          best = child;
          continue;
        }
        const int other = Below(best, child) ? best : child;
        if (other == best) best = child;
        heap_.push_back(other);
        std::push_heap(heap_.begin(), heap_.end(), below);
      }
      dive = best;
    }
  }

  const Game& game_;
  std::int64_t quota_ = 0;
  std::vector<std::int64_t> weight_;  // [player], scaled to integers
  std::vector<Class> classes_;
  std::vector<int> byRatio_;
  std::vector<std::int64_t> suffixWeight_;  // [g] weight of classes g.. in full
  LightSubsets light_;
  std::vector<double> lightCost_;        // [mask] of one query
  std::vector<double> winMin_, loseMin_;  // by light_ entry: least cost from it up / down to it
  std::vector<int> exactBits_;           // [g]
  std::vector<Node> nodes_;
  std::vector<int> heap_;
  OracleCounters counters_;
};

}  // namespace

LightSubsets MakeLightSubsets(const std::vector<std::int64_t>& weight, int most) {
  const int n = static_cast<int>(weight.size());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return weight[a] < weight[b]; });
  int bits = std::min(n, most);
  while (bits > 0 && bits < n && weight[order[bits]] == weight[order[bits - 1]]) --bits;
  LightSubsets s;
  s.Bits = bits;
  s.Player.assign(order.begin(), order.begin() + bits);
  s.Weight.assign(s.Start(bits + 1), 0);
  s.Mask.assign(s.Start(bits + 1), 0);
  for (int b = 0; b < bits; ++b) {
    const std::size_t from = s.Start(b), size = s.Size(b);
    const std::int64_t w = weight[s.Player[b]];
    std::size_t i = 0, j = 0, to = s.Start(b + 1);
    while (i < size || j < size) {
      if (j == size || (i < size && s.Weight[from + i] <= s.Weight[from + j] + w)) {
        s.Weight[to] = s.Weight[from + i];
        s.Mask[to++] = s.Mask[from + i++];
      } else {
        s.Weight[to] = s.Weight[from + j] + w;
        s.Mask[to++] = s.Mask[from + j++] | (std::uint32_t{1} << b);
      }
    }
  }
  return s;
}

bool BranchBoundSuits(const Game& game) { return game.Kind == GameKind::Voting && MakePlayerTypes(game).has_value(); }

std::unique_ptr<Oracle> MakeBranchBoundOracle(const Game& game, int lightPlayers) {
  return std::make_unique<BranchBoundOracle>(game, lightPlayers);
}

}  // namespace nucleolus
