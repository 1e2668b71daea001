// The power indices of voting studies, counted exactly. Deegan-Packel and Holler's public
// good index count the minimal winning coalitions (those whose every member is critical),
// Johnston the winning coalitions by their critical members, Coleman's measures the swings
// against the winning and the losing coalitions. A voting game of up to kIndexListPlayers
// players is listed coalition by coalition; a larger one with integer weights is counted by
// tables over the weights below the quota:
//   a minimal winning coalition S has a lightest member j (the last of S with the players
//   sorted by falling weight), and S \ j is a coalition T of the players before j with
//   q - w_j <= w(T) <= q - 1. With N_j[s][w] the coalitions of those players by size and
//   weight, j's own count is a window sum of N_j; an earlier player i's is the window sum,
//   shifted by w_i, of the counts without i, which unroll as in the swing table into an
//   alternating sum of window sums of N_j, N_-i[s][w] = sum_k (-1)^k N_j[s-k][w - k w_i].
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "concepts/concept_tables.hpp"
#include "concepts/more_concepts.hpp"
#include "parallel/team.hpp"
#include "concepts/power_values.hpp"

namespace nucleolus {
namespace {

// Players at most that are listed even when a weight table could count them.
constexpr int kListAlwaysPlayers = 20;
// Players from which the listing runs on every core.
constexpr int kParallelListPlayers = 16;
// Cells of a minimal-winning table (size by weight below the quota), at most.
constexpr std::int64_t kMaxIndexTableCells = 40'000'000;

struct Counts {
  std::vector<std::vector<mpz_class>> Minimal;  // [i][s]: minimal winning S with i, |S| = s
  std::vector<std::vector<mpz_class>>
      Critical;                   // [i][c]: winning S, i critical, c critical members
  std::vector<mpz_class> Swings;  // [i]
  mpz_class Winning = 0;
  mpz_class Coalitions = 0;  // 2^n
  std::string Method;
};

Counts Listed(const Game& game, bool johnston) {
  const int n = game.Players;
  const std::vector<std::uint8_t> wins = WinningTable(game);
  // Flat [i][s] counts, each thread its own, added up at the end.
  const std::size_t cells = static_cast<std::size_t>(n) * (n + 1);
  std::vector<std::uint64_t> minimal(cells, 0), critical(cells, 0), swings(n, 0);
  std::uint64_t winning = 0;
  const std::int64_t size = static_cast<std::int64_t>(wins.size());
  // Each thread's counts, allocated before the region, which then allocates nothing.
  const int threads = n >= kParallelListPlayers ? parallel::Team() : 1;
  std::vector<std::vector<std::uint64_t>> minimals(threads, std::vector<std::uint64_t>(cells, 0));
  std::vector<std::vector<std::uint64_t>> criticals(threads, std::vector<std::uint64_t>(cells, 0));
  std::vector<std::vector<std::uint64_t>> swingses(threads, std::vector<std::uint64_t>(n, 0));
#pragma omp parallel num_threads(threads)
  {
    const int me = omp_get_thread_num();
    std::vector<std::uint64_t>& myMinimal = minimals[me];
    std::vector<std::uint64_t>& myCritical = criticals[me];
    std::vector<std::uint64_t>& mySwings = swingses[me];
    std::uint64_t myWinning = 0;
#pragma omp for schedule(static)
    for (std::int64_t m = 1; m < size; ++m) {
      const std::uint64_t s = static_cast<std::uint64_t>(m);
      if (!wins[s]) continue;
      ++myWinning;
      std::uint64_t crit = 0;
      for (std::uint64_t bits = s; bits; bits &= bits - 1) {
        const std::uint64_t low = bits & (~bits + 1);
        if (!wins[s ^ low]) crit |= low;
      }
      const int c = std::popcount(crit);
      for (std::uint64_t bits = crit; bits; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        ++mySwings[i];
        if (johnston) ++myCritical[static_cast<std::size_t>(i) * (n + 1) + c];
      }
      if (crit == s) {
        const int members = std::popcount(s);
        for (std::uint64_t bits = s; bits; bits &= bits - 1)
          ++myMinimal[static_cast<std::size_t>(std::countr_zero(bits)) * (n + 1) + members];
      }
    }
#pragma omp critical(nucleolus_voting_indices)
    {
      for (std::size_t k = 0; k < cells; ++k)
        minimal[k] += myMinimal[k], critical[k] += myCritical[k];
      for (int i = 0; i < n; ++i) swings[i] += mySwings[i];
      winning += myWinning;
    }
  }
  Counts k;
  k.Method = "coalition listing";
  k.Minimal.assign(n, std::vector<mpz_class>(n + 1));
  k.Critical.assign(n, std::vector<mpz_class>(n + 1));
  for (int i = 0; i < n; ++i) {
    for (int s = 0; s <= n; ++s) {
      k.Minimal[i][s] =
          mpz_class(std::to_string(minimal[static_cast<std::size_t>(i) * (n + 1) + s]));
      k.Critical[i][s] =
          mpz_class(std::to_string(critical[static_cast<std::size_t>(i) * (n + 1) + s]));
    }
    k.Swings.push_back(mpz_class(std::to_string(swings[i])));
  }
  k.Winning = mpz_class(std::to_string(winning));
  k.Coalitions = mpz_class(1) << n;
  return k;
}

// Whether the tables can count the game: integer weights reaching the quota, in bounds.
bool TablesFit(const Game& game, std::vector<std::int64_t>& weights, std::int64_t& quota,
               VotingIndex which) {
  if (!ScaledIntegerWeights(game, weights, quota)) return false;
  const std::int64_t total = std::accumulate(weights.begin(), weights.end(), std::int64_t{0});
  if (quota > total) return true;  // only N wins
  const bool minimal = which == VotingIndex::DeeganPackel || which == VotingIndex::PublicGood;
  if (which == VotingIndex::Johnston) {
    const std::int64_t work = CriticalTableWork(weights, quota);
    const std::int64_t top = *std::max_element(weights.begin(), weights.end());
    return work >= 0 && work <= kMaxIndexTableWork &&
           static_cast<double>(quota + top) * (static_cast<double>(weights.size()) + 1) <=
               kMaxIndexTableCells;
  }
  if (!minimal) {
    const std::int64_t work = WinningTableWork(weights, quota);
    return quota <= kMaxIndexTableCells && work >= 0 && work <= kMaxIndexTableWork;
  }
  const std::int64_t work = MinimalWinningTableWork(weights, quota);
  return work >= 0 && work <= kMaxIndexTableWork &&
         static_cast<double>(quota) * (static_cast<double>(weights.size()) + 1) <=
             kMaxIndexTableCells;
}

Counts Tabled(const Game& game, const std::vector<std::int64_t>& weights, std::int64_t quota,
              VotingIndex which) {
  const int n = game.Players;
  Counts k;
  k.Method = "weight table";
  k.Coalitions = mpz_class(1) << n;
  const std::int64_t total = std::accumulate(weights.begin(), weights.end(), std::int64_t{0});
  if (quota > total) {
    // v(N) = 1 alone: N is the one winning coalition, minimal, every member critical in it.
    k.Winning = 1;
    k.Minimal.assign(n, std::vector<mpz_class>(n + 1, 0));
    for (auto& row : k.Minimal) row[n] = 1;
    k.Critical = k.Minimal;
    k.Swings.assign(n, 1);
    return k;
  }
  if (which == VotingIndex::Johnston) {
    k.Critical = CriticalByTable(weights, quota);
    return k;
  }
  if (which == VotingIndex::ColemanPrevent || which == VotingIndex::ColemanInitiate) {
    k.Winning = WinningByTable(weights, quota);
    k.Swings = BanzhafValue(game).Swings;
  } else {
    k.Minimal = MinimalWinningByTable(weights, quota);
  }
  return k;
}

Counts CountsOf(const Game& game, VotingIndex which) {
  if (game.Kind != GameKind::Voting)
    RefuseConcept(game, "the voting power indices are for voting games (--voting or a rule file)");
  const bool johnston = which == VotingIndex::Johnston;
  std::vector<std::int64_t> weights;
  std::int64_t quota = 0;
  if (game.Players <= kListAlwaysPlayers) return Listed(game, johnston);
  if (TablesFit(game, weights, quota, which)) return Tabled(game, weights, quota, which);
  if (game.Players <= kIndexListPlayers) return Listed(game, johnston);
  RefuseConcept(game,
                std::string(game.Rule ? "a game of several rules has no weight table"
                                      : "its weights make a table past the limits (" +
                                            std::to_string(kMaxIndexTableWork) + " additions, " +
                                            std::to_string(kMaxIndexTableCells) + " cells)") +
                    ", and " + std::to_string(game.Players) +
                    " players are too many to list every coalition (at most " +
                    std::to_string(kIndexListPlayers) + ")");
}

mpq_class Ratio(const mpz_class& a, const mpz_class& b) {
  mpq_class q(a, b);
  q.canonicalize();
  return q;
}

}  // namespace

std::int64_t MinimalWinningTableWork(const std::vector<std::int64_t>& weights, std::int64_t quota) {
  // Per player j: the prefix sums and the update over j rows of q cells, and the window
  // sums; each cell as many words as the counts, below 2^n, take.
  const double m = static_cast<double>(weights.size());
  const double words = std::floor(m / 64) + 1;
  const double work = (m * (m + 1) * static_cast<double>(quota) + m * m * m) * words;
  return work >= 4.6e18 ? -1 : static_cast<std::int64_t>(work);
}

std::int64_t WinningTableWork(const std::vector<std::int64_t>& weights, std::int64_t quota) {
  const double m = static_cast<double>(weights.size());
  const double work = m * static_cast<double>(quota) * (std::floor(m / 64) + 1);
  return work >= 4.6e18 ? -1 : static_cast<std::int64_t>(work);
}

mpz_class WinningByTable(const std::vector<std::int64_t>& weights, std::int64_t quota) {
  std::vector<mpz_class> count(static_cast<std::size_t>(quota), 0);  // coalitions by weight < q
  count[0] = 1;
  for (std::int64_t w : weights) {
    if (w == 0) {
      for (mpz_class& c : count) c *= 2;
      continue;
    }
    for (std::int64_t x = quota - 1; x >= w; --x) count[x] += count[x - w];
  }
  mpz_class losing = 0;
  for (const mpz_class& c : count) losing += c;
  return (mpz_class(1) << static_cast<mp_bitcnt_t>(weights.size())) - losing;
}

std::vector<std::vector<mpz_class>> MinimalWinningByTable(const std::vector<std::int64_t>& weights,
                                                          std::int64_t quota) {
  const int n = static_cast<int>(weights.size());
  std::vector<std::vector<mpz_class>> result(n, std::vector<mpz_class>(n + 1, 0));
  std::vector<int> order;
  for (int i = 0; i < n; ++i)
    if (weights[i] > 0) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return weights[a] > weights[b]; });
  const int m = static_cast<int>(order.size());
  const std::size_t q = static_cast<std::size_t>(quota);
  std::vector<mpz_class> table(static_cast<std::size_t>(m + 1) * q, 0);  // N[s][w]
  std::vector<mpz_class> prefix(static_cast<std::size_t>(m + 1) * q, 0);
  table[0] = 1;
  mpz_class sum, term;
  for (int j = 0; j < m; ++j) {
    const std::int64_t wj = weights[order[j]];
    // Prefix sums over the weights of rows 0..j.
    for (int s = 0; s <= j; ++s) {
      mpz_class* p = &prefix[static_cast<std::size_t>(s) * q];
      const mpz_class* t = &table[static_cast<std::size_t>(s) * q];
      p[0] = t[0];
      for (std::size_t w = 1; w < q; ++w)
        mpz_add(p[w].get_mpz_t(), p[w - 1].get_mpz_t(), t[w].get_mpz_t());
    }
    // Sum of N_j[s][w] over a <= w <= b (rows 0..j).
    const auto window = [&](int s, std::int64_t a, std::int64_t b, mpz_class& out, bool add) {
      if (s < 0 || b < 0 || a > b) return;
      a = std::max<std::int64_t>(a, 0);
      const mpz_class* p = &prefix[static_cast<std::size_t>(s) * q];
      if (add) {
        out += p[b];
        if (a > 0) out -= p[a - 1];
      } else {
        out -= p[b];
        if (a > 0) out += p[a - 1];
      }
    };
    const std::int64_t lo = quota - wj, hi = quota - 1;
    for (int s = 0; s <= j; ++s) {
      sum = 0;
      window(s, lo, hi, sum, true);
      result[order[j]][s + 1] += sum;
    }
    // Earlier players, once per distinct weight (equal weights count alike).
    for (int g = 0; g < j;) {
      const std::int64_t wi = weights[order[g]];
      int end = g;
      while (end < j && weights[order[end]] == wi) ++end;
      for (int s = 1; s <= j; ++s) {  // |T| = s with i in T: T \ i has s - 1 players
        sum = 0;
        for (int k = 0; k <= s - 1; ++k) {
          const std::int64_t shift = wi * (k + 1);
          if (hi - shift < 0) break;
          window(s - 1 - k, lo - shift, hi - shift, sum, k % 2 == 0);
        }
        if (sgn(sum) == 0) continue;
        for (int x = g; x < end; ++x) result[order[x]][s + 1] += sum;
      }
      g = end;
    }
    // Player j joins the table.
    for (int s = j; s >= 0; --s) {
      mpz_class* to = &table[static_cast<std::size_t>(s + 1) * q];
      const mpz_class* from = &table[static_cast<std::size_t>(s) * q];
      for (std::int64_t w = quota - 1; w >= wj; --w)
        if (sgn(from[w - wj]) != 0) to[w] += from[w - wj];
    }
  }
  return result;
}

std::int64_t CriticalTableWork(const std::vector<std::int64_t>& weights, std::int64_t quota) {
  // Every prefix h joins the heavy table (h rows of q + max w cells); a prefix that can be the
  // heavy set (a change of weight follows it) adds, per group of equal heavy weights, a
  // removal and a dot product over the same rows. Each cell as many words as 2^n takes.
  std::vector<std::int64_t> sorted(weights);
  std::sort(sorted.rbegin(), sorted.rend());
  const double width = static_cast<double>(quota + sorted.front());
  const double words = std::floor(static_cast<double>(sorted.size()) / 64) + 1;
  double work = 0, groups = 0;
  for (std::size_t h = 1; h <= sorted.size() && sorted[h - 1] > 0; ++h) {
    if (h == 1 || sorted[h - 1] != sorted[h - 2]) ++groups;
    const bool boundary = h == sorted.size() || sorted[h] != sorted[h - 1];
    work += static_cast<double>(h) * width * (1 + (boundary ? 2 * groups : 0));
  }
  work *= words;
  return work >= 4.6e18 ? -1 : static_cast<std::int64_t>(work);
}

std::vector<std::vector<mpz_class>> CriticalByTable(const std::vector<std::int64_t>& weights,
                                                    std::int64_t quota) {
  // A member k of a winning S is critical when w_k > t = w(S) - q: with the players sorted
  // by falling weight, the critical members are S's part of the heavy prefix H of those
  // heavier than t. For each prefix H (h players) the t that make it the heavy set form an
  // interval, so W = w(S) runs over [q + lo, q + hi]; S = A u B with A in H (c = |A|
  // critical members) and B among the rest, counted by a table of H by size and weight and
  // one of the rest by weight.
  const int n = static_cast<int>(weights.size());
  std::vector<std::vector<mpz_class>> result(n, std::vector<mpz_class>(n + 1, 0));
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return weights[a] > weights[b]; });
  const std::int64_t top = weights[order[0]];
  const std::size_t width = static_cast<std::size_t>(quota + top);  // weights 0 .. q + max w - 1
  std::vector<mpz_class> heavy(static_cast<std::size_t>(n + 1) * width, 0);  // [c][x]
  heavy[0] = 1;
  std::vector<mpz_class> light(width, 0), prefix(width, 0), window(width, 0), without(heavy.size());
  light[0] = 1;
  for (int k = 0; k < n; ++k) {  // every player starts light
    const std::int64_t w = weights[order[k]];
    if (w == 0) {
      for (mpz_class& c : light) c *= 2;
      continue;
    }
    for (std::int64_t x = static_cast<std::int64_t>(width) - 1; x >= w; --x)
      light[x] += light[x - w];
  }
  mpz_class sum;
  for (int h = 1; h <= n && weights[order[h - 1]] > 0; ++h) {
    const int joined = order[h - 1];
    const std::int64_t wj = weights[joined];
    // Player h - 1 leaves the light table and joins the heavy one.
    for (std::int64_t x = wj; x < static_cast<std::int64_t>(width); ++x) light[x] -= light[x - wj];
    for (int c = h - 1; c >= 0; --c) {
      mpz_class* to = &heavy[static_cast<std::size_t>(c + 1) * width];
      const mpz_class* from = &heavy[static_cast<std::size_t>(c) * width];
      for (std::int64_t x = static_cast<std::int64_t>(width) - 1; x >= wj; --x)
        if (sgn(from[x - wj]) != 0) to[x] += from[x - wj];
    }
    const std::int64_t lo = h < n ? weights[order[h]] : 0, hi = wj - 1;
    if (lo > hi) continue;  // an equal weight follows: this prefix is never the heavy set
    prefix[0] = light[0];
    for (std::size_t y = 1; y < width; ++y)
      mpz_add(prefix[y].get_mpz_t(), prefix[y - 1].get_mpz_t(), light[y].get_mpz_t());
    // window[x]: the light parts B with w(B) in [q + lo - x, q + hi - x].
    for (std::int64_t x = 0; x < static_cast<std::int64_t>(width); ++x) {
      const std::int64_t b = quota + hi - x, a = quota + lo - x;
      window[x] = 0;
      if (b < 0) continue;
      window[x] = prefix[std::min<std::int64_t>(b, static_cast<std::int64_t>(width) - 1)];
      if (a > 0)
        window[x] -= prefix[std::min<std::int64_t>(a - 1, static_cast<std::int64_t>(width) - 1)];
    }
    for (int g = 0; g < h;) {
      const std::int64_t wi = weights[order[g]];
      int end = g;
      while (end < h && weights[order[end]] == wi) ++end;
      // The heavy table without one player of weight wi, row by row.
      for (int c = 0; c < h; ++c) {
        mpz_class* d = &without[static_cast<std::size_t>(c) * width];
        const mpz_class* t = &heavy[static_cast<std::size_t>(c) * width];
        for (std::size_t x = 0; x < width; ++x) {
          d[x] = t[x];
          if (c > 0 && x >= static_cast<std::size_t>(wi))
            d[x] -= without[static_cast<std::size_t>(c - 1) * width + x - wi];
        }
      }
      // i in A: A \ i has c - 1 heavy players and weight x - wi.
      for (int c = 1; c <= h; ++c) {
        sum = 0;
        const mpz_class* d = &without[static_cast<std::size_t>(c - 1) * width];
        for (std::size_t x = static_cast<std::size_t>(wi); x < width; ++x)
          if (sgn(d[x - wi]) != 0 && sgn(window[x]) != 0) sum += d[x - wi] * window[x];
        if (sgn(sum) == 0) continue;
        for (int k = g; k < end; ++k) result[order[k]][c] += sum;
      }
      g = end;
    }
  }
  return result;
}

ConceptPoint VotingPowerIndex(const Game& game, VotingIndex which) {
  const int n = game.Players;
  const Counts k = CountsOf(game, which);
  ConceptPoint p;
  p.Method = k.Method;
  switch (which) {
    case VotingIndex::DeeganPackel:
    case VotingIndex::PublicGood: {
      // Each minimal winning coalition has |S| members: their count is sum_i count_i[s] / s.
      mpz_class coalitions = 0, memberships = 0;
      for (int s = 1; s <= n; ++s) {
        mpz_class members = 0;
        for (int i = 0; i < n; ++i) members += k.Minimal[i][s];
        memberships += members;
        coalitions += members / s;
      }
      for (int i = 0; i < n; ++i) {
        mpz_class count = 0;
        mpq_class share = 0;
        for (int s = 1; s <= n; ++s) {
          count += k.Minimal[i][s];
          if (sgn(k.Minimal[i][s]) != 0) share += Ratio(k.Minimal[i][s], s);
        }
        p.Counts.push_back(count);
        p.Values.push_back(which == VotingIndex::PublicGood ? Ratio(count, memberships)
                                                            : mpq_class(share / coalitions));
      }
      p.Total = which == VotingIndex::PublicGood ? memberships : coalitions;
      break;
    }
    case VotingIndex::Johnston: {
      // The vulnerable coalitions (some member critical), each shared among its c critical members.
      mpz_class vulnerable = 0;
      for (int c = 1; c <= n; ++c) {
        mpz_class members = 0;
        for (int i = 0; i < n; ++i) members += k.Critical[i][c];
        vulnerable += members / c;
      }
      for (int i = 0; i < n; ++i) {
        mpq_class share = 0;
        mpz_class count = 0;
        for (int c = 1; c <= n; ++c) {
          count += k.Critical[i][c];
          if (sgn(k.Critical[i][c]) != 0) share += Ratio(k.Critical[i][c], c);
        }
        p.Counts.push_back(count);
        p.Values.push_back(share / vulnerable);
      }
      p.Total = vulnerable;
      break;
    }
    case VotingIndex::ColemanPrevent:
    case VotingIndex::ColemanInitiate: {
      p.Total =
          which == VotingIndex::ColemanPrevent ? k.Winning : mpz_class(k.Coalitions - k.Winning);
      for (int i = 0; i < n; ++i) {
        p.Counts.push_back(k.Swings[i]);
        p.Values.push_back(Ratio(k.Swings[i], p.Total));
      }
      break;
    }
  }
  return p;
}

}  // namespace nucleolus
