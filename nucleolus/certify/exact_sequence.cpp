#include "certify/exact_sequence.hpp"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <random>
#include <set>

#include "certify/cancellation.hpp"
#include "parallel/team.hpp"
#include "certify/kohlberg.hpp"
#include "certify/scaled_values.hpp"
#include "oracles/mod_prime.hpp"

namespace nucleolus {
namespace {

constexpr int kListUpTo = 30;  // coalitions listed; past it, the search over the players prices
constexpr int kSearchCostsPerPass = 3;  // random costs a search pass tries, each both ways
// Past the listing each pass builds a search and runs it; a sequence that needs more than
// this is left undecided rather than left running.
constexpr double kSearchSequenceSeconds = 20;
constexpr int kColumnsPerPass = 128;   // violated coalitions a pass brings, at most
constexpr int kParallelFrom = 18;      // players from which a pass runs on every core
// Coalitions a thread of the pass takes at least: a short pass on a large team waits longer
// for its threads to wake than it saves.
constexpr std::uint64_t kCoalitionsPerThread = std::uint64_t{1} << 18;
constexpr long long kMaxPivots = 2000000;

// The fixed rows in reduced row echelon form over Q: rows[r] has a 1 at pivots[r] and 0 at
// every other pivot column; entry n is the right-hand side.
struct FixedRows {
  int n = 0;
  std::vector<std::vector<mpq_class>> rows;
  std::vector<int> pivots;

  // False when the row is a combination of those held (the right-hand side is then
  // consistent, as the rows fixed are tight at an optimum).
  bool Add(const std::vector<int>& a, const mpq_class& rhs) {
    std::vector<mpq_class> row(n + 1);
    for (int i = 0; i < n; ++i) row[i] = a[i];
    row[n] = rhs;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const mpq_class f = row[pivots[r]];
      if (sgn(f) == 0) continue;
      for (int k = 0; k <= n; ++k)
        if (sgn(rows[r][k]) != 0) row[k] -= f * rows[r][k];
    }
    int pivot = -1;
    for (int k = 0; k < n && pivot < 0; ++k)
      if (sgn(row[k]) != 0) pivot = k;
    if (pivot < 0) return false;
    const mpq_class inv = 1 / row[pivot];
    for (mpq_class& e : row) e *= inv;
    for (auto& other : rows) {
      const mpq_class f = other[pivot];
      if (sgn(f) == 0) continue;
      for (int k = 0; k <= n; ++k)
        if (sgn(row[k]) != 0) other[k] -= f * row[k];
    }
    rows.push_back(std::move(row));
    pivots.push_back(pivot);
    return true;
  }
  int Rank() const { return static_cast<int>(rows.size()); }
};

// x = x0 + Z y over the fixed rows' solutions; Z integral, [player][j].
struct Parametrisation {
  int m = 0;
  std::vector<mpq_class> x0;
  std::vector<std::vector<mpz_class>> Z;
};

Parametrisation Parametrise(const FixedRows& fixed) {
  const int n = fixed.n;
  Parametrisation p;
  p.x0.assign(n, mpq_class(0));
  for (std::size_t r = 0; r < fixed.rows.size(); ++r) p.x0[fixed.pivots[r]] = fixed.rows[r][n];
  std::vector<char> isPivot(n, 0);
  for (int c : fixed.pivots) isPivot[c] = 1;
  p.Z.assign(n, {});
  for (int f = 0; f < n; ++f) {
    if (isPivot[f]) continue;
    std::vector<mpq_class> z(n, mpq_class(0));
    z[f] = 1;
    for (std::size_t r = 0; r < fixed.rows.size(); ++r) z[fixed.pivots[r]] = -fixed.rows[r][f];
    mpz_class den = 1;
    for (const mpq_class& e : z) den = Lcm(den, e.get_den());
    for (int i = 0; i < n; ++i) p.Z[i].push_back(z[i].get_num() * (den / z[i].get_den()));
    ++p.m;
  }
  return p;
}

// A column of the dual: a coalition (Members) or a player's bound (Player >= 0).
struct Column {
  Coalition Members;
  int Player = -1;
  std::vector<mpq_class> A;  // [0..m]
  mpq_class Cost;
};

// The values in each integer type, made when a pass first needs that type.
struct ValueCache {
  std::unique_ptr<ValueBlocks<std::int64_t>> Narrow;
  std::unique_ptr<ValueBlocks<__int128>> Wide;
  std::unique_ptr<ValueBlocks<mpz_class>> Big;

  template <class T>
  const ValueBlocks<T>& For(const ScaledGame& game, const mpz_class& factor) {
    std::unique_ptr<ValueBlocks<T>>* slot;
    if constexpr (std::is_same_v<T, std::int64_t>) {
      slot = &Narrow;
    } else if constexpr (std::is_same_v<T, __int128>) {
      slot = &Wide;
    } else {
      slot = &Big;
    }
    if (!*slot) *slot = std::make_unique<ValueBlocks<T>>(game, factor);
    (*slot)->SetFactor(factor);
    return **slot;
  }
};

struct Problem {
  const Game* game = nullptr;
  const ExactVotingData* voting = nullptr;
  const ScaledGame* scaled = nullptr;  // up to kListUpTo players
  ValueCache* values = nullptr;
  int n = 0;
  bool prenucleolus = false;
  bool perCapita = false;         // t's coefficient in S's row is |S|, not 1
  std::vector<mpq_class> bounds;  // v({i})
  mutable bool anyColumn = false;  // past the listing: price by any improving coalition
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

int Weight(const Problem& pb, const Coalition& s) { return pb.perCapita ? s.Size() : 1; }

mpq_class ValueOf(const Problem& pb, const Coalition& s) { return ExactValue(*pb.game, pb.voting, s); }

// A coalition's column; A is empty when the coalition is settled.
Column CoalitionColumn(const Problem& pb, const Parametrisation& par, const Coalition& mask) {
  Column c;
  c.Members = mask;
  std::vector<mpz_class> a(par.m, mpz_class(0));
  mpq_class paid = 0;
  for (int i = 0; i < pb.n; ++i) {
    if (!mask.Has(i)) continue;
    paid += par.x0[i];
    for (int j = 0; j < par.m; ++j) a[j] += par.Z[i][j];
  }
  if (std::all_of(a.begin(), a.end(), [](const mpz_class& e) { return sgn(e) == 0; })) return c;
  for (const mpz_class& e : a) c.A.emplace_back(e);
  c.A.emplace_back(Weight(pb, mask));
  c.Cost = ValueOf(pb, mask) - paid;
  return c;
}

Column BoundColumn(const Problem& pb, const Parametrisation& par, int i) {
  Column c;
  c.Player = i;
  if (std::all_of(par.Z[i].begin(), par.Z[i].end(), [](const mpz_class& e) { return sgn(e) == 0; }))
    return c;
  for (const mpz_class& e : par.Z[i]) c.A.emplace_back(e);
  c.A.emplace_back(0);
  c.Cost = pb.bounds[i] - par.x0[i];
  return c;
}

// The unsettled coalitions of largest excess above t at x, by one pass over all masks in
// the narrowest integer type that holds D times every excess. Settled: every random
// combination w of Z's columns sums to 0 over S (mod p); w(S) != 0 proves S unsettled.
// Per capita the excess is e(S) / |S|, compared as e(S) * (L / |S|) with L = lcm(1..n),
// so that the order stays exact and in integers; the threshold then comes times L.
template <class T>
std::vector<std::uint64_t> PassIn(const Problem& pb, const mpz_class& factor, const std::vector<mpz_class>& X,
                                  const mpz_class& threshold, const std::vector<std::uint64_t>& w,
                                  const std::vector<mpz_class>& sizeScale) {
  const int n = pb.n;
  const ValueBlocks<T>& values = pb.values->For<T>(*pb.scaled, factor);
  const int lowBits = std::min(n, kValueBlockBits);
  const std::size_t blockSize = std::size_t{1} << lowBits;
  const std::size_t blocks = std::size_t{1} << (n - lowBits);
  std::vector<T> lowX(blockSize, T(0)), highX(blocks, T(0));
  std::vector<std::uint64_t> lowW(blockSize, 0), highW(blocks, 0);
  for (std::size_t s = 1; s < blockSize; ++s) {
    const int i = std::countr_zero(s);
    lowX[s] = lowX[s & (s - 1)] + FromMpz<T>(X[i]);
    lowW[s] = AddMod(lowW[s & (s - 1)], w[i]);
  }
  for (std::size_t s = 1; s < blocks; ++s) {
    const int i = lowBits + std::countr_zero(s);
    highX[s] = highX[s & (s - 1)] + FromMpz<T>(X[i]);
    highW[s] = AddMod(highW[s & (s - 1)], w[i]);
  }
  const T cutAtStart = FromMpz<T>(threshold);
  const bool perCapita = pb.perCapita;
  std::vector<T> scale;
  for (const mpz_class& q : sizeScale) scale.push_back(FromMpz<T>(q));
  std::vector<int> lowSize(blockSize, 0);
  for (std::size_t s = 1; s < blockSize; ++s) lowSize[s] = std::popcount(s);
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  using Found = std::pair<T, std::uint64_t>;
  // Larger excess first, then the smaller mask, whatever the number of threads.
  auto before = [](const Found& a, const Found& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); };
  std::vector<Found> all;
  parallel::Failure failure;
  const int team = parallel::TeamFor(std::uint64_t{1} << n, kCoalitionsPerThread);
#pragma omp parallel num_threads(team) if (n >= kParallelFrom)
  {
    std::vector<Found> heap;  // the best kColumnsPerPass, the worst on top
    std::vector<T> scratch;
    T cut;
    failure.Run([&] { cut = cutAtStart; });
#pragma omp for schedule(dynamic, 16)
    for (std::size_t h = 0; h < blocks; ++h) {
      if (failure.Failed()) continue;
      failure.Run([&] {
        const T* v = values.Block(h * blockSize, blockSize, scratch);
        const T& base = highX[h];
        const std::uint64_t wBase = highW[h];
        const int highSize = std::popcount(h);
        for (std::size_t l = 0; l < blockSize; ++l) {
          T e = v[l] - lowX[l] - base;
          if (perCapita) e = e * scale[lowSize[l] + highSize];
          if (!(e > cut)) continue;
          const std::uint64_t mask = (h << lowBits) | l;
          if (mask == 0 || mask == grand || AddMod(lowW[l], wBase) == 0) continue;
          heap.emplace_back(e, mask);
          std::push_heap(heap.begin(), heap.end(), before);
          if (static_cast<int>(heap.size()) > kColumnsPerPass) {
            std::pop_heap(heap.begin(), heap.end(), before);
            heap.pop_back();
          }
          // A thread's masks increase, so a later tie with the worst loses to it.
          if (static_cast<int>(heap.size()) == kColumnsPerPass) cut = heap.front().first;
        }
      });
    }
    if (!failure.Failed()) {
#pragma omp critical
      failure.Run([&] { all.insert(all.end(), heap.begin(), heap.end()); });
    }
  }
  failure.Rethrow();
  std::sort(all.begin(), all.end(), before);
  if (static_cast<int>(all.size()) > kColumnsPerPass) all.resize(kColumnsPerPass);
  std::vector<std::uint64_t> masks;
  for (const Found& f : all) masks.push_back(f.second);
  return masks;
}

// A random cost w = Z r over the unsettled directions (r uniform in [-10^6, 10^6]), in the
// search's integers; empty where it outgrows 120 bits.
std::optional<std::vector<Wide>> RandomUnsettledCost(const Parametrisation& par, int n, std::mt19937_64& random) {
  std::vector<mpz_class> w(n, mpz_class(0));
  for (int j = 0; j < par.m; ++j) {
    const long r = static_cast<long>(random() % 2000001) - 1000000;
    for (int i = 0; i < n; ++i)
      if (sgn(par.Z[i][j]) != 0) w[i] += par.Z[i][j] * r;
  }
  mpz_class norm = 0;
  for (const mpz_class& e : w) norm += abs(e);
  if (mpz_sizeinbase(norm.get_mpz_t(), 2) >= 120) return std::nullopt;
  std::vector<Wide> c(n);
  for (int i = 0; i < n; ++i) c[i] = MpzToWide(w[i]);
  return c;
}

// Past the listing: unsettled coalitions of excess above t from the exact search over the
// players, as the cheapest for random costs w = Z r, both ways (w(S) != 0 proves S
// unsettled; a settled S costs 0 under every such w). Empty when none is found, and
// `failed` set when the search gave up or the numbers outgrew its integers. T: the search's
// integers, the scaled level d among them.
template <class T>
std::vector<Coalition> SearchedWith(const Problem& pb, const Parametrisation& par, CoalitionSearchOf<T>& search,
                                    const mpz_class& D, const mpq_class& t, std::mt19937_64& random,
                                    std::string& failed) {
  const int n = pb.n;
  const mpq_class scaledT = t * D;
  mpz_class below;
  mpz_fdiv_q(below.get_mpz_t(), scaledT.get_num_mpz_t(), scaledT.get_den_mpz_t());
  below += 1;  // E(S) > t D
  if constexpr (std::is_same_v<T, std::int64_t>) {
    if (!below.fits_slong_p()) {
      failed = "the LP's level needs more than 62 bits";
      return {};
    }
  } else if constexpr (std::is_same_v<T, __int128>) {
    if (mpz_sizeinbase(below.get_mpz_t(), 2) > 120) {
      failed = "the LP's level needs more than 120 bits";
      return {};
    }
  }
  const T d = FromMpz<T>(below);
  std::vector<Coalition> found;
  try {
    // Where the search lists the coalitions above t, the most violated of them at once,
    // as the pass over all coalitions does; w = Z r != 0 on S proves S unsettled.
    if (std::optional<std::vector<Wide>> c = RandomUnsettledCost(par, n, random)) {
      std::optional<std::vector<Coalition>> listed = search.Largest(*c, d, kColumnsPerPass);
      if (listed) return std::move(*listed);
    }
    for (int attempt = 0; attempt < kSearchCostsPerPass; ++attempt) {
      const std::optional<std::vector<Wide>> c = RandomUnsettledCost(par, n, random);
      if (!c) {
        failed = "the random costs outgrew 120 bits";
        return {};
      }
      // The cheapest is the better column; once its search has given up, any will do.
      auto price = [&](const std::vector<Wide>& cost) {
        if (pb.anyColumn) return search.AnyBelowZero(cost, d);
        try {
          return search.Cheapest(cost, d);
        } catch (const SearchGaveUp&) {
          pb.anyColumn = true;
          return search.AnyBelowZero(cost, d);
        }
      };
      std::optional<Coalition> s = price(*c);
      if (!s) s = price(Negated(*c));
      if (!s) break;  // every coalition above t is settled, but for a chance of 1 in ~10^6
      if (std::find(found.begin(), found.end(), *s) == found.end()) found.push_back(std::move(*s));
    }
  } catch (const SearchGaveUp&) {
    failed = "a search passed its node limit";
    return {};
  }
  return found;
}

// The search in 64-bit integers where the numbers fit, else the meet in the middle in wider ones.
std::vector<Coalition> SearchedCoalitions(const Problem& pb, const Parametrisation& par,
                                          const std::vector<mpq_class>& x, const mpq_class& t,
                                          std::mt19937_64& random, std::string& failed) {
  if (std::chrono::steady_clock::now() > pb.deadline) {
    failed = "its passes took more than " + std::to_string(static_cast<int>(kSearchSequenceSeconds)) + " s";
    return {};
  }
  mpz_class D;
  if (std::unique_ptr<CoalitionSearch> search = MakeCoalitionSearch(*pb.game, x, D))
    return SearchedWith(pb, par, *search, D, t, random, failed);
  if (pb.game->Rule) {
    failed = "the LP's payoffs need more than 62 bits at their common denominator";
    return {};
  }
  WideSearch wide = MakeWideSearch(*pb.game, x, D);
  if (wide.Narrow) return SearchedWith(pb, par, *wide.Narrow, D, t, random, failed);
  if (wide.Gmp) return SearchedWith(pb, par, *wide.Gmp, D, t, random, failed);
  failed = wide.Reason;
  return {};
}

std::vector<Coalition> ViolatedCoalitions(const Problem& pb, const Parametrisation& par,
                                          const std::vector<mpq_class>& y, const mpq_class& t,
                                          std::mt19937_64& random, std::string& failed) {
  const int n = pb.n;
  std::vector<mpq_class> x = par.x0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < par.m; ++j)
      if (sgn(par.Z[i][j]) != 0) x[i] += par.Z[i][j] * y[j];
  if (n > kListUpTo) return SearchedCoalitions(pb, par, x, t, random, failed);
  mpz_class D = Lcm(pb.scaled->Denominator, t.get_den());
  for (const mpq_class& xi : x) D = Lcm(D, xi.get_den());
  const mpz_class factor = D / pb.scaled->Denominator;
  std::vector<mpz_class> X;
  mpz_class bound = pb.scaled->Largest * factor;
  for (const mpq_class& xi : x) {
    X.push_back(xi.get_num() * (D / xi.get_den()));
    bound += abs(X.back());
  }
  mpz_class threshold = t.get_num() * (D / t.get_den());
  bound += abs(threshold);
  // Per capita: size k's excesses times L / k, the threshold times L (L = lcm(1..n)).
  std::vector<mpz_class> sizeScale;
  if (pb.perCapita) {
    mpz_class L = 1;
    for (int k = 1; k <= n; ++k) L = Lcm(L, mpz_class(k));
    sizeScale.assign(n + 1, mpz_class(0));
    for (int k = 1; k <= n; ++k) sizeScale[k] = L / k;
    threshold *= L;
    bound *= L;
  }
  std::vector<std::uint64_t> r(par.m), w(n, 0);
  for (auto& e : r) e = random() % SettledSpace::kPrime;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < par.m; ++j) {
      mpz_class z = par.Z[i][j] % SettledSpace::kPrime;  // may be negative
      if (sgn(z) < 0) z += SettledSpace::kPrime;
      w[i] = AddMod(w[i], MulMod(static_cast<std::uint64_t>(z.get_ui()), r[j]));
    }
  }
  std::vector<std::uint64_t> masks;
  if (bound < (mpz_class(1) << 62)) {
    masks = PassIn<std::int64_t>(pb, factor, X, threshold, w, sizeScale);
  } else if (bound < (mpz_class(1) << 125)) {
    masks = PassIn<__int128>(pb, factor, X, threshold, w, sizeScale);
  } else {
    masks = PassIn<mpz_class>(pb, factor, X, threshold, w, sizeScale);
  }
  std::vector<Coalition> found;
  for (std::uint64_t mask : masks) found.push_back(Coalition::FromMask(n, mask));
  return found;
}

// The dual LP of one level: maximise Cost . lambda, A lambda = (0, .., 0, 1), lambda >= 0,
// by a revised simplex with a dense rational basis inverse (m + 1 is at most 31).
struct DualSimplex {
  int R = 0;
  std::vector<Column> cols;
  std::vector<int> basis;  // column of each row; -1 - r for row r's artificial
  std::vector<std::vector<mpq_class>> Binv;
  std::vector<mpq_class> xB;
  long long pivots = 0;

  explicit DualSimplex(int rows) : R(rows) {
    basis.resize(R);
    Binv.assign(R, std::vector<mpq_class>(R, mpq_class(0)));
    xB.assign(R, mpq_class(0));
    for (int r = 0; r < R; ++r) {
      basis[r] = -1 - r;
      Binv[r][r] = 1;
    }
    xB[R - 1] = 1;
  }

  // Simplex multipliers for the costs of the basic columns (artificials: phase 1 cost).
  std::vector<mpq_class> Multipliers(bool phaseOne) const {
    std::vector<mpq_class> pi(R, mpq_class(0));
    for (int r = 0; r < R; ++r) {
      mpq_class c = basis[r] < 0 ? mpq_class(phaseOne ? -1 : 0) : (phaseOne ? mpq_class(0) : cols[basis[r]].Cost);
      if (sgn(c) == 0) continue;
      for (int k = 0; k < R; ++k)
        if (sgn(Binv[r][k]) != 0) pi[k] += c * Binv[r][k];
    }
    return pi;
  }

  mpq_class Reduced(const std::vector<mpq_class>& pi, int j, bool phaseOne) const {
    mpq_class rc = phaseOne ? mpq_class(0) : cols[j].Cost;
    for (int k = 0; k < R; ++k)
      if (sgn(cols[j].A[k]) != 0) rc -= pi[k] * cols[j].A[k];
    return rc;
  }

  std::vector<mpq_class> Direction(int j) const {
    std::vector<mpq_class> d(R, mpq_class(0));
    for (int r = 0; r < R; ++r)
      for (int k = 0; k < R; ++k)
        if (sgn(Binv[r][k]) != 0 && sgn(cols[j].A[k]) != 0) d[r] += Binv[r][k] * cols[j].A[k];
    return d;
  }

  void Pivot(int row, int j, const std::vector<mpq_class>& d) {
    const mpq_class inv = 1 / d[row];
    for (mpq_class& e : Binv[row]) e *= inv;
    xB[row] *= inv;
    for (int r = 0; r < R; ++r) {
      if (r == row || sgn(d[r]) == 0) continue;
      for (int k = 0; k < R; ++k)
        if (sgn(Binv[row][k]) != 0) Binv[r][k] -= d[r] * Binv[row][k];
      xB[r] -= d[r] * xB[row];
    }
    basis[row] = j;
    ++pivots;
  }

  // Ratio test over d > 0, ties to the smallest basic index (Bland); -1 when unbounded.
  int Leaving(const std::vector<mpq_class>& d) const {
    int leaving = -1;
    for (int r = 0; r < R; ++r) {
      if (sgn(d[r]) <= 0) continue;
      if (leaving < 0) {
        leaving = r;
        continue;
      }
      const int c = cmp(xB[r] * d[leaving], xB[leaving] * d[r]);
      if (c < 0 || (c == 0 && basis[r] < basis[leaving])) leaving = r;
    }
    return leaving;
  }

  // Pivots over the pool until it prices out; false on an unbounded ray or the pivot limit.
  // Dantzig's rule, Bland's after a run of degenerate pivots.
  bool Optimise(bool phaseOne, std::string& reason) {
    bool bland = false;
    int degenerate = 0;
    for (;;) {
      PollCancelled();
      if (pivots >= kMaxPivots) {
        reason = "the exact LP took too many pivots";
        return false;
      }
      const std::vector<mpq_class> pi = Multipliers(phaseOne);
      int entering = -1;
      mpq_class best = 0;
      std::vector<char> basic(cols.size(), 0);
      for (int b : basis)
        if (b >= 0) basic[b] = 1;
      for (std::size_t j = 0; j < cols.size(); ++j) {
        if (basic[j]) continue;
        const mpq_class rc = Reduced(pi, static_cast<int>(j), phaseOne);
        if (sgn(rc) <= 0) continue;
        if (entering < 0 || (!bland && rc > best)) {
          entering = static_cast<int>(j);
          best = rc;
          if (bland) break;
        }
      }
      if (entering < 0) return true;
      const std::vector<mpq_class> d = Direction(entering);
      const int row = Leaving(d);
      if (row < 0) {
        reason = "the exact LP's dual is unbounded, so a level LP is infeasible";
        return false;
      }
      if (sgn(xB[row]) == 0) {
        if (++degenerate > 2 * R) bland = true;
      } else {
        degenerate = 0;
        bland = false;
      }
      Pivot(row, entering, d);
    }
  }

  // After phase 1: artificials still basic (at 0) are pivoted out on any column that has a
  // nonzero entry in their row; false when a row has none.
  bool DriveOutArtificials() {
    for (int r = 0; r < R; ++r) {
      if (basis[r] >= 0) continue;
      bool out = false;
      std::vector<char> basic(cols.size(), 0);
      for (int b : basis)
        if (b >= 0) basic[b] = 1;
      for (std::size_t j = 0; j < cols.size() && !out; ++j) {
        if (basic[j]) continue;
        const std::vector<mpq_class> d = Direction(static_cast<int>(j));
        if (sgn(d[r]) == 0) continue;
        Pivot(r, static_cast<int>(j), d);
        out = true;
      }
      if (!out) return false;
    }
    return true;
  }
};

struct LevelSolution {
  bool Ok = false;
  std::string Reason;
  mpq_class Level;
  std::vector<Coalition> Tight;  // coalitions of positive lambda
  std::vector<int> TightPlayers;     // players of positive mu
};

// pool: the coalitions to start from; the ones the passes bring are added to it, for the
// next levels.
LevelSolution SolveLevel(const Problem& pb, const Parametrisation& par, std::vector<Coalition>& pool,
                         std::mt19937_64& random, ExactSequence& stats) {
  LevelSolution out;
  DualSimplex lp(par.m + 1);
  std::set<Coalition> inPool;
  std::vector<Coalition> unsettled;  // the settled ones leave the pool for good
  for (const Coalition& mask : pool) {
    if (!inPool.insert(mask).second) continue;
    Column c = CoalitionColumn(pb, par, mask);
    if (c.A.empty()) continue;
    lp.cols.push_back(std::move(c));
    unsettled.push_back(mask);
  }
  pool = std::move(unsettled);
  if (!pb.prenucleolus) {
    for (int i = 0; i < pb.n; ++i) {
      Column c = BoundColumn(pb, par, i);
      if (!c.A.empty()) lp.cols.push_back(std::move(c));
    }
  }
  const bool feasible = lp.Optimise(true, out.Reason);
  stats.Pivots += lp.pivots;
  if (!feasible) return out;
  for (int r = 0; r < lp.R; ++r) {
    if (lp.basis[r] < 0 && sgn(lp.xB[r]) != 0) {
      out.Reason = "the exact LP's columns allow no dual solution";
      return out;
    }
  }
  if (!lp.DriveOutArtificials()) {
    out.Reason = "the exact LP's columns do not reach full rank";
    return out;
  }
  for (;;) {
    const long long before = lp.pivots;
    const bool ok = lp.Optimise(false, out.Reason);
    stats.Pivots += lp.pivots - before;
    if (!ok) return out;
    const std::vector<mpq_class> pi = lp.Multipliers(false);
    const std::vector<mpq_class> y(pi.begin(), pi.begin() + par.m);
    ++stats.Passes;
    std::string failed;
    std::vector<Coalition> found = ViolatedCoalitions(pb, par, y, pi[par.m], random, failed);
    if (!failed.empty()) {
      out.Reason = "the search over the players for the exact LP's columns gave up: " + failed;
      return out;
    }
    std::size_t added = 0;
    for (const Coalition& mask : found) {
      if (!inPool.insert(mask).second) continue;
      pool.push_back(mask);
      Column c = CoalitionColumn(pb, par, mask);
      if (c.A.empty()) continue;
      lp.cols.push_back(std::move(c));
      ++added;
    }
    if (added == 0) {
      out.Level = pi[par.m];
      break;
    }
  }
  for (int r = 0; r < lp.R; ++r) {
    if (sgn(lp.xB[r]) <= 0) continue;
    const Column& c = lp.cols[lp.basis[r]];
    if (c.Player >= 0) {
      out.TightPlayers.push_back(c.Player);
    } else {
      out.Tight.push_back(c.Members);
    }
  }
  out.Ok = true;
  return out;
}

std::vector<int> Indicator(int n, const Coalition& mask) {
  std::vector<int> a(n, 0);
  for (int i = 0; i < n; ++i) a[i] = mask.Has(i) ? 1 : 0;
  return a;
}

}  // namespace

ExactSequence SolveExactSequence(const Game& game, const ExactVotingData* voting,
                                 const FixedStructure& hint) {
  ExactSequence result;
  const int n = game.Players;
  if (n > kListUpTo && (game.Kind != GameKind::Voting || hint.PerCapita)) {
    result.Reason = "the exact sequence past " + std::to_string(kListUpTo) +
                    " players prices by a search over a voting game's players, not per capita";
    return result;
  }
  ExactVotingData ownVoting;
  if (game.Kind == GameKind::Voting && !voting) {
    ownVoting = ExactVotingNumbers(game);
    voting = &ownVoting;
  }
  std::optional<ScaledGame> scaled;
  if (n <= kListUpTo) scaled = ScaledGame::Make(game, voting);
  ValueCache values;
  Problem pb;
  pb.values = &values;
  pb.game = &game;
  pb.voting = voting;
  pb.scaled = scaled ? &*scaled : nullptr;
  pb.n = n;
  pb.prenucleolus = hint.Prenucleolus;
  pb.perCapita = hint.PerCapita;
  pb.bounds = ExactSingletonValues(game, voting);
  if (n > kListUpTo)
    pb.deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(kSearchSequenceSeconds));
  Coalition grand(n);
  for (int i = 0; i < n; ++i) grand.Add(i);

  FixedRows fixed;
  fixed.n = n;
  fixed.Add(Indicator(n, grand), ValueOf(pb, grand));
  if (n == 1) {
    result.Payoffs = {fixed.rows[0][n]};
    result.Solved = true;
    return result;
  }
  if (!pb.prenucleolus) {
    mpq_class least = 0;
    for (const mpq_class& b : pb.bounds) least += b;
    if (least > ValueOf(pb, grand)) {
      result.Reason = "the game has no imputation";
      return result;
    }
  }
  // Seeds: each singleton with its complement (together they make the dual feasible),
  // and whatever the floating-point run fixed.
  std::vector<Coalition> pool;
  for (int i = 0; i < n; ++i) {
    Coalition single(n), rest = grand;
    single.Add(i);
    rest.Remove(i);
    pool.push_back(single);
    pool.push_back(rest);
  }
  for (const auto& level : hint.CoalitionsAtLevel)
    for (const Coalition& s : level) {
      if (s.Words.size() != grand.Words.size() || s.Size() == 0 || s.Size() == n) continue;
      bool inside = true;
      for (std::size_t w = 0; w < s.Words.size(); ++w) inside = inside && (s.Words[w] & ~grand.Words[w]) == 0;
      if (inside) pool.push_back(s);
    }

  std::mt19937_64 random(0x6578616374ULL);
  while (fixed.Rank() < n) {
    PollCancelled();
    const Parametrisation par = Parametrise(fixed);
    LevelSolution level = SolveLevel(pb, par, pool, random, result);
    if (!level.Ok) {
      result.Reason = level.Reason;
      return result;
    }
    ++result.Lps;
    result.Levels.push_back(level.Level);
    const int rank = fixed.Rank();
    for (const Coalition& mask : level.Tight)
      fixed.Add(Indicator(n, mask), ValueOf(pb, mask) - Weight(pb, mask) * level.Level);
    for (int i : level.TightPlayers) {
      std::vector<int> unit(n, 0);
      unit[i] = 1;
      fixed.Add(unit, pb.bounds[i]);
    }
    if (fixed.Rank() == rank) {
      result.Reason = "an exact LP fixed nothing new";
      return result;
    }
  }
  result.Payoffs.assign(n, mpq_class(0));
  for (std::size_t r = 0; r < fixed.rows.size(); ++r) result.Payoffs[fixed.pivots[r]] = fixed.rows[r][n];
  result.Solved = true;
  return result;
}

}  // namespace nucleolus
