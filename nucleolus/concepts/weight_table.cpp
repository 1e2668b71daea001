// Swing counts of a voting game from one table of coalition counts by size and weight,
// N[s][w] for w below the quota q (a 0/1 knapsack count over all players). The counts
// without player i follow from N[s][w] = N_-i[s][w] + N_-i[s-1][w - w_i], so the window
// sum over w in [q - w_i, q - 1] that counts i's swings of size s unrolls into an
// alternating sum of window sums of N itself, each two prefix sums:
//     K_i[s] = sum_k (-1)^k (P[s-k][q-1-k w_i] - P[s-k][q-1-(k+1) w_i]),
// so a player costs O(n min(n, q / w_i)) after the table, and players of equal weight
// share their counts. Cells are fixed-width integers, as many words per row as C(n, s)
// needs (every count and prefix sum of row s is at most that); the unrolled sums run
// modulo 2^(64 L) with 64 L > n, and each comes out exact, below 2^n, where terms wrap.
#include <omp.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "parallel/team.hpp"
#include "concepts/power_values.hpp"

namespace nucleolus {
namespace {

// Words of the size-by-weight table from which its update runs on every core: below it
// the work of a player is too small for a barrier, which on a busy machine can cost
// milliseconds.
constexpr std::int64_t kParallelTableWords = std::int64_t{1} << 22;

using Word = std::uint64_t;

// One word of a sum with carry: adc where the target has it.
inline Word AddWithCarry(Word a, Word b, unsigned char& carry) {
#if defined(__x86_64__)
  unsigned long long out;
  carry = _addcarry_u64(carry, a, b, &out);
  return out;
#else
  const unsigned __int128 sum = static_cast<unsigned __int128>(a) + b + carry;
  carry = static_cast<unsigned char>(sum >> 64);
  return static_cast<Word>(sum);
#endif
}

inline Word SubtractWithBorrow(Word a, Word b, unsigned char& borrow) {
#if defined(__x86_64__)
  unsigned long long out;
  borrow = _subborrow_u64(borrow, a, b, &out);
  return out;
#else
  const unsigned __int128 diff = static_cast<unsigned __int128>(a) - b - borrow;
  borrow = static_cast<unsigned char>((diff >> 64) != 0);
  return static_cast<Word>(diff);
#endif
}

template <int L>
void AddCellsFixed(Word* dst, const Word* src, std::int64_t count) {
  for (std::int64_t c = 0; c < count; ++c, dst += L, src += L) {
    unsigned char carry = 0;
    for (int k = 0; k < L; ++k) dst[k] = AddWithCarry(dst[k], src[k], carry);
  }
}

// dst cells of dstWords words += src cells of srcWords words (a wider source's value fits
// the narrower cell, so its high words are zero; a narrower one is extended by zeros).
void AddCellsMixed(Word* dst, int dstWords, const Word* src, int srcWords, std::int64_t count) {
  const int common = std::min(dstWords, srcWords);
  for (std::int64_t c = 0; c < count; ++c, dst += dstWords, src += srcWords) {
    unsigned char carry = 0;
    int k = 0;
    for (; k < common; ++k) dst[k] = AddWithCarry(dst[k], src[k], carry);
    for (; k < dstWords && carry; ++k) dst[k] = AddWithCarry(dst[k], 0, carry);
  }
}

// count cells: dst (dstWords words each) += src (srcWords words each).
void AddCells(Word* dst, int dstWords, const Word* src, int srcWords, std::int64_t count) {
  if (dstWords != srcWords) return AddCellsMixed(dst, dstWords, src, srcWords, count);
  switch (dstWords) {
    case 1: return AddCellsFixed<1>(dst, src, count);
    case 2: return AddCellsFixed<2>(dst, src, count);
    case 3: return AddCellsFixed<3>(dst, src, count);
    case 4: return AddCellsFixed<4>(dst, src, count);
    case 5: return AddCellsFixed<5>(dst, src, count);
    case 6: return AddCellsFixed<6>(dst, src, count);
    case 7: return AddCellsFixed<7>(dst, src, count);
    case 8: return AddCellsFixed<8>(dst, src, count);
    case 9: return AddCellsFixed<9>(dst, src, count);
    case 10: return AddCellsFixed<10>(dst, src, count);
    case 11: return AddCellsFixed<11>(dst, src, count);
    case 12: return AddCellsFixed<12>(dst, src, count);
    case 13: return AddCellsFixed<13>(dst, src, count);
    case 14: return AddCellsFixed<14>(dst, src, count);
    case 15: return AddCellsFixed<15>(dst, src, count);
    case 16: return AddCellsFixed<16>(dst, src, count);
    default: return AddCellsMixed(dst, dstWords, src, srcWords, count);
  }
}

// acc += (a - b) or acc -= (a - b), modulo 2^(64 acc.size()); a and b have `words` words
// (at most acc's), a null operand is 0.
void AddDifference(std::vector<Word>& acc, const Word* a, const Word* b, int words, bool subtract) {
  const int L = static_cast<int>(acc.size());
  Word d[64];
  std::vector<Word> wide;
  Word* diff = d;
  if (L > 64) {
    wide.resize(L);
    diff = wide.data();
  }
  unsigned char borrow = 0;
  for (int k = 0; k < L; ++k) {
    const Word x = a && k < words ? a[k] : 0, y = b && k < words ? b[k] : 0;
    diff[k] = SubtractWithBorrow(x, y, borrow);
  }
  unsigned char flag = 0;
  for (int k = 0; k < L; ++k)
    acc[k] = subtract ? SubtractWithBorrow(acc[k], diff[k], flag) : AddWithCarry(acc[k], diff[k], flag);
}

mpz_class FromWords(const std::vector<Word>& words) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), words.size(), -1, sizeof(Word), 0, 0, words.data());
  return v;
}

// The table: row s holds weights [Low[s], quota), Words[s] words per cell.
struct Table {
  int L = 1;  // words of the sums: the widest row's
  std::int64_t Quota = 0;
  std::vector<std::int64_t> Low;         // least weight of s players, per row
  std::vector<int> Words;                // per row
  std::vector<std::vector<Word>> Rows;   // [s]

  // P[s][w] after the prefix sums, null for 0.
  const Word* At(std::int64_t s, std::int64_t w) const {
    if (s < 0 || s >= static_cast<std::int64_t>(Rows.size()) || w < Low[s]) return nullptr;
    return Rows[s].data() + (w - Low[s]) * Words[s];
  }
};

// Words of row s: its counts and prefix sums are at most C(n, s) (at most 2^n over all
// sizes in the one row of the totals), and the unrolled sums come out below 2^(n+1).
int RowWords(int players, int s, bool bySize) {
  if (!bySize) return players / 64 + 1;
  mpz_class c;
  mpz_bin_uiui(c.get_mpz_t(), static_cast<unsigned long>(players), static_cast<unsigned long>(s));
  return static_cast<int>(mpz_sizeinbase(c.get_mpz_t(), 2) / 64 + 1);
}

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
  const std::int64_t quota = t.Quota;
  std::int64_t words = 0;
  for (const auto& row : t.Rows) words += static_cast<std::int64_t>(row.size());
  const int threads = words >= kParallelTableWords ? std::min(parallel::Team(), rows - 1) : 1;
  // Band b holds rows [first[b], first[b + 1]).
  std::vector<int> first{1};
  {
    std::int64_t sum = 0;
    const std::int64_t share = (words - static_cast<std::int64_t>(t.Rows[0].size())) / threads + 1;
    for (int s = 1; s < rows; ++s) {
      sum += static_cast<std::int64_t>(t.Rows[s].size());
      const int left = rows - 1 - s;  // rows after s
      const int bandsLeft = threads - static_cast<int>(first.size());
      if (bandsLeft > 0 && left > 0 &&
          (sum >= share * static_cast<std::int64_t>(first.size()) || left == bandsLeft))
        first.push_back(s + 1);
    }
    first.push_back(rows);
  }
  const int bands = static_cast<int>(first.size()) - 1;
  // copies[b][parity]: the row below band b before the current player's update.
  std::vector<std::array<std::vector<Word>, 2>> copies(bands);
  // Allocated before the region, which then cannot run out of memory between its barriers.
  for (int b = 1; b < bands; ++b)
    for (std::vector<Word>& copy : copies[b]) copy.reserve(t.Rows[first[b] - 1].size());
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
        Word* dst = t.Rows[s].data() + (from - t.Low[s]) * t.Words[s];
        const Word* src = below.data() + (from - d - t.Low[s - 1]) * t.Words[s - 1];
        AddCells(dst, t.Words[s], src, t.Words[s - 1], quota - from);
      }
    }
  }
}

Table BuildTable(const std::vector<std::int64_t>& weights, std::int64_t quota, bool bySize) {
  Table t;
  const int n = static_cast<int>(weights.size());
  t.Quota = quota;
  t.Low = RowStarts(weights, quota, bySize);
  const int rows = static_cast<int>(t.Low.size());
  t.Rows.resize(rows);
  for (int s = 0; s < rows; ++s) {
    t.Words.push_back(RowWords(n, s, bySize));
    t.L = std::max(t.L, t.Words.back());
    t.Rows[s].assign((quota - t.Low[s]) * t.Words[s], 0);
  }
  t.L = std::max(t.L, n / 64 + 1);
  t.Rows[0][0] = 1;
  if (!bySize) {
    // One row over all sizes, in place from the top down, in one segment per thread; a
    // segment's lowest cells read the top of the segment below from a copy made before
    // the update, so that a player costs one barrier.
    const int L = t.Words[0];
    std::vector<Word>& row = t.Rows[0];
    const std::int64_t largest = *std::max_element(weights.begin(), weights.end());
    const int threads = static_cast<std::int64_t>(row.size()) >= kParallelTableWords
                            ? static_cast<int>(std::min<std::int64_t>(parallel::Team(), quota / std::max<std::int64_t>(1, largest)))
                            : 1;
    std::vector<std::array<std::vector<Word>, 2>> copies(std::max(threads, 1));
    for (auto& pair : copies)
      for (std::vector<Word>& copy : pair) copy.reserve(static_cast<std::size_t>(largest) * L);
#pragma omp parallel num_threads(std::max(threads, 1))
    {
      const int me = omp_get_thread_num(), count = omp_get_num_threads();
      const std::int64_t begin = quota * me / count, end = quota * (me + 1) / count;
      for (std::size_t j = 0; j < weights.size(); ++j) {
        const std::int64_t d = weights[j];
        const int parity = static_cast<int>(j % 2);
        // The cells [end - d, end) that the segment above reads (d <= its length).
        if (me + 1 < count && d > 0)
          copies[me + 1][parity].assign(row.begin() + (end - d) * L, row.begin() + end * L);
#pragma omp barrier
        if (d == 0) {
          // With and without the player at the same weight: every count doubles.
          for (std::int64_t w = begin; w < end; ++w) AddCells(&row[w * L], L, &row[w * L], L, 1);
          continue;
        }
        for (std::int64_t w = end - 1; w >= std::max(begin, d); --w) {
          const Word* src = w - d >= begin || me == 0
                                ? &row[(w - d) * L]
                                : copies[me][parity].data() + (w - d - (begin - d)) * L;
          AddCells(&row[w * L], L, src, L, 1);
        }
      }
    }
  } else {
    AddPlayers(t, weights);
  }
  // Prefix sums along each row.
#pragma omp parallel for schedule(dynamic) num_threads(parallel::Team()) if (rows > 1 && t.Rows[0].size() * rows >= kParallelTableWords)
  for (int s = 0; s < rows; ++s) {
    std::vector<Word>& row = t.Rows[s];
    const int L = t.Words[s];
    const std::int64_t cells = static_cast<std::int64_t>(row.size()) / L;
    for (std::int64_t c = 1; c < cells; ++c) AddCells(&row[c * L], L, &row[(c - 1) * L], L, 1);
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
      if (row >= static_cast<std::int64_t>(t.Rows.size())) continue;
      AddDifference(acc, t.At(row, hi), t.At(row, hi - d), t.Words[row], j % 2 == 1);
    }
    k[s] = FromWords(acc);
  }
  return k;
}

}  // namespace

std::int64_t WeightTableBytes(const std::vector<std::int64_t>& weights, std::int64_t quota,
                              bool bySize) {
  const std::vector<std::int64_t> low = RowStarts(weights, quota, bySize);
  const int n = static_cast<int>(weights.size());
  __int128 bytes = 0;
  for (std::size_t s = 0; s < low.size(); ++s)
    bytes += static_cast<__int128>(quota - low[s]) * RowWords(n, static_cast<int>(s), bySize) * 8;
  return bytes > (static_cast<__int128>(1) << 62) ? -1 : static_cast<std::int64_t>(bytes);
}

std::int64_t WeightTableWork(const std::vector<std::int64_t>& weights, std::int64_t quota,
                             bool bySize) {
  const std::int64_t bytes = WeightTableBytes(weights, quota, bySize);
  if (bytes < 0) return -1;
  // Each player passes over the rows up to its place: half the table on average.
  const __int128 work = static_cast<__int128>(bytes / 8) * static_cast<std::int64_t>(weights.size()) /
                        (bySize ? 2 : 1);
  return work > (static_cast<__int128>(1) << 62) ? -1 : static_cast<std::int64_t>(work);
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
  parallel::Failure failure;
#pragma omp parallel for schedule(dynamic) num_threads(parallel::Team())
  for (std::size_t j = 0; j < distinct.size(); ++j)
    if (!failure.Failed()) failure.Run([&] { byWeight[j] = SwingsOfWeight(table, distinct[j], sizes, bySize); });
  failure.Rethrow();
  std::vector<std::vector<mpz_class>> swings(n, std::vector<mpz_class>(sizes, 0));
  for (int i = 0; i < n; ++i) {
    if (weights[i] == 0) continue;  // never turns a loss into a win
    const auto it = std::lower_bound(distinct.begin(), distinct.end(), weights[i]);
    swings[i] = byWeight[it - distinct.begin()];
  }
  return swings;
}

}  // namespace nucleolus
