// Up to kRulesEnumerateUpTo players every query lists all coalitions on every core, the
// rules deciding a block of masks at a time: cheaper there than any search. Beyond,
// depth first over the players in increasing order of payoff: a node is a coalition S of
// players taken so far, its children add one later player each. A child's subtree holds
// S + later players only, so its best excess is at most
//     1 - x(S) - (the least payoff that makes S pass)   if S with every later player passes,
//     -x(S) - (the negative payoffs among the later players)   for its losing coalitions.
// The least payoff to pass is bounded per weighted rule from below (a rule of equal weights
// needs the next k cheapest players, any other its missing weight as a fractional knapsack
// over the later players, cheapest per weight first), the largest of them for "all", the
// least for "any".
// Payoffs increase along the order, so once a child fails the plain payoff bound (or can no
// longer pass) every later child fails it too. The K best coalitions found so far raise the
// cut; coalitions the settled space holds are passed over, with their mod-p sums kept along
// the path.
#include "oracles/rules_oracle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <vector>

#include "game/voting_rule.hpp"
#include "oracles/mask_pass.hpp"

namespace nucleolus {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The per-weight bound is a product of doubles; shaved, so that it never exceeds the
// true least payoff by its round-off.
constexpr double kBoundShave = 1 - 1e-12;

class RulesOracle final : public Oracle {
 public:
  RulesOracle(const Game& game, std::int64_t maxNodes)
      : n_(game.Players), rule_(*game.Rule), flat_(*game.Rule), maxNodes_(maxNodes) {
    const int L = flat_.Leaves();
    equalWeight_.assign(L, 0);
    for (int l = 0; l < L; ++l) {
      const std::vector<std::int64_t>& w = flat_.Weights(l);
      if (std::all_of(w.begin(), w.end(), [&](std::int64_t v) { return v == w.front(); }) && w.front() > 0)
        equalWeight_[l] = w.front();
    }
  }

  OracleCounters Counters() const override { return counters_; }

  std::vector<Violation> MostViolated(const OracleQuery& query) override {
    const int n = n_, L = flat_.Leaves();
    if (query.MaxCount <= 0 || n < 2) return {};
    if (query.Settled != nullptr && query.Settled->Directions.empty()) return {};
    const std::span<const double> x = query.Payoffs;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] < x[b]; });
    const bool nonNegative = n == 0 || x[order.front()] >= 0;

    // Along the order: suffix weights per leaf, payoff prefix sums, negative payoffs after j.
    std::vector<std::int64_t> suffix(static_cast<std::size_t>(L) * (n + 1), 0);
    for (int l = 0; l < L; ++l) {
      const std::vector<std::int64_t>& w = flat_.Weights(l);
      for (int j = n - 1; j >= 0; --j) {
        const int i = order[j];
        suffix[l * (n + 1) + j] = suffix[l * (n + 1) + j + 1] + w[i];
      }
    }
    // Per leaf of unequal weights, the order positions of its weighted players by payoff per
    // weight, for the fractional knapsack bound.
    std::vector<std::vector<int>> byRatio(L);
    for (int l = 0; l < L; ++l) {
      if (equalWeight_[l] > 0) continue;
      const std::vector<std::int64_t>& w = flat_.Weights(l);
      for (int j = 0; j < n; ++j)
        if (w[order[j]] > 0) byRatio[l].push_back(j);
      std::stable_sort(byRatio[l].begin(), byRatio[l].end(), [&](int a, int b) {
        return x[order[a]] * static_cast<double>(w[order[b]]) < x[order[b]] * static_cast<double>(w[order[a]]);
      });
    }
    std::vector<double> prefix(n + 1, 0), negative(n + 1, 0);
    for (int j = 0; j < n; ++j) prefix[j + 1] = prefix[j] + x[order[j]];
    for (int j = n - 1; j >= 0; --j) negative[j] = negative[j + 1] + std::min(x[order[j]], 0.0);

    const SettledSpace* settled = query.Settled;
    const int D = settled ? static_cast<int>(settled->Directions.size()) : 0;

    // The path: members[k] is the order index of the k-th member; frame k holds the sums
    // of the first k members and the next order index to try.
    std::vector<int> members, next{0};
    std::vector<double> xsum{0.0};
    std::vector<std::int64_t> sums(L, 0), childSums(L), reach(L);
    std::vector<std::uint64_t> dirs(D, 0);
    sums.reserve(static_cast<std::size_t>(L) * 64);
    dirs.reserve(static_cast<std::size_t>(D) * 64);

    using Entry = std::pair<double, std::size_t>;  // excess, index into found
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> best;
    std::vector<Coalition> found;
    std::vector<std::size_t> freeSlots;
    const std::size_t K = static_cast<std::size_t>(std::max(query.MaxCount, 1));
    double cut = query.Threshold;
    std::int64_t nodes = 0;
    bool cutShort = false;

    // The least payoff that the members of order[from..] must add to sums to pass.
    std::vector<double> leafCost(L);
    auto costToPass = [&](const std::int64_t* s, int from) {
      for (int l = 0; l < L; ++l) {
        const std::int64_t missing = flat_.Quota(l) - s[l];
        double c = 0;
        if (missing > 0) {
          if (missing > suffix[l * (n + 1) + from]) {
            c = kInfinity;
          } else if (equalWeight_[l] > 0) {
            const std::int64_t k = (missing + equalWeight_[l] - 1) / equalWeight_[l];
            c = (prefix[from + k] - prefix[from]) * kBoundShave;
          } else {
            // The least payoff of the missing weight from order[from..] with players taken
            // in part: the cheapest per weight first.
            const std::vector<std::int64_t>& w = flat_.Weights(l);
            std::int64_t got = 0;
            for (int j : byRatio[l]) {
              ++nodes;  // the work limit counts these steps too
              if (j < from) continue;
              const std::int64_t wi = w[order[j]];
              if (got + wi >= missing) {
                c += x[order[j]] * (static_cast<double>(missing - got) / static_cast<double>(wi));
                break;
              }
              got += wi;
              c += x[order[j]];
            }
            c *= kBoundShave;
          }
        }
        leafCost[l] = c;
      }
      return Combine(leafCost.data());
    };

    while (!next.empty()) {
      const std::size_t depth = next.size() - 1;
      int& j = next.back();
      if (j >= n) {
        next.pop_back();
        xsum.pop_back();
        sums.resize(sums.size() - L);
        dirs.resize(dirs.size() - D);
        if (!members.empty()) members.pop_back();
        continue;
      }
      if (++nodes > maxNodes_) {
        cutShort = true;
        break;
      }
      const int at = j++;
      const int player = order[at];
      const std::int64_t* s = sums.data() + depth * L;
      const double xs = xsum.back() + x[player];
      for (int l = 0; l < L; ++l) {
        childSums[l] = s[l] + flat_.Weights(l)[player];
        reach[l] = childSums[l] + suffix[l * (n + 1) + at + 1];
      }
      const bool canPass = flat_.Passes(reach.data());
      const double loseBound = -(xs + negative[at + 1]);
      if (nonNegative && (canPass ? 1 - xs : -xs) <= cut && -xs <= cut) {
        j = n;  // every later child costs more, and passes no more often
        continue;
      }
      double bound = loseBound;
      if (canPass) {
        const double extra = nonNegative ? costToPass(childSums.data(), at + 1) : negative[at + 1];
        bound = std::max(bound, 1 - (xs + extra));
      }
      if (!(bound > cut)) continue;

      // The child coalition itself.
      const int size = static_cast<int>(depth) + 1;
      const std::size_t dirAt = dirs.size();
      for (int d = 0; d < D; ++d) {
        std::uint64_t v = dirs[depth * D + d] + settled->Directions[d][player];
        if (v >= SettledSpace::kPrime) v -= SettledSpace::kPrime;
        dirs.push_back(v);
      }
      if (size < n) {
        const double excess = (flat_.Passes(childSums.data()) ? 1.0 : 0.0) - xs;
        if (excess > cut) {
          bool isSettled = D > 0;
          for (int d = 0; d < D && isSettled; ++d) isSettled = dirs[dirAt + d] == 0;
          if (isSettled) {
            ++counters_.SettledPassedOver;
          } else {
            Coalition c(n);
            for (int m : members) c.Add(order[m]);
            c.Add(player);
            std::size_t slot;
            if (best.size() == K) {
              slot = best.top().second;
              best.pop();
              found[slot] = std::move(c);
            } else {
              slot = found.size();
              found.push_back(std::move(c));
            }
            best.emplace(excess, slot);
            if (best.size() == K) cut = std::max(cut, best.top().first);
          }
        }
      }
      if (at + 1 < n) {
        members.push_back(at);
        next.push_back(at + 1);
        xsum.push_back(xs);
        sums.insert(sums.end(), childSums.begin(), childSums.end());
      } else {
        dirs.resize(dirAt);
      }
    }
    if (cutShort) ++counters_.CutShort;
    std::vector<Violation> out;
    while (!best.empty()) {
      out.push_back({std::move(found[best.top().second]), best.top().first});
      best.pop();
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

 private:
  // The least payoff for the rule from its leaves' costs: "all" needs every leaf, so at
  // least the dearest; "any" at least the cheapest.
  double Combine(const double* leafCost) const { return CombineRule(rule_, leafCost).first; }
  std::pair<double, const double*> CombineRule(const VotingRule& rule, const double* leafCost) const {
    if (rule.Kind == VotingRule::Op::Weighted) return {*leafCost, leafCost + 1};
    double c = rule.Kind == VotingRule::Op::All ? 0 : kInfinity;
    for (const VotingRule& part : rule.Parts) {
      auto [cost, rest] = CombineRule(part, leafCost);
      c = rule.Kind == VotingRule::Op::All ? std::max(c, cost) : std::min(c, cost);
      leafCost = rest;
    }
    return {c, leafCost};
  }

  int n_;
  const VotingRule& rule_;
  FlatRule flat_;
  std::int64_t maxNodes_;
  std::vector<std::int64_t> equalWeight_;  // per leaf: the common weight, 0 when they differ
  OracleCounters counters_;
};

// The rule with its players renumbered: position p weighs player order[p].
VotingRule Permuted(const VotingRule& rule, const std::vector<int>& order) {
  VotingRule r;
  r.Kind = rule.Kind;
  if (rule.Kind == VotingRule::Op::Weighted) {
    r.ScaledQuota = rule.ScaledQuota;
    for (int i : order) r.ScaledWeights.push_back(rule.ScaledWeights[i]);
    r.Weights.resize(order.size());  // only the count matters here
    return r;
  }
  for (const VotingRule& part : rule.Parts) r.Parts.push_back(Permuted(part, order));
  return r;
}

// Players renumbered by increasing payoff for each query, so that the high bits of a mask,
// constant over a block, hold the dearest players: a block whose high part alone costs more
// than any excess above the cut allows is passed over without deciding the rules.
class RulesEnumerationOracle final : public Oracle {
 public:
  explicit RulesEnumerationOracle(const Game& game) : n_(game.Players), rule_(*game.Rule) {}

  OracleCounters Counters() const override { return counters_; }

  std::vector<Violation> MostViolated(const OracleQuery& query) override {
    const int n = n_;
    if (query.MaxCount <= 0 || n < 2) return {};
    // No direction left: the fixed rows span everything, every coalition is settled.
    if (query.Settled != nullptr && query.Settled->Directions.empty()) return {};
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return query.Payoffs[a] < query.Payoffs[b]; });
    const FlatRule flat(Permuted(rule_, order));
    std::vector<double> x(n);
    for (int p = 0; p < n; ++p) x[p] = query.Payoffs[order[p]];
    SettledSpace settled;
    OracleQuery q = query;
    q.Payoffs = x;
    if (query.Settled) {
      settled.Players = n;
      for (const std::vector<std::uint64_t>& d : query.Settled->Directions) {
        std::vector<std::uint64_t> e(n);
        for (int p = 0; p < n; ++p) e[p] = d[order[p]];
        settled.Directions.push_back(std::move(e));
      }
      q.Settled = &settled;
    }
    const int k = std::min(n, mask_pass::kLowBits);
    const std::vector<double> low = mask_pass::LowSums<double>(x, k);
    const double lowest = *std::min_element(low.begin(), low.end());
    const std::vector<std::vector<std::uint64_t>> lowDirections = mask_pass::LowDirections(q.Settled, k);
    const std::size_t size = std::size_t{1} << k;
    std::vector<Violation> found = mask_pass::Run(
        n, k, q,
        [&](std::uint64_t block, mask_pass::ThreadBest& best) {
          mask_pass::BlockCandidates candidates(q, lowDirections, n, k, block, best);
          const double high = mask_pass::HighSum<double>(x, candidates.Base(), k, n);
          if (!(1 - (high + lowest) > candidates.Cut)) return;
          thread_local std::vector<std::uint8_t> pass;
          pass.resize(size);
          flat.PassBlock(candidates.Base(), size, pass.data());
          best.BlockExcess.resize(size);
          double* excess = best.BlockExcess.data();
          double largest = -kInfinity;
          for (std::size_t j = 0; j < size; ++j) {
            const double e = (pass[j] ? 1.0 : 0.0) - (high + low[j]);
            excess[j] = e;
            largest = e > largest ? e : largest;
          }
          if (!(largest > candidates.Cut)) return;
          for (std::size_t j = 0; j < size; ++j)
            if (excess[j] > candidates.Cut) candidates.Offer(j, excess[j]);
        },
        counters_.SettledPassedOver);
    for (Violation& v : found) {
      Coalition c(n);
      for (int p = 0; p < n; ++p)
        if (v.Members.Has(p)) c.Add(order[p]);
      v.Members = std::move(c);
    }
    return found;
  }

 private:
  int n_;
  const VotingRule& rule_;
  OracleCounters counters_;
};

}  // namespace

std::unique_ptr<Oracle> MakeRulesOracle(const Game& game, std::int64_t maxNodes) {
  if (game.Players <= kRulesEnumerateUpTo && maxNodes == kRulesMaxNodes)
    return std::make_unique<RulesEnumerationOracle>(game);
  return std::make_unique<RulesOracle>(game, maxNodes);
}

}  // namespace nucleolus
