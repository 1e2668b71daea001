// Kohlberg's criterion by listing coalitions: every proper coalition's excess in exact
// integers (payoffs and values scaled by their common denominator D), in blocked sums.
// Only the largest levels are gathered, a few distinct levels per pass, down to the
// level where V reaches R^n.
#include "certify/kohlberg.hpp"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "certify/cancellation.hpp"
#include "parallel/team.hpp"
#include "certify/scaled_values.hpp"

namespace nucleolus {
namespace {

constexpr int kFirstLevelsPerPass = 8;   // distinct levels gathered by the first pass
constexpr int kMaxLevelsPerPass = 1024;  // later passes double up to this
constexpr int kLowBits = kValueBlockBits;  // masks per block of the blocked sums
constexpr int kParallelFrom = 22;  // players from which the pass runs on every core
// Games listed coalition by coalition, in blocks; beyond, voting games go to the weight DP.
constexpr int kEnumerateUpTo = 30;
constexpr double kSearchFromTableCells = 1 << 24;  // quota times players of the weight tables
constexpr int kListVotingUpTo = 20;  // beyond, small weight tables go before the listing

// Integer weights >= 0 whose weight tables stay small.
bool SmallWeightTables(const Game& game) {
  if (!game.IntegerWeights || game.IntegerQuota < 1) return false;
  for (std::int64_t w : game.IntegerWeightValues)
    if (w < 0) return false;
  return static_cast<double>(game.IntegerQuota) * game.Players <= kSearchFromTableCells;
}
constexpr std::int64_t kLargestTableQuota = std::int64_t{1} << 25;  // past it they outgrow memory

// The K largest distinct excesses below a cut, and the coalitions that have them.
template <class T>
struct TopLevels {
  int K = 0;
  std::vector<T> Top;                             // distinct, largest first, at most K
  std::vector<std::pair<T, std::uint32_t>> Found;  // (excess, mask), excess >= Top.back()
  std::size_t PruneAt = std::size_t{1} << 16;

  bool Full() const { return static_cast<int>(Top.size()) == K; }
  void Offer(const T& e, std::uint32_t mask) {
    auto it = std::lower_bound(Top.begin(), Top.end(), e, [](const T& a, const T& b) { return a > b; });
    if (it == Top.end() || *it != e) {
      Top.insert(it, e);
      if (static_cast<int>(Top.size()) > K) Top.pop_back();
    }
    if (Full() && e < Top.back()) return;
    Found.emplace_back(e, mask);
    if (Found.size() >= PruneAt) Prune();
  }
  void Prune() {
    if (Full()) {
      const T cut = Top.back();
      std::erase_if(Found, [&](const auto& f) { return f.first < cut; });
    }
    PruneAt = std::max(PruneAt, 2 * Found.size());
  }
};

template <class T>
struct ExcessPass {
  int Players = 0;
  const ValueBlocks<T>* Values = nullptr;
  std::vector<T> LowSums;                  // X of the low kLowBits bits, by those bits
  std::vector<T> HighSums;                 // X of the remaining bits, by those bits
  int LowBits = 0;
  std::vector<T> SizeFactor;               // per-capita: M / |S| by |S|, M = lcm(1..n); else empty

  ExcessPass(int n, const ValueBlocks<T>& values, const std::vector<T>& scaledPayoffs,
             std::vector<T> sizeFactor)
      : Players(n), Values(&values), LowBits(std::min(n, kLowBits)), SizeFactor(std::move(sizeFactor)) {
    LowSums.assign(std::size_t{1} << LowBits, T(0));
    for (std::size_t s = 1; s < LowSums.size(); ++s)
      LowSums[s] = LowSums[s & (s - 1)] + scaledPayoffs[std::countr_zero(s)];
    HighSums.assign(std::size_t{1} << (n - LowBits), T(0));
    for (std::size_t s = 1; s < HighSums.size(); ++s)
      HighSums[s] = HighSums[s & (s - 1)] + scaledPayoffs[LowBits + std::countr_zero(s)];
  }

  // The K largest distinct excesses below *below (all when null), with their coalitions,
  // grouped by level, largest first.
  void Collect(const T* below, int K, std::vector<T>& levels,
               std::vector<std::vector<std::uint32_t>>& members) const {
    const std::uint64_t grand = (std::uint64_t{1} << Players) - 1;
    const std::size_t blocks = HighSums.size();
    const std::size_t blockSize = LowSums.size();
    std::vector<TopLevels<T>> parts;
    parallel::Failure failure;
#pragma omp parallel num_threads(parallel::Team()) if (Players >= kParallelFrom)
    {
      TopLevels<T> mine;
      mine.K = K;
      std::vector<T> scratch;
#pragma omp for schedule(dynamic, 16)
      for (std::size_t h = 0; h < blocks; ++h) {
        if (failure.Failed()) continue;
        failure.Run([&] {
          const T& base = HighSums[h];
          const T* v = Values->Block(h * blockSize, blockSize, scratch);
          bool full = mine.Full();
          T cut = full ? mine.Top.back() : T(0);
          const bool perCapita = !SizeFactor.empty();
          const int highCount = std::popcount(h);
          for (std::size_t l = 0; l < blockSize; ++l) {
            T e = v[l] - LowSums[l] - base;
            if (perCapita) e *= SizeFactor[highCount + std::popcount(l)];
            if (full && e < cut) continue;
            if (below && !(e < *below)) continue;
            const std::uint64_t mask = (h << LowBits) | l;
            if (mask == 0 || mask == grand) continue;
            mine.Offer(e, static_cast<std::uint32_t>(mask));
            full = mine.Full();
            if (full) cut = mine.Top.back();
          }
        });
      }
      if (!failure.Failed()) {
#pragma omp critical
        failure.Run([&] { parts.push_back(std::move(mine)); });
      }
    }
    failure.Rethrow();
    std::vector<T> all;
    for (const auto& part : parts) all.insert(all.end(), part.Top.begin(), part.Top.end());
    std::sort(all.begin(), all.end(), [](const T& a, const T& b) { return a > b; });
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (static_cast<int>(all.size()) > K) all.resize(K);
    levels = all;
    members.assign(levels.size(), {});
    if (levels.empty()) return;
    const T cut = levels.back();
    std::vector<std::pair<T, std::uint32_t>> found;
    for (const auto& part : parts)
      for (const auto& f : part.Found)
        if (!(f.first < cut)) found.push_back(f);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
    std::size_t k = 0;
    for (const auto& f : found) {
      while (levels[k] != f.first) ++k;
      members[k].push_back(f.second);
    }
  }
};

struct Preamble {
  bool Ok = false;
  std::string Reason;
  std::vector<int> AtBound;
};

Preamble CheckPoint(const Game& game, const ExactVotingData* voting,
                    const std::vector<mpq_class>& x, bool prenucleolus) {
  Preamble p;
  const int n = game.Players;
  if (static_cast<int>(x.size()) != n) {
    p.Reason = "the point has " + std::to_string(x.size()) + " payoffs for " +
               std::to_string(n) + " players";
    return p;
  }
  Coalition grand(n);
  for (int i = 0; i < n; ++i) grand.Add(i);
  mpq_class total = 0;
  for (const mpq_class& xi : x) total += xi;
  if (total != ExactValue(game, voting, grand)) {
    p.Reason = "the payoffs add up to " + total.get_str() + ", not v(N)";
    return p;
  }
  if (prenucleolus) {
    p.Ok = true;
    return p;
  }
  const std::vector<mpq_class> bounds = ExactSingletonValues(game, voting);
  for (int i = 0; i < n; ++i) {
    if (x[i] < bounds[i]) {
      p.Reason = "player " + std::to_string(i + 1) + " gets less than v({" +
                 std::to_string(i + 1) + "})";
      return p;
    }
    if (x[i] == bounds[i]) p.AtBound.push_back(i);
  }
  p.Ok = true;
  return p;
}

// Runs the level checks on the levels the pass lists; T holds D times any excess (times
// M / |S| per capita, where D below is then D M).
template <class T>
KohlbergOutcome RunLevels(int n, const ValueBlocks<T>& values, const std::vector<mpz_class>& scaledX,
                          const mpz_class& D, std::vector<int> atBound,
                          const std::optional<mpq_class>& floor, int firstPassLevels,
                          const std::vector<mpz_class>& sizeFactor) {
  KohlbergOutcome outcome;
  std::vector<T> X;
  for (const mpz_class& xi : scaledX) X.push_back(FromMpz<T>(xi));
  std::vector<T> factors;
  for (const mpz_class& f : sizeFactor) factors.push_back(FromMpz<T>(f));
  const ExcessPass<T> pass(n, values, X, std::move(factors));
  std::optional<T> floorScaled;
  if (floor) {
    const mpq_class f = *floor * D;
    mpz_class cut;
    mpz_fdiv_q(cut.get_mpz_t(), f.get_num_mpz_t(), f.get_den_mpz_t());  // a lower cut is as good
    floorScaled = FromMpz<T>(cut);
  }

  LevelState state(n, std::move(atBound));
  int K = firstPassLevels > 0 ? firstPassLevels : kFirstLevelsPerPass;
  std::optional<T> below;
  for (;;) {
    PollCancelled();
    std::vector<T> levels;
    std::vector<std::vector<std::uint32_t>> members;
    pass.Collect(below ? &*below : nullptr, K, levels, members);
    if (levels.empty()) break;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      outcome.Levels.push_back(mpq_class(ToMpz(levels[k]), D));
      outcome.Levels.back().canonicalize();
      if (!CheckLevel(state, n, members[k], outcome.Levels.back(), outcome.Reason)) return outcome;
      if (state.Dimension() == 0 && (!floorScaled || !(*floorScaled < levels[k]))) {
        outcome.Holds = true;
        return outcome;
      }
    }
    below = levels.back();
    K = std::min(2 * K, kMaxLevelsPerPass);
  }
  // Every proper coalition was seen; singletons span R^n for n >= 2.
  outcome.Holds = state.Dimension() == 0;
  if (!outcome.Holds) outcome.Reason = "the proper coalitions do not span the payoff space";
  return outcome;
}

mpz_class PayoffDenominator(const std::vector<mpq_class>& x) {
  mpz_class D = 1;
  for (const mpq_class& xi : x) D = Lcm(D, xi.get_den());
  return D;
}

}  // namespace

bool CheckLevel(LevelState& state, int n, const std::vector<std::uint32_t>& masks, const mpq_class& level,
                std::string& reason) {
  if (state.Dimension() == 0) return true;
  std::vector<std::pair<IntColumn, std::uint32_t>> projected;
  for (std::uint32_t mask : masks) {
    IntColumn a = state.Project(Coalition::FromMask(n, mask));
    if (std::any_of(a.begin(), a.end(), [](Wide e) { return e != 0; })) projected.emplace_back(std::move(a), mask);
  }
  std::sort(projected.begin(), projected.end());
  projected.erase(std::unique(projected.begin(), projected.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  projected.end());
  if (projected.empty()) return true;
  const int m = state.Dimension();
  std::vector<mpz_class> g(m, mpz_class(0));
  std::vector<IntColumn> pool;
  std::vector<Coalition> coalitions;
  for (auto& [a, mask] : projected) {
    for (int j = 0; j < m; ++j) g[j] += WideToMpz(a[j]);
    pool.push_back(a);
    coalitions.push_back(Coalition::FromMask(n, mask));
  }
  for (int i : state.AtBound) {
    IntColumn a = state.ProjectPlayer(i);
    if (std::any_of(a.begin(), a.end(), [](Wide e) { return e != 0; })) pool.push_back(std::move(a));
  }
  const ConeResult cone = ZeroInCone(m, g, pool, nullptr);
  if (cone.Outcome != ConeOutcome::Reached) {
    reason = LevelFailure(cone, level);
    return false;
  }
  if (!state.Extend(coalitions)) {
    reason = "the basis orthogonal to the span outgrew 128-bit integers";
    return false;
  }
  return true;
}

std::string LevelFailure(const ConeResult& cone, const mpq_class& level) {
  if (cone.Outcome == ConeOutcome::Failed) return cone.Reason;
  return "the coalitions of excess " + level.get_str() + " and above are not balanced";
}

LevelState::LevelState(int players, std::vector<int> atBound)
    : Players(players), Lattice(players), AtBound(std::move(atBound)) {}

IntColumn LevelState::Project(const Coalition& s) const {
  const auto& basis = Lattice.Basis;
  std::vector<int> members;
  for (std::size_t w = 0; w < s.Words.size(); ++w)
    for (std::uint64_t bits = s.Words[w]; bits; bits &= bits - 1)
      members.push_back(static_cast<int>(w * 64) + std::countr_zero(bits));
  // By basis vector, each read along its length.
  IntColumn a(basis.size(), 0);
  for (std::size_t j = 0; j < basis.size(); ++j) {
    Wide sum = 0;
    for (int i : members) sum += basis[j][i];
    a[j] = sum;
  }
  return a;
}

IntColumn LevelState::ProjectPlayer(int i) const {
  IntColumn a(Lattice.Basis.size(), 0);
  for (std::size_t j = 0; j < a.size(); ++j) a[j] = Lattice.Basis[j][i];
  return a;
}

void LevelState::ConeColumns(const std::vector<Coalition>& G, std::vector<mpz_class>& g,
                             std::vector<IntColumn>& pool) const {
  const int m = Dimension();
  g.assign(m, mpz_class(0));
  pool.clear();
  pool.resize(G.size());
  const std::uint64_t work = static_cast<std::uint64_t>(G.size()) * static_cast<std::uint64_t>(m) * Players;
  parallel::Failure failure;
#pragma omp parallel for schedule(dynamic, 8) num_threads(parallel::TeamFor(work, std::uint64_t{1} << 22))
  for (std::size_t k = 0; k < G.size(); ++k)
    failure.Run([&] { pool[k] = Project(G[k]); });
  failure.Rethrow();
  for (const IntColumn& a : pool)
    for (int j = 0; j < m; ++j) g[j] += WideToMpz(a[j]);
  for (int i : AtBound) {
    IntColumn a = ProjectPlayer(i);
    if (std::any_of(a.begin(), a.end(), [](Wide e) { return e != 0; })) pool.push_back(std::move(a));
  }
}

Wide FloorMulDiv(Wide a, Wide b, Wide c) {
  const Wide p = a * b;
  Wide q = p / c;
  if ((p % c != 0) && (p < 0)) --q;
  return q;
}

bool LevelState::Extend(const std::vector<Coalition>& candidates) {
  for (const Coalition& s : candidates) {
    if (Lattice.Basis.empty()) return true;
    if (Lattice.Add(s) == LatticeAdd::Overflow) return false;
  }
  return true;
}

KohlbergOutcome CheckKohlbergExact(const Game& game, const ExactVotingData* voting,
                                   const std::vector<mpq_class>& payoffs, bool prenucleolus,
                                   const std::optional<mpq_class>& floor, int firstPassLevels,
                                   const std::vector<Coalition>* hints, bool perCapita) {
  KohlbergOutcome outcome;
  const int n = game.Players;
  ExactVotingData ownVoting;
  if (game.Kind == GameKind::Voting && !voting) {
    ownVoting = ExactVotingNumbers(game);
    voting = &ownVoting;
  }
  Preamble p = CheckPoint(game, voting, payoffs, prenucleolus);
  if (!p.Ok) {
    outcome.Reason = p.Reason;
    return outcome;
  }
  if (n == 1) {
    outcome.Holds = true;  // no proper coalition: the point is the only one
    return outcome;
  }
  if (game.Rule && n > kEnumerateUpTo) {
    // Past the listing, the search over the players; the listing's limit stands where it gives up.
    if (!perCapita)
      if (std::optional<KohlbergOutcome> found = CheckKohlbergRulesSearch(game, payoffs, p.AtBound, floor, hints))
        return *found;
    outcome.Reason = "a voting game of several rules is checked up to " + std::to_string(kEnumerateUpTo) +
                     " players by listing every coalition";
    outcome.Reason += perCapita ? " (per capita)"
                                : ", and the search over the players gave up (its node limit, or numbers past its integers)";
    return outcome;
  }
  if (game.Kind == GameKind::Voting && n > kEnumerateUpTo) {
    if (perCapita) {
      outcome.Reason = "the per-capita check of a voting game lists its coalitions: at most " +
                       std::to_string(kEnumerateUpTo) + " players";
      return outcome;
    }
    // Small weight tables first, else the search over the players; each method left
    // undecided (a table's size, a search's node limit) hands over to the other.
    if (SmallWeightTables(game)) {
      KohlbergOutcome tables = CheckKohlbergVotingDp(game, payoffs, p.AtBound, floor, hints);
      if (tables.Holds || !tables.Undecided) return tables;
      if (std::optional<KohlbergOutcome> found = CheckKohlbergVotingSearch(game, payoffs, p.AtBound, floor, hints))
        return *found;
      if (std::optional<KohlbergOutcome> wide = CheckKohlbergVotingWide(game, payoffs, p.AtBound, floor, hints))
        return *wide;
      tables.Reason += ", and the search over the players passed its limit";
      return tables;
    }
    if (std::optional<KohlbergOutcome> found = CheckKohlbergVotingSearch(game, payoffs, p.AtBound, floor, hints))
      return *found;
    // Numbers past 62 bits: the same search in wider integers; where it cannot decide, its
    // reason (its memory) is the one that stands.
    if (std::optional<KohlbergOutcome> wide = CheckKohlbergVotingWide(game, payoffs, p.AtBound, floor, hints))
      return *wide;
    if (game.IntegerWeights && game.IntegerQuota > kLargestTableQuota) {
      outcome.Reason = "the search over the players passed its limit, and the weights are too large for the tables";
      outcome.Undecided = true;
      return outcome;
    }
    return CheckKohlbergVotingDp(game, payoffs, p.AtBound, floor, hints);
  }
  // From 21 players small weight tables decide far faster than a listing of 2^n
  // coalitions (0.01 s against 20 s at 30 players); the listing stays for large weights
  // and for what the tables cannot decide.
  if (game.Kind == GameKind::Voting && !game.Rule && !perCapita && n > kListVotingUpTo &&
      SmallWeightTables(game)) {
    KohlbergOutcome decided = CheckKohlbergVotingDp(game, payoffs, p.AtBound, floor, hints);
    if (decided.Holds) return decided;
  }
  if (n > kEnumerateUpTo) {
    outcome.Reason = "general games of more than " + std::to_string(kEnumerateUpTo) +
                     " players are not checked";
    return outcome;
  }
  if (game.Kind == GameKind::General && game.ExactValues.Shortest) {
    const int K = firstPassLevels > 0 ? firstPassLevels : kFirstLevelsPerPass;
    if (std::optional<KohlbergOutcome> decided = CheckKohlbergShortest(game, payoffs, p.AtBound, floor, K, perCapita))
      return *decided;
  }
  const ScaledGame scaled = ScaledGame::Make(game, voting);
  const mpz_class D = Lcm(PayoffDenominator(payoffs), scaled.Denominator);
  const mpz_class factor = D / scaled.Denominator;
  std::vector<mpz_class> scaledX;
  mpz_class bound = scaled.Largest * factor;
  for (const mpq_class& xi : payoffs) {
    scaledX.push_back(xi.get_num() * (D / xi.get_den()));
    bound += abs(scaledX.back());
  }
  // Per capita, each excess is scaled by M / |S| on top, so the levels' unit is 1 / (D M).
  std::vector<mpz_class> sizeFactor;
  mpz_class levelUnit = D;
  if (perCapita) {
    mpz_class M = 1;
    for (int s = 2; s <= n; ++s) M = Lcm(M, s);
    sizeFactor.assign(n + 1, mpz_class(0));
    for (int s = 1; s <= n; ++s) sizeFactor[s] = M / s;
    bound *= M;
    levelUnit = D * M;
  }
  if (bound < (mpz_class(1) << 62))
    return RunLevels<std::int64_t>(n, ValueBlocks<std::int64_t>(scaled, factor), scaledX, levelUnit,
                                   p.AtBound, floor, firstPassLevels, sizeFactor);
  if (bound < (mpz_class(1) << 125))
    return RunLevels<__int128>(n, ValueBlocks<__int128>(scaled, factor), scaledX, levelUnit, p.AtBound,
                               floor, firstPassLevels, sizeFactor);
  return RunLevels<mpz_class>(n, ValueBlocks<mpz_class>(scaled, factor), scaledX, levelUnit, p.AtBound,
                              floor, firstPassLevels, sizeFactor);
}

}  // namespace nucleolus
