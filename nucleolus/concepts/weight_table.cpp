// Swing counts of a voting game from one table of coalition counts by size and weight,
// N[s][w] for w below the quota q (a 0/1 knapsack count over all players). The counts
// without player i follow from N[s][w] = N_-i[s][w] + N_-i[s-1][w - w_i], so the window
// sum over w in [q - w_i, q - 1] that counts i's swings of size s unrolls into an
// alternating sum of window sums of N itself, each two prefix sums:
//     K_i[s] = sum_k (-1)^k (P[s-k][q-1-k w_i] - P[s-k][q-1-(k+1) w_i]),
// so a player costs O(n min(n, q / w_i)) after the table, and players of equal weight
// share their counts. Cells are fixed-width integers of L words modulo 2^(64 L) with
// 64 L > n: every count and prefix sum is below 2^(n+1), so each sum of the unrolled
// form comes out exact even where the terms wrap.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "concepts/power_values.hpp"

namespace nucleolus {
namespace {

// Words of the size-by-weight table from which its update runs on every core: below it
// the work of a player is too small for a barrier, which on a busy machine can cost
// milliseconds.
constexpr std::int64_t kParallelTableWords = std::int64_t{1} << 22;

using Word = std::uint64_t;

template <int L>
void AddCellsFixed(Word* dst, const Word* src, std::int64_t count) {
  for (std::int64_t c = 0; c < count; ++c) {
    unsigned long long carry = 0;
    for (int k = 0; k < L; ++k) {
      const unsigned __int128 sum = static_cast<unsigned __int128>(dst[k]) + src[k] + carry;
      dst[k] = static_cast<Word>(sum);
      carry = static_cast<unsigned long long>(sum >> 64);
    }
    dst += L;
    src += L;
  }
}

void AddCellsAny(Word* dst, const Word* src, std::int64_t count, int L) {
  for (std::int64_t c = 0; c < count; ++c) {
    unsigned long long carry = 0;
    for (int k = 0; k < L; ++k) {
      const unsigned __int128 sum = static_cast<unsigned __int128>(dst[k]) + src[k] + carry;
      dst[k] = static_cast<Word>(sum);
      carry = static_cast<unsigned long long>(sum >> 64);
    }
    dst += L;
    src += L;
  }
}

// dst[c] += src[c] for count cells of L words.
void AddCells(Word* dst, const Word* src, std::int64_t count, int L) {
  switch (L) {
    case 1: return AddCellsFixed<1>(dst, src, count);
    case 2: return AddCellsFixed<2>(dst, src, count);
    case 3: return AddCellsFixed<3>(dst, src, count);
    case 4: return AddCellsFixed<4>(dst, src, count);
    case 5: return AddCellsFixed<5>(dst, src, count);
    case 6: return AddCellsFixed<6>(dst, src, count);
    case 7: return AddCellsFixed<7>(dst, src, count);
    case 8: return AddCellsFixed<8>(dst, src, count);
    case 12: return AddCellsFixed<12>(dst, src, count);
    case 16: return AddCellsFixed<16>(dst, src, count);
    default: return AddCellsAny(dst, src, count, L);
  }
}

// acc += sign * (a - b), modulo 2^(64 L); a null operand is 0.
void AddDifference(std::vector<Word>& acc, const Word* a, const Word* b, bool subtract) {
  const int L = static_cast<int>(acc.size());
  std::vector<Word> d(L, 0);
  unsigned long long borrow = 0;
  for (int k = 0; k < L; ++k) {
    const Word x = a ? a[k] : 0, y = b ? b[k] : 0;
    const unsigned __int128 diff = static_cast<unsigned __int128>(x) - y - borrow;
    d[k] = static_cast<Word>(diff);
    borrow = (diff >> 64) != 0 ? 1 : 0;
  }
  if (subtract) {
    borrow = 0;
    for (int k = 0; k < L; ++k) {
      const unsigned __int128 diff = static_cast<unsigned __int128>(acc[k]) - d[k] - borrow;
      acc[k] = static_cast<Word>(diff);
      borrow = (diff >> 64) != 0 ? 1 : 0;
    }
  } else {
    unsigned long long carry = 0;
    for (int k = 0; k < L; ++k) {
      const unsigned __int128 sum = static_cast<unsigned __int128>(acc[k]) + d[k] + carry;
      acc[k] = static_cast<Word>(sum);
      carry = static_cast<unsigned long long>(sum >> 64);
    }
  }
}

mpz_class FromWords(const std::vector<Word>& words) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), words.size(), -1, sizeof(Word), 0, 0, words.data());
  return v;
}

// The table: row s holds weights [Low[s], quota) of L words per cell.
struct Table {
  int L = 1;
  std::int64_t Quota = 0;
  std::vector<std::int64_t> Low;         // least weight of s players, per row
  std::vector<std::vector<Word>> Rows;   // [s]

  // P[s][w] after the prefix sums, null for 0.
  const Word* At(std::int64_t s, std::int64_t w) const {
    if (s < 0 || s >= static_cast<std::int64_t>(Rows.size()) || w < Low[s]) return nullptr;
    return Rows[s].data() + (w - Low[s]) * L;
  }
};

int WordsFor(int players) { return players / 64 + 1; }  // counts below 2^(n+1)

// The rows a table needs: the least weight of s players stays below the quota.
std::vector<std::int64_t> RowStarts(const std::vector<std::int64_t>& weights, std::int64_t quota,
                                    bool bySize) {
  if (!bySize) return {0};
  std::vector<std::int64_t> sorted = weights;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::int64_t> low{0};
  for (std::int64_t w : sorted) {
    if (low.back() + w >= quota) break;
    low.push_back(low.back() + w);
  }
  return low;
}

// Adds the players one by one to the size-by-weight table. Rows are split into bands of
// about equal cells, one per thread, each updated from the top down so that its rows'
// sources are still the old ones; a band's lowest row reads the row below it from a
// copy its owner made before the update, which leaves one barrier per player.
void AddPlayers(Table& t, const std::vector<std::int64_t>& weights) {
  const int rows = static_cast<int>(t.Rows.size());
  if (rows < 2) return;
  const int L = t.L;
  const std::int64_t quota = t.Quota;
  std::int64_t words = 0;
  for (const auto& row : t.Rows) words += static_cast<std::int64_t>(row.size());
  const int threads = words >= kParallelTableWords ? std::min(omp_get_max_threads(), rows - 1) : 1;
  // Band b holds rows [first[b], first[b + 1]).
  std::vector<int> first{1};
  {
    std::int64_t sum = 0;
    const std::int64_t share = (words - static_cast<std::int64_t>(t.Rows[0].size())) / threads + 1;
    for (int s = 1; s < rows; ++s) {
      sum += static_cast<std::int64_t>(t.Rows[s].size());
      const int left = rows - 1 - s;  // rows after s
      const int bandsLeft = threads - static_cast<int>(first.size());
      if (bandsLeft > 0 && left > 0 && (sum >= share * static_cast<std::int64_t>(first.size()) || left == bandsLeft))
        first.push_back(s + 1);
    }
    first.push_back(rows);
  }
  const int bands = static_cast<int>(first.size()) - 1;
  // copies[b][parity]: the row below band b before the current player's update.
  std::vector<std::array<std::vector<Word>, 2>> copies(bands);
#pragma omp parallel num_threads(bands)
  {
    const int b = omp_get_thread_num();
    const int low = first[b], high = first[b + 1] - 1;
    for (std::size_t j = 0; j < weights.size(); ++j) {
      const int parity = static_cast<int>(j % 2);
      if (b + 1 < bands) copies[b + 1][parity] = t.Rows[high];
#pragma omp barrier
      const std::int64_t d = weights[j];
      const int top = std::min(static_cast<int>(j) + 1, high);
      for (int s = top; s >= low; --s) {
        const std::int64_t from = std::max(t.Low[s], t.Low[s - 1] + d);
        if (from >= quota) continue;
        const std::vector<Word>& below = s == low && b > 0 ? copies[b][parity] : t.Rows[s - 1];
        Word* dst = t.Rows[s].data() + (from - t.Low[s]) * L;
        const Word* src = below.data() + (from - d - t.Low[s - 1]) * L;
        AddCells(dst, src, quota - from, L);
      }
    }
  }
}

Table BuildTable(const std::vector<std::int64_t>& weights, std::int64_t quota, bool bySize) {
  Table t;
  const int n = static_cast<int>(weights.size());
  t.L = WordsFor(n);
  t.Quota = quota;
  t.Low = RowStarts(weights, quota, bySize);
  const int rows = static_cast<int>(t.Low.size());
  t.Rows.resize(rows);
  for (int s = 0; s < rows; ++s) t.Rows[s].assign((quota - t.Low[s]) * t.L, 0);
  t.Rows[0][0] = 1;
  const int L = t.L;
  if (!bySize) {
    // One row over all sizes: descending weights keep each source cell before its update.
    std::vector<Word>& row = t.Rows[0];
    for (std::int64_t d : weights) {
      if (d == 0) {
        // Each coalition comes with and without the player at the same weight.
        const std::vector<Word> before = row;
        AddCells(row.data(), before.data(), quota, L);
        continue;
      }
      for (std::int64_t w = quota - 1; w >= d; --w) AddCells(&row[w * L], &row[(w - d) * L], 1, L);
    }
  } else {
    AddPlayers(t, weights);
  }
  // Prefix sums along each row.
#pragma omp parallel for schedule(dynamic) if (rows > 1 && t.Rows[0].size() * rows >= kParallelTableWords)
  for (int s = 0; s < rows; ++s) {
    std::vector<Word>& row = t.Rows[s];
    const std::int64_t cells = static_cast<std::int64_t>(row.size()) / L;
    for (std::int64_t c = 1; c < cells; ++c) AddCells(&row[c * L], &row[(c - 1) * L], 1, L);
  }
  return t;
}

// K[s] for a player of weight d (> 0), s = 0..sizes-1.
std::vector<mpz_class> SwingsOfWeight(const Table& t, std::int64_t d, int sizes, bool bySize) {
  std::vector<mpz_class> k(sizes);
  std::vector<Word> acc(t.L);
  for (int s = 0; s < sizes; ++s) {
    std::fill(acc.begin(), acc.end(), 0);
    for (std::int64_t j = 0;; ++j) {
      const std::int64_t hi = t.Quota - 1 - j * d;
      const std::int64_t row = bySize ? s - j : 0;
      if (hi < 0 || row < 0) break;
      AddDifference(acc, t.At(row, hi), t.At(row, hi - d), j % 2 == 1);
    }
    k[s] = FromWords(acc);
  }
  return k;
}

}  // namespace

std::int64_t WeightTableBytes(const std::vector<std::int64_t>& weights, std::int64_t quota,
                              bool bySize) {
  const std::vector<std::int64_t> low = RowStarts(weights, quota, bySize);
  const int L = WordsFor(static_cast<int>(weights.size()));
  __int128 bytes = 0;
  for (std::int64_t l : low) bytes += static_cast<__int128>(quota - l) * L * 8;
  return bytes > (static_cast<__int128>(1) << 62) ? -1 : static_cast<std::int64_t>(bytes);
}

std::vector<std::vector<mpz_class>> SwingsByWeightTable(const std::vector<std::int64_t>& weights,
                                                        std::int64_t quota, bool bySize) {
  const int n = static_cast<int>(weights.size());
  const int sizes = bySize ? n : 1;
  const Table table = BuildTable(weights, quota, bySize);
  std::vector<std::int64_t> distinct;
  for (std::int64_t w : weights)
    if (w > 0) distinct.push_back(w);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<std::vector<mpz_class>> byWeight(distinct.size());
#pragma omp parallel for schedule(dynamic)
  for (std::size_t j = 0; j < distinct.size(); ++j)
    byWeight[j] = SwingsOfWeight(table, distinct[j], sizes, bySize);
  std::vector<std::vector<mpz_class>> swings(n, std::vector<mpz_class>(sizes, 0));
  for (int i = 0; i < n; ++i) {
    if (weights[i] == 0) continue;  // never turns a loss into a win
    const auto it = std::lower_bound(distinct.begin(), distinct.end(), weights[i]);
    swings[i] = byWeight[it - distinct.begin()];
  }
  return swings;
}

}  // namespace nucleolus
