// Kohlberg's criterion for a voting game of weights >= 0 (scaled to integers), without
// listing coalitions.
//
// Scaled by the payoffs' common denominator D, a proper coalition's excess is
// E(S) = D - X(S) when it wins and -X(S) when it loses, so the largest levels are the
// winning coalitions of least X(S), then the next ones, with the losing ones (least X(S)
// again) merged in. One dynamic programming over (player, weight so far capped at the
// quota) keeps, per state, the K least distinct partial sums X: a coalition of one of
// the K largest distinct levels has its partial sum among the K least of its state, since
// every smaller partial sum there, completed the same way, gives a larger level. Each
// entry carries the least cost c(S) of its partial coalitions (and a back pointer to
// one), so the same pass answers "the cheapest coalition of excess >= d" for any integer
// cost vector c.
//
// The check at a level d then needs no list of its coalitions T, only cheapest ones:
//  - T's span modulo V: for a basis z of the complement of V + G (G the coalitions of T
//    found so far), the least and the largest z(S) over E(S) >= d are both 0 exactly when
//    every coalition of T lies in V + span(G) (those above d lie in V, where z vanishes);
//    otherwise the coalition found joins G. Random combinations of the basis find the
//    members first; the basis vectors one by one then prove that none is missing.
//    Fixed coalitions of the LPs that lie at level d and reach full rank with V (checked
//    mod p: a full rank mod p is a full rank over Q) make the search unnecessary, since
//    then T lies in V + span(G) trivially. When the last basis vectors outgrow 128 bits,
//    the same search runs on the complement in GMP integers (a basis over Q serves as
//    well as a lattice basis: the projections and cone tests are linear).
//  - the cone LP over T by column generation: with duals y, the column of largest y.a_S
//    is the cheapest coalition for the cost -sum_j y_j z^j, z^j the basis of V's
//    complement. The empty and the grand coalition cost 0 under every such cost (it
//    vanishes on 1_N), so they never pose as an improving column.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "certify/cancellation.hpp"
#include "certify/kohlberg.hpp"
#include "oracles/mod_prime.hpp"
#include "parallel/team.hpp"

namespace nucleolus {
namespace {

constexpr int kMaxEntries = 32767;     // partial sums kept per state (back pointers hold 15 bits)
// The tables' bytes (entries of two layers, back pointers of every layer) at most this.
constexpr double kMaxDpBytes = 3.0 * (1 << 30);
constexpr std::uint32_t kCountCap = 1u << 30;

using Cost = Wide;

// Costs are 128-bit integers; GMP integers only where a basis outgrew them.
template <class CostT>
struct EntryOf {
  std::int64_t X = 0;      // partial payoff sum, times D
  CostT C = 0;             // least cost of the partial coalitions with this sum
  std::uint32_t Count = 0;  // how many partial coalitions have this sum (capped)
  std::uint16_t Back = 0;   // bit 15: player taken; bits 0..14: entry of the state before
  std::uint32_t From = 0;   // state before, when the player was taken into the capped state
};

// The dynamic programming's fixed data and its per-layer back pointers.
struct WeightDp {
  int Players = 0;
  std::int64_t Quota = 0;               // q >= 1, weights reduced by their common divisor
  std::vector<std::int64_t> Weights;    // [0..n-1], >= 0
  std::vector<std::int64_t> Payoffs;    // X_i = D x_i
  std::int64_t D = 1;
  std::int64_t GrandState = 0;          // min(w(N), q)
  // Layer i: for each state and entry, the Back byte; From for the capped state's entries.
  std::vector<std::vector<std::uint16_t>> Back;
  std::vector<std::vector<std::uint32_t>> FromCapped;
};

using Entry = EntryOf<Cost>;

template <class CostT>
struct DpAnswerOf {
  std::vector<std::int64_t> Levels;  // distinct levels of proper coalitions, largest first
  bool Complete = false;             // Levels are all there are
  bool Found = false;                // a proper coalition of E >= threshold with cost < 0
  CostT BestCost = 0;
  Coalition Best;
};
using DpAnswer = DpAnswerOf<Cost>;

std::int64_t LevelOf(const WeightDp& dp, std::int64_t state, std::int64_t x) {
  return state == dp.Quota ? dp.D - x : -x;
}

// The tables' bytes with K entries per state.
double DpBytes(const WeightDp& dp, int K) {
  const double cells = (static_cast<double>(dp.Quota) + 1) * K;
  return cells * (2 * sizeof(Entry) + sizeof(std::uint16_t) * (dp.Players + 1));
}

// One pass: the K largest levels, and (with costs) the cheapest coalition among those of
// excess >= threshold when it costs less than 0.
template <class CostT>
DpAnswerOf<CostT> RunDp(WeightDp& dp, int K, const std::vector<CostT>* costs, std::int64_t threshold) {
  using Entry = EntryOf<CostT>;
  const int n = dp.Players;
  const std::int64_t q = dp.Quota;
  const std::size_t states = static_cast<std::size_t>(q) + 1;
  std::vector<Entry> cur(states * K), next(states * K);
  std::vector<std::uint16_t> curLen(states, 0), nextLen(states, 0);
  cur[0].Count = 1;
  curLen[0] = 1;
  const bool trace = costs != nullptr;
  if (trace) {
    dp.Back.resize(n);
    dp.FromCapped.resize(n);
  }
  std::vector<std::uint16_t> scratchBack(states * K);
  std::vector<Entry> gathered;
  std::int64_t reach = 0;  // largest state reached so far
  for (int i = 0; i < n; ++i) {
    const std::int64_t w = dp.Weights[i];
    const std::int64_t xi = dp.Payoffs[i];
    const CostT ci = costs ? (*costs)[i] : CostT(0);
    // Every entry read back is written first: no clearing between passes.
    std::vector<std::uint16_t>& back = trace ? dp.Back[i] : scratchBack;
    if (back.size() < states * K) back.resize(states * K);
    std::vector<std::uint32_t> fromCapped(K, 0);
    const std::int64_t newReach = std::min(q, reach + w);
    for (std::int64_t t = 0; t <= newReach; ++t) {
      Entry* out = &next[t * K];
      std::uint16_t* outBack = &back[t * K];
      int len = 0;
      if (t < q) {
        // Two sorted lists: skip from t, take from t - w.
        const Entry* a = &cur[t * K];
        const int la = t <= reach ? curLen[t] : 0;
        const Entry* b = t >= w ? &cur[(t - w) * K] : nullptr;
        const int lb = b ? curLen[t - w] : 0;
        int ia = 0, ib = 0;
        while (len < K && (ia < la || ib < lb)) {
          const bool fromA = ib >= lb || (ia < la && a[ia].X <= b[ib].X + xi);
          Entry e;
          std::uint16_t bk;
          if (fromA) {
            e = a[ia];
            bk = static_cast<std::uint16_t>(ia);
            ++ia;
          } else {
            e = b[ib];
            e.X += xi;
            e.C += ci;
            bk = static_cast<std::uint16_t>(0x8000 | ib);
            ++ib;
          }
          if (len > 0 && out[len - 1].X == e.X) {
            Entry& last = out[len - 1];
            last.Count = std::min(kCountCap, last.Count + e.Count);
            if (e.C < last.C) {
              last.C = e.C;
              outBack[len - 1] = bk;
            }
            continue;
          }
          e.From = 0;
          out[len] = e;
          outBack[len] = bk;
          ++len;
        }
      } else {
        // The capped state: skip from q, take from every state of q - w .. q.
        gathered.clear();
        if (reach == q)
          for (int j = 0; j < curLen[q]; ++j) {
            Entry e = cur[q * K + j];
            e.Back = static_cast<std::uint16_t>(j);
            e.From = static_cast<std::uint32_t>(q);
            gathered.push_back(e);
          }
        for (std::int64_t s = std::max<std::int64_t>(0, q - w); s <= reach; ++s)
          for (int j = 0; j < curLen[s]; ++j) {
            Entry e = cur[s * K + j];
            e.X += xi;
            e.C += ci;
            e.Back = static_cast<std::uint16_t>(0x8000 | j);
            e.From = static_cast<std::uint32_t>(s);
            gathered.push_back(e);
          }
        std::sort(gathered.begin(), gathered.end(), [](const Entry& a, const Entry& b) {
          return a.X < b.X || (a.X == b.X && a.C < b.C);
        });
        for (const Entry& e : gathered) {
          if (len > 0 && out[len - 1].X == e.X) {
            out[len - 1].Count = std::min(kCountCap, out[len - 1].Count + e.Count);
            continue;
          }
          if (len == K) break;
          out[len] = e;
          outBack[len] = e.Back;
          fromCapped[len] = e.From;
          ++len;
        }
      }
      nextLen[t] = static_cast<std::uint16_t>(len);
    }
    if (trace) dp.FromCapped[i] = std::move(fromCapped);
    std::swap(cur, next);
    std::swap(curLen, nextLen);
    reach = newReach;
  }

  // Terminal entries: the empty coalition (state 0, X = 0) and the grand coalition
  // (state GrandState, X = D) are not proper and are taken out of the counts.
  // Only the K largest distinct levels of all paths (the two improper ones included) are
  // sure to be complete: below them a level may be missing.
  DpAnswerOf<CostT> answer;
  std::vector<std::int64_t> all, proper;
  for (std::int64_t s = 0; s <= reach; ++s) {
    for (int j = 0; j < curLen[s]; ++j) {
      const Entry& e = cur[s * K + j];
      all.push_back(LevelOf(dp, s, e.X));
      std::uint32_t count = e.Count;
      if (s == 0 && e.X == 0 && count < kCountCap) --count;
      if (s == dp.GrandState && e.X == dp.D && count < kCountCap) --count;
      if (count > 0) proper.push_back(all.back());
    }
  }
  for (auto* list : {&all, &proper}) {
    std::sort(list->begin(), list->end(), std::greater<>());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  answer.Complete = static_cast<int>(all.size()) < K;
  const std::int64_t cut = answer.Complete ? std::numeric_limits<std::int64_t>::min() : all[K - 1];
  for (std::int64_t level : proper)
    if (level >= cut) answer.Levels.push_back(level);
  // The callers ask only for levels among the K largest of all paths.
  assert(!costs || threshold >= cut);
  std::int64_t bestState = -1;
  int bestEntry = -1;
  if (costs && threshold >= cut) {
    for (std::int64_t s = 0; s <= reach; ++s) {
      for (int j = 0; j < curLen[s]; ++j) {
        const Entry& e = cur[s * K + j];
        if (LevelOf(dp, s, e.X) >= threshold && e.C < 0 && (!answer.Found || e.C < answer.BestCost)) {
          answer.Found = true;
          answer.BestCost = e.C;
          bestState = s;
          bestEntry = j;
        }
      }
    }
  }
  if (answer.Found) {
    Coalition s(n);
    std::int64_t state = bestState;
    int entry = bestEntry;
    for (int i = n - 1; i >= 0; --i) {
      const std::uint16_t bk = dp.Back[i][state * K + entry];
      const bool taken = bk & 0x8000;
      const int before = bk & 0x7fff;
      if (taken) {
        s.Add(i);
        state = state == q ? static_cast<std::int64_t>(dp.FromCapped[i][entry]) : state - dp.Weights[i];
      } else if (state == q) {
        state = static_cast<std::int64_t>(dp.FromCapped[i][entry]);  // q itself
      }
      entry = before;
    }
    answer.Best = std::move(s);
  }
  return answer;
}

// The DP's data: the exact weights and quota at their common denominator, reduced by the
// weights' common divisor (in GMP, so that weights of any size that reduce to 62 bits
// qualify), payoffs scaled by their common denominator D; false (with the reason) when
// the weights are negative, the quota is not positive or either needs more than 62 bits.
bool MakeWeightDp(const Game& game, const std::vector<mpq_class>& payoffs, WeightDp& dp, mpz_class& D,
                  std::string& reason) {
  const int n = game.Players;
  dp.Players = n;
  const ExactVotingData voting = ExactVotingNumbers(game);
  mpz_class den = voting.Quota.get_den();
  for (const mpq_class& w : voting.Weights) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), w.get_den_mpz_t());
  std::vector<mpz_class> weights;
  mpz_class divisor = 0;
  for (const mpq_class& w : voting.Weights) {
    weights.push_back(w.get_num() * (den / w.get_den()));
    mpz_gcd(divisor.get_mpz_t(), divisor.get_mpz_t(), weights.back().get_mpz_t());
  }
  if (divisor == 0) divisor = 1;
  const mpz_class quota = voting.Quota.get_num() * (den / voting.Quota.get_den());
  // w(S) >= q  iff  w(S)/g >= ceil(q/g) for a common divisor g of the weights.
  mpz_class reducedQuota, total = 0;
  mpz_cdiv_q(reducedQuota.get_mpz_t(), quota.get_mpz_t(), divisor.get_mpz_t());
  for (mpz_class& w : weights) {
    mpz_divexact(w.get_mpz_t(), w.get_mpz_t(), divisor.get_mpz_t());
    total += w;
  }
  if (std::any_of(weights.begin(), weights.end(), [](const mpz_class& w) { return sgn(w) < 0; }) ||
      sgn(reducedQuota) <= 0) {
    reason = "the weight DP of the check needs weights >= 0 and a quota > 0";
    return false;
  }
  if (total >= (mpz_class(1) << 62) || reducedQuota >= (mpz_class(1) << 62)) {
    reason = "the weights need more than 62 bits after their common divisor";
    return false;
  }
  dp.Quota = reducedQuota.get_si();
  for (const mpz_class& w : weights) dp.Weights.push_back(w.get_si());
  dp.GrandState = std::min(total.get_si(), dp.Quota);
  D = 1;
  for (const mpq_class& x : payoffs) mpz_lcm(D.get_mpz_t(), D.get_mpz_t(), x.get_den_mpz_t());
  mpz_class bound = D;
  for (const mpq_class& x : payoffs) {
    const mpz_class scaled = x.get_num() * (D / x.get_den());
    bound += abs(scaled);
    dp.Payoffs.push_back(scaled.get_si());
  }
  if (bound >= (mpz_class(1) << 62)) {
    reason = "the payoffs need more than 62 bits at their common denominator";
    return false;
  }
  dp.D = D.get_si();
  return true;
}

// The level checks' shared state: the DP, V (with the coalitions spanning it) and the
// random source of the searches.
struct VotingLevels {
  WeightDp& Dp;
  LevelState& State;
  std::vector<Coalition> Generators;  // coalitions spanning V with 1_N
  std::mt19937_64 Random{0x6b6f686c62657267ULL};

  std::int64_t Excess(const Coalition& s) const {
    std::int64_t weight = 0, paid = 0;
    for (int i = 0; i < Dp.Players; ++i)
      if (s.Has(i)) weight += Dp.Weights[i], paid += Dp.Payoffs[i];
    return (weight >= Dp.Quota ? Dp.D : 0) - paid;
  }
  // Costs are sums of at most n basis entries (each below 2^62 / n) times coefficients:
  // 128 bits hold a combination with coefficients below 2^kVotingRandomCoefficientBits, and
  // duals are checked before use.
  DpAnswer Cheapest(int K, const std::vector<Cost>& c, std::int64_t threshold) {
    return RunDp(Dp, K, &c, threshold);
  }
  // The cheapest coalition of excess >= d for c or, failing that, for -c.
  DpAnswer EitherWay(int K, const std::vector<Cost>& c, std::int64_t d) {
    DpAnswer low = Cheapest(K, c, d);
    if (!low.Found) low = Cheapest(K, Negated(c), d);
    return low;
  }
};

// The coalitions G of excess >= d that span every such coalition modulo V.
struct LevelSpan {
  bool Ok = false;
  std::string Reason;
  std::vector<Coalition> G;
  bool FullRank = false;        // V + span(G) is all of R^n
  OrthogonalLattice WithG{0};   // V + span(G), unless FullRank
};

// G at level d: fixed coalitions of the LPs (hints) first, then coalitions found by
// random costs, then every basis vector both ways as the proof that none is missing;
// when the basis outgrows 128 bits, the basis vectors in GMP integers towards a full rank.
LevelSpan SpanAtLevel(VotingLevels& levels, std::int64_t d, int Kd, const std::vector<Coalition>* hints) {
  const int n = levels.Dp.Players;
  LevelSpan span;
  span.WithG = levels.State.Lattice;
  const std::vector<std::vector<Wide>>& complement = span.WithG.Basis;
  std::vector<Coalition>& G = span.G;
  // Hints at this level that, with V, span R^n settle the span without a search (and
  // without the lattice, whose last vectors can outgrow 128 bits).
  std::vector<Coalition> seeds;
  if (hints)
    for (const Coalition& s : *hints)
      if (s.Size() > 0 && s.Size() < n && levels.Excess(s) == d) seeds.push_back(s);
  if (!seeds.empty()) {
    std::vector<Coalition> all = levels.Generators;
    all.insert(all.end(), seeds.begin(), seeds.end());
    span.FullRank = RankModPrime(all, n) == n - 1;  // 1_N is the rest
  }
  // False only on overflow; a coalition already in V + span(G) cannot be found, as
  // every z of the basis vanishes on it.
  auto join = [&](const Coalition& s) {
    const LatticeAdd added = span.WithG.Add(s);
    if (added != LatticeAdd::Dependent) G.push_back(s);  // an overflow was independent too
    return added != LatticeAdd::Overflow;
  };
  bool proven = false;
  bool overflow = false;
  if (span.FullRank) {
    G = seeds;
    proven = true;
  } else {
    for (const Coalition& s : seeds)
      if (!join(s)) overflow = true;
  }
  while (!proven && !overflow) {
    // Random combinations first: each finds a new member unless none is left.
    while (!complement.empty()) {
      PollCancelled();
      const std::vector<Cost> c = RandomCombination(complement, n, levels.Random);
      if (c.empty()) break;
      const DpAnswer low = levels.EitherWay(Kd, c, d);
      if (!low.Found) break;
      if (!join(low.Best)) {
        overflow = true;
        break;
      }
    }
    if (overflow) break;
    // Then every basis vector, both ways: proof that V + span(G) holds them all.
    proven = true;
    for (std::size_t j = 0; j < complement.size() && proven; ++j) {
      std::vector<Cost> c(complement[j].begin(), complement[j].end());
      const DpAnswer low = levels.EitherWay(Kd, c, d);
      if (low.Found) {
        proven = false;
        if (!join(low.Best)) overflow = true;
      }
    }
  }
  if (overflow) {
    // The last vectors orthogonal to a near-full span can outgrow 128 bits: the same
    // search on the complement in GMP integers, each vector both ways, until the rank is
    // full or no coalition of excess >= d lies off the span.
    ExactComplement exact(levels.State.Lattice);
    for (const Coalition& s : G) exact.Add(s);
    bool searched = false;
    while (!exact.Basis.empty() && !searched) {
      searched = true;
      for (std::size_t j = 0; j < exact.Basis.size() && searched; ++j) {
        PollCancelled();
        std::vector<mpz_class> c = exact.Basis[j];
        DpAnswerOf<mpz_class> low = RunDp(levels.Dp, Kd, &c, d);
        if (!low.Found) {
          for (mpz_class& e : c) e = -e;
          low = RunDp(levels.Dp, Kd, &c, d);
        }
        if (low.Found && exact.Add(low.Best)) {
          G.push_back(low.Best);
          searched = false;
        }
      }
    }
    // The complement itself is often small (ties of players); only the steps towards
    // it overflowed. Then the next levels go on from it.
    if (!exact.Basis.empty() && !span.WithG.Assign(exact.Basis)) {
      span.Reason = "the basis orthogonal to the span outgrew 128-bit integers";
      return span;
    }
    span.FullRank = exact.Basis.empty();
  }
  span.Ok = true;
  return span;
}

// The cone test at level d over G, with the coalitions of excess >= d as the columns the
// LP may generate; empty when 0 is reached, else the reason.
std::string ConeAtLevel(VotingLevels& levels, const std::vector<Coalition>& G, std::int64_t d, int Kd,
                        const mpq_class& level, bool& undecided) {
  const int n = levels.Dp.Players;
  const LevelState& state = levels.State;
  const int m = state.Dimension();
  std::vector<mpz_class> g;
  std::vector<IntColumn> pool;
  state.ConeColumns(G, g, pool);
  std::string oracleFault;
  const ColumnOracle oracle = [&](const std::vector<mpz_class>& duals) -> std::optional<IntColumn> {
    // The column of largest duals . a_S is the cheapest for -sum_j duals_j z^j.
    bool tooLarge = false;
    const std::vector<Cost> c = PricingCost(duals, state.Lattice.Basis, n, tooLarge);
    if (tooLarge) oracleFault = "the exact LP's pricing costs outgrew 128 bits";
    if (c.empty()) return std::nullopt;
    DpAnswer found = levels.Cheapest(Kd, c, d);
    if (!found.Found) return std::nullopt;
    return state.Project(found.Best);
  };
  const ConeResult cone = ZeroInCone(m, g, pool, &oracle);
  undecided = !oracleFault.empty() || cone.Outcome == ConeOutcome::Failed;
  if (!oracleFault.empty()) return oracleFault;
  if (cone.Outcome != ConeOutcome::Reached) return LevelFailure(cone, level);
  return {};
}

}  // namespace

std::vector<Wide> RandomCombination(const std::vector<std::vector<Wide>>& basis, int n,
                                    std::mt19937_64& random) {
  long double norm = 0;  // sum_j sum_i |z^j_i|
  for (const auto& z : basis)
    for (Wide e : z) norm += static_cast<long double>(e < 0 ? -e : e);
  int bits = kVotingRandomCoefficientBits;
  while (bits > 0 && norm * std::ldexp(1.0L, bits) >= 0x1p125L) --bits;
  if (bits == 0) return {};
  std::vector<Wide> c(n, 0);
  for (const auto& z : basis) {
    const Wide r = static_cast<Wide>(random() >> (64 - bits)) - (Wide{1} << (bits - 1));
    if (r != 0)
      for (int i = 0; i < n; ++i) c[i] += r * z[i];
  }
  return c;
}

std::vector<Wide> Negated(std::vector<Wide> c) {
  for (Wide& e : c) e = -e;
  return c;
}

std::vector<Wide> PricingCost(const std::vector<mpz_class>& duals,
                              const std::vector<std::vector<Wide>>& basis, int n, bool& tooLarge) {
  tooLarge = false;
  std::vector<mpz_class> exact(n, mpz_class(0));
  for (std::size_t j = 0; j < duals.size(); ++j) {
    if (sgn(duals[j]) == 0) continue;
    for (int i = 0; i < n; ++i)
      if (basis[j][i] != 0) exact[i] -= duals[j] * WideToMpz(basis[j][i]);
  }
  mpz_class divisor = 0, norm = 0;
  for (const mpz_class& e : exact) mpz_gcd(divisor.get_mpz_t(), divisor.get_mpz_t(), e.get_mpz_t());
  if (sgn(divisor) == 0) return {};
  for (int i = 0; i < n; ++i) {
    mpz_divexact(exact[i].get_mpz_t(), exact[i].get_mpz_t(), divisor.get_mpz_t());
    norm += abs(exact[i]);
  }
  if (mpz_sizeinbase(norm.get_mpz_t(), 2) >= 126) {
    tooLarge = true;
    return {};
  }
  std::vector<Wide> c(n);
  for (int i = 0; i < n; ++i) c[i] = MpzToWide(exact[i]);
  return c;
}

int RankModPrime(const std::vector<Coalition>& coalitions, int n) {
  constexpr std::uint64_t p = SettledSpace::kPrime;
  constexpr std::size_t kBlock = 64;  // rows reduced together against the basis so far
  std::vector<std::vector<std::uint64_t>> rows;
  std::vector<int> pivots;
  auto reduce = [&](std::vector<std::uint64_t>& row, std::size_t from, std::size_t to) {
    for (std::size_t r = from; r < to; ++r) {
      const std::uint64_t f = row[pivots[r]];
      if (f == 0) continue;
      const std::vector<std::uint64_t>& u = rows[r];
      for (int j = 0; j < n; ++j)
        if (u[j]) row[j] = (row[j] + p - MulMod(f, u[j])) % p;
    }
  };
  const std::size_t count = coalitions.size() + 1;  // the grand coalition first
  std::vector<std::vector<std::uint64_t>> block;
  for (std::size_t start = 0; start < count && static_cast<int>(rows.size()) < n; start += kBlock) {
    const std::size_t size = std::min(kBlock, count - start);
    block.assign(size, std::vector<std::uint64_t>(n, 0));
    for (std::size_t k = 0; k < size; ++k)
      for (int i = 0; i < n; ++i) block[k][i] = start + k == 0 || coalitions[start + k - 1].Has(i) ? 1 : 0;
    // Each row of the block against the basis so far, on every core; then against the
    // block's own earlier rows, in order, as one row at a time would be.
    const std::size_t known = rows.size();
    const std::uint64_t work = static_cast<std::uint64_t>(size) * known * static_cast<std::uint64_t>(n);
#pragma omp parallel for schedule(static, 1) num_threads(parallel::TeamFor(work, std::uint64_t{1} << 22))
    for (std::size_t k = 0; k < size; ++k) reduce(block[k], 0, known);
    for (std::size_t k = 0; k < size && static_cast<int>(rows.size()) < n; ++k) {
      std::vector<std::uint64_t>& row = block[k];
      reduce(row, known, rows.size());
      int pivot = -1;
      for (int j = 0; j < n && pivot < 0; ++j)
        if (row[j]) pivot = j;
      if (pivot < 0) continue;
      const std::uint64_t inv = InverseMod(row[pivot]);
      for (int j = 0; j < n; ++j) row[j] = MulMod(row[j], inv);
      rows.push_back(std::move(row));
      pivots.push_back(pivot);
    }
  }
  return static_cast<int>(rows.size()) - 1;
}

std::optional<std::int64_t> ScaledFloor(const std::optional<mpq_class>& floor, const mpz_class& D) {
  if (!floor) return std::nullopt;
  const mpq_class f = *floor * D;
  mpz_class cut;
  mpz_fdiv_q(cut.get_mpz_t(), f.get_num_mpz_t(), f.get_den_mpz_t());
  return cut.get_si();
}


KohlbergOutcome CheckKohlbergVotingDp(const Game& game, const std::vector<mpq_class>& payoffs,
                                      std::vector<int> atBound, const std::optional<mpq_class>& floor,
                                      const std::vector<Coalition>* hints) {
  KohlbergOutcome outcome;
  const int n = game.Players;
  WeightDp dp;
  mpz_class D;
  if (!MakeWeightDp(game, payoffs, dp, D, outcome.Reason)) {
    outcome.Undecided = true;
    return outcome;
  }
  const std::optional<std::int64_t> floorScaled = ScaledFloor(floor, D);

  LevelState state(n, std::move(atBound));
  VotingLevels checks{dp, state, {}};
  std::vector<std::int64_t> levels;
  bool complete = false;
  int K = 4;
  for (std::size_t k = 0;; ++k) {
    PollCancelled();
    if (k >= levels.size()) {
      if (complete) break;  // no lower level exists
      const int before = K;
      K = std::max(2 * K, static_cast<int>(k) + 3);
      if (K > kMaxEntries || DpBytes(dp, K) > kMaxDpBytes) {
        K = std::min(kMaxEntries, static_cast<int>(kMaxDpBytes / DpBytes(dp, 1)));
        if (K < static_cast<int>(k) + 3 || K <= before) {
          outcome.Reason = "the weight tables for more than " + std::to_string(k) + " levels would pass " +
                           std::to_string(static_cast<int>(kMaxDpBytes / (1 << 30))) + " GB";
          outcome.Undecided = true;
          return outcome;
        }
      }
      const DpAnswer found = RunDp<Cost>(dp, K, nullptr, 0);
      levels = found.Levels;
      complete = found.Complete;
      if (k >= levels.size()) break;
    }
    const std::int64_t d = levels[k];
    const int Kd = static_cast<int>(k) + 3;  // entries enough for levels 0..k, and two spare
    outcome.Levels.push_back(mpq_class(mpz_class(static_cast<long>(d)), D));
    outcome.Levels.back().canonicalize();
    if (state.Dimension() > 0) {
      LevelSpan span = SpanAtLevel(checks, d, Kd, hints);
      if (!span.Ok) {
        outcome.Reason = span.Reason;
        outcome.Undecided = true;
        return outcome;
      }
      if (!span.G.empty()) {
        outcome.Reason = ConeAtLevel(checks, span.G, d, Kd, outcome.Levels.back(), outcome.Undecided);
        if (!outcome.Reason.empty()) return outcome;
        if (span.FullRank) {
          state.Lattice.Basis.clear();
        } else {
          state.Lattice = std::move(span.WithG);
        }
        checks.Generators.insert(checks.Generators.end(), span.G.begin(), span.G.end());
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
}

}  // namespace nucleolus
