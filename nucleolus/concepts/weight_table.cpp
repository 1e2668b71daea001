// Swing counts of a voting game from one table of coalition counts by size and weight,
// N[s][w] for w below the quota q (a 0/1 knapsack count over all players). The counts
// without player i follow from N[s][w] = N_-i[s][w] + N_-i[s-1][w - w_i], so the window
// sum over w in [q - w_i, q - 1] that counts i's swings of size s unrolls into an
// alternating sum of window sums of N itself, each two prefix sums:
//     K_i[s] = sum_k (-1)^k (P[s-k][q-1-k w_i] - P[s-k][q-1-(k+1) w_i]),
// so a player costs O(n min(n, q / w_i)) after the table, and players of equal weight
// share their counts. The table is built one weight at a time: c players of weight d
// multiply it by (1 + x y^d)^c, c one-player steps N[s][w] += N[s-1][w - d] in one sweep,
// which runs along the lines w - s d = const independently, so that each thread takes bands
// of lines with no barrier, and each sweep over the table adds a whole group of players. Cells are
// fixed-width integers, as many words per row as C(n, s) needs (every count and prefix sum
// of row s is at most that); the unrolled sums run modulo 2^(64 L) with 64 L > n, and each
// comes out exact, below 2^n, where terms wrap.
#include <omp.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "concepts/power_values.hpp"
#include "parallel/team.hpp"

namespace nucleolus {
namespace {

// Words of the size-by-weight table from which its prefix sums run on every core.
constexpr std::int64_t kParallelTableWords = std::int64_t{1} << 22;
// Word operations of one weight's pass from which its bands run on every core: each pass
// ends in a barrier, which on a busy machine waits for the slowest thread.
constexpr std::int64_t kParallelGroupWork = std::int64_t{1} << 25;
// Words of the row of totals per thread: a group of players costs two barriers.
constexpr std::int64_t kTotalsThreadWords = std::int64_t{1} << 20;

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

// acc += (a - b) or acc -= (a - b), modulo 2^(64 L); a and b have `words` words (at most
// L), a null operand is 0, and a >= b (prefix sums along a row grow), so that a - b fits
// `words` words.
void AddDifference(Word* acc, int L, const Word* a, const Word* b, int words, bool subtract) {
  if (a == nullptr) return;  // then b is null too: below the row's least weight
  unsigned char borrow = 0, flag = 0;
  int k = 0;
  if (subtract) {
    for (; k < words; ++k)
      acc[k] = SubtractWithBorrow(acc[k], SubtractWithBorrow(a[k], b ? b[k] : 0, borrow), flag);
    for (; k < L && flag; ++k) acc[k] = SubtractWithBorrow(acc[k], 0, flag);
  } else {
    for (; k < words; ++k)
      acc[k] = AddWithCarry(acc[k], SubtractWithBorrow(a[k], b ? b[k] : 0, borrow), flag);
    for (; k < L && flag; ++k) acc[k] = AddWithCarry(acc[k], 0, flag);
  }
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
// The words of each row s < rows: those of C(players, s), the most it can count. One pass
// C(n, s) = C(n, s-1) (n-s+1) / s, not a binomial per row: at 100,000 players those cost
// seconds per row.
std::vector<int> RowWords(int players, std::size_t rows, bool bySize) {
  if (!bySize) return std::vector<int>(rows, players / 64 + 1);
  std::vector<int> words;
  words.reserve(rows);
  mpz_class c = 1;
  for (std::size_t s = 0; s < rows; ++s) {
    if (s > 0) {
      c *= static_cast<unsigned long>(players - static_cast<int>(s) + 1);
      mpz_divexact_ui(c.get_mpz_t(), c.get_mpz_t(), static_cast<unsigned long>(s));
    }
    words.push_back(static_cast<int>(mpz_sizeinbase(c.get_mpz_t(), 2) / 64 + 1));
  }
  return words;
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

// Players grouped by weight, (weight, count), with at most kTypeChunk in a group so that
// every C(count, k) fits a word. Weights at or past the quota never land below it: left out.
constexpr int kTypeChunk = 60;
struct WeightType {
  std::int64_t Weight;
  int Count;
};
std::vector<WeightType> WeightTypes(const std::vector<std::int64_t>& weights, std::int64_t quota) {
  std::map<std::int64_t, int> counts;
  for (std::int64_t w : weights)
    if (w < quota) ++counts[w];
  std::vector<WeightType> types;
  for (auto [w, c] : counts)
    for (; c > 0; c -= kTypeChunk) types.push_back({w, std::min(c, kTypeChunk)});
  return types;
}

// C(c, k), k = 0..c.
std::vector<Word> Binomials(int c) {
  std::vector<Word> row{1};
  for (int k = 1; k <= c; ++k) row.push_back(row.back() * static_cast<Word>(c - k + 1) / static_cast<Word>(k));
  return row;
}

// count cells: the low `words` words of dst (cells dstStride words apart) += m * src
// (cells srcStride apart). Each product fits those words (it is a part of the count there,
// whose bound gives `words`), so the source's words past them are 0.
template <int L>
void AddMultipleCellsFixed(Word* dst, std::int64_t dstStride, const Word* src, std::int64_t srcStride, Word m,
                           std::int64_t count) {
  if (m == 1) {
    for (std::int64_t c = 0; c < count; ++c, dst += dstStride, src += srcStride) {
      unsigned char carry = 0;
      for (int k = 0; k < L; ++k) dst[k] = AddWithCarry(dst[k], src[k], carry);
    }
    return;
  }
  for (std::int64_t c = 0; c < count; ++c, dst += dstStride, src += srcStride) {
    Word carry = 0;
    for (int k = 0; k < L; ++k) {
      const unsigned __int128 p = static_cast<unsigned __int128>(src[k]) * m + dst[k] + carry;
      dst[k] = static_cast<Word>(p);
      carry = static_cast<Word>(p >> 64);
    }
  }
}

void AddMultipleCells(Word* dst, int dstStride, const Word* src, int srcStride, int words, Word m,
                      std::int64_t count) {
  if (words == 1) {
    for (std::int64_t c = 0; c < count; ++c) dst[c * dstStride] += m * src[c * srcStride];
    return;
  }
  if (srcStride >= words) {
    switch (words) {
      case 2: return AddMultipleCellsFixed<2>(dst, dstStride, src, srcStride, m, count);
      case 3: return AddMultipleCellsFixed<3>(dst, dstStride, src, srcStride, m, count);
      case 4: return AddMultipleCellsFixed<4>(dst, dstStride, src, srcStride, m, count);
      case 5: return AddMultipleCellsFixed<5>(dst, dstStride, src, srcStride, m, count);
      case 6: return AddMultipleCellsFixed<6>(dst, dstStride, src, srcStride, m, count);
      case 7: return AddMultipleCellsFixed<7>(dst, dstStride, src, srcStride, m, count);
      case 8: return AddMultipleCellsFixed<8>(dst, dstStride, src, srcStride, m, count);
      case 9: return AddMultipleCellsFixed<9>(dst, dstStride, src, srcStride, m, count);
      case 10: return AddMultipleCellsFixed<10>(dst, dstStride, src, srcStride, m, count);
      case 11: return AddMultipleCellsFixed<11>(dst, dstStride, src, srcStride, m, count);
      case 12: return AddMultipleCellsFixed<12>(dst, dstStride, src, srcStride, m, count);
      case 13: return AddMultipleCellsFixed<13>(dst, dstStride, src, srcStride, m, count);
      case 14: return AddMultipleCellsFixed<14>(dst, dstStride, src, srcStride, m, count);
      case 15: return AddMultipleCellsFixed<15>(dst, dstStride, src, srcStride, m, count);
      case 16: return AddMultipleCellsFixed<16>(dst, dstStride, src, srcStride, m, count);
      default: break;
    }
  }
  const int common = std::min(words, srcStride);
  for (std::int64_t c = 0; c < count; ++c, dst += dstStride, src += srcStride) {
    const mp_limb_t carry = m == 1 ? mpn_add_n(dst, dst, src, common) : mpn_addmul_1(dst, src, common, m);
    if (carry != 0 && common < words) mpn_add_1(dst + common, dst + common, words - common, carry);
  }
}

// Words that hold C(j, s) (with a margin over the double estimate), at most `cap`.
int CountWords(int j, int s, int cap) {
  if (s < 0 || s > j) return 1;
  const double bits = (std::lgamma(j + 1.0) - std::lgamma(s + 1.0) - std::lgamma(j - s + 1.0)) / std::log(2.0);
  return std::min(cap, static_cast<int>((bits + 2) / 64) + 1);
}

// Cells per row of a band of lines: a band's rows and their sources stay in the cache.
constexpr std::int64_t kBandCells = 4096;
constexpr std::int64_t kMinBandCells = 256;
constexpr std::int64_t kBandsPerThread = 8;

// The weights that s of the players added so far can make, per row: [Lo[s], Hi[s]] (below
// the quota); outside it the row is still 0, and a pass reads and writes only the cells
// whose sources lie inside. Heavy players first: the least weight of s of them then grows
// fast, and 1000 players of weights up to 100 take 0.37 of the word operations of the
// whole rows.
struct Reach {
  std::vector<std::int64_t> Lo, Hi;  // Hi < Lo: nothing yet
  explicit Reach(int rows) : Lo(rows, 0), Hi(rows, -1) { Hi[0] = 0; }
};

// Multiplies the size-by-weight table by (1 + x y^d)^c, `done` players already in it (rows
// past `done` are still 0), as c passes of (1 + x y^d), one player each: N[s][w] +=
// N[s-1][w-d], an addition per word (the terms of the binomial sum, C(c, k) N[s-k][w-kd],
// cost a multiplication each: 1.4 times the time). A cell's source lies on its own line
// w - s d, so bands of lines are independent. A band's rows go in a skewed order, row s of
// pass p right after row s - 1 of pass p - 1: the c rows a step reads stay in the cache
// through the c passes, and a row's source is still the one of the pass before.
void AddWeightType(Table& t, std::int64_t d, int c, int done, Reach& reach) {
  const int rows = static_cast<int>(t.Rows.size());
  const int top = std::min(rows - 1, done + c);
  if (top < 1) return;
  const std::int64_t quota = t.Quota;
  std::int64_t lowest = 0;  // the least line w - s d that holds a cell
  std::int64_t cells = 0;
  std::vector<int> words(top + 1);
  for (int s = 0; s <= top; ++s) {
    lowest = std::min(lowest, t.Low[s] - s * d);
    words[s] = CountWords(done + c, s, t.Words[s]);
    cells += static_cast<std::int64_t>(t.Rows[s].size()) / t.Words[s] * words[s];
  }
  // The reach before each pass: passes[p] is the one after p players of this group.
  std::vector<Reach> passes(1, reach);
  passes.reserve(c + 1);
  for (int p = 1; p <= c; ++p) {
    Reach next = passes.back();
    const Reach& old = passes.back();
    for (int s = std::min(top, done + p); s >= 1; --s) {
      if (old.Hi[s - 1] < old.Lo[s - 1]) continue;
      const std::int64_t from = old.Lo[s - 1] + d, to = std::min(quota - 1, old.Hi[s - 1] + d);
      if (from > to) continue;
      if (next.Hi[s] < next.Lo[s]) {
        next.Lo[s] = from;
        next.Hi[s] = to;
      } else {
        next.Lo[s] = std::min(next.Lo[s], from);
        next.Hi[s] = std::max(next.Hi[s], to);
      }
    }
    passes.push_back(std::move(next));
  }
  const bool parallel = cells * c >= kParallelGroupWork;
  const std::int64_t width = std::clamp<std::int64_t>(
      (quota - lowest) / (kBandsPerThread * (parallel ? parallel::Team() : 1)), kMinBandCells, kBandCells);
  const std::int64_t bands = (quota - lowest + width - 1) / width;
#pragma omp parallel for schedule(dynamic) num_threads(parallel::Team()) if (parallel && bands > 1)
  for (std::int64_t b = 0; b < bands; ++b) {
    const std::int64_t first = lowest + b * width, last = first + width;  // lines [first, last)
    for (int step = top; step >= 2 - c; --step) {
      for (int p = std::max(1, 1 - step + 1); p <= c; ++p) {
        const int s = step + p - 1;
        if (s > std::min(top, done + p)) break;
        const Reach& old = passes[p - 1];
        if (old.Hi[s - 1] < old.Lo[s - 1]) continue;
        const std::int64_t from = std::max({first + s * d, t.Low[s], old.Lo[s - 1] + d});
        const std::int64_t to = std::min({last + s * d, quota, old.Hi[s - 1] + d + 1});
        if (from >= to) continue;
        AddMultipleCells(t.Rows[s].data() + (from - t.Low[s]) * t.Words[s], t.Words[s],
                         t.Rows[s - 1].data() + (from - d - t.Low[s - 1]) * t.Words[s - 1],
                         t.Words[s - 1], words[s], 1, to - from);
      }
    }
  }
  reach = std::move(passes.back());
}

// The one row of totals over all sizes, in place from the top down, in one segment per
// thread; a segment's lowest cells read up to c d cells below it, copied before the update,
// so that a group of players costs two barriers. Groups are split so that c d stays within
// a segment (and the copies within the row's size).
void AddWeightTypesToTotals(Table& t, const std::vector<WeightType>& types, int threads) {
  const int L = t.Words[0];
  std::vector<Word>& row = t.Rows[0];
  const std::int64_t quota = t.Quota;
  const std::int64_t segment = quota / threads + 1;
  // Everything allocated before the threads start: nothing inside them throws.
  std::vector<WeightType> groups;
  std::vector<std::vector<Word>> binomials;
  std::int64_t reach = 0;  // cells below a segment that a group reads
  for (const WeightType& type : types) {
    const int most = threads == 1 || type.Weight == 0
                         ? type.Count
                         : static_cast<int>(std::clamp<std::int64_t>(segment / type.Weight, 1, type.Count));
    for (int c = type.Count; c > 0; c -= most) {
      groups.push_back({type.Weight, std::min(c, most)});
      binomials.push_back(Binomials(groups.back().Count));
      reach = std::max(reach, std::min(quota, groups.back().Count * type.Weight));
    }
  }
  std::vector<std::vector<Word>> copies(threads);
  if (threads > 1)
    for (auto& copy : copies) copy.reserve(reach * L);
#pragma omp parallel num_threads(threads)
  {
    const int me = omp_get_thread_num(), count = omp_get_num_threads();
    const std::int64_t begin = quota * me / count, end = quota * (me + 1) / count;
    std::vector<Word>& copy = copies[me];
    for (std::size_t j = 0; j < groups.size(); ++j) {
      const std::int64_t d = groups[j].Weight;
      const int c = groups[j].Count;
      const std::vector<Word>& binomial = binomials[j];
      const std::int64_t base = std::max<std::int64_t>(0, begin - c * d);
      if (d > 0) copy.assign(row.begin() + base * L, row.begin() + begin * L);
#pragma omp barrier
      if (d == 0) {
        // With and without each of the c players at the same weight: every count times 2^c.
        if (end > begin) mpn_lshift(&row[begin * L], &row[begin * L], (end - begin) * L, static_cast<unsigned>(c));
      } else {
        // Blocks of at most d cells from the top down: a block's sources lie below it and
        // are still the old ones.
        for (std::int64_t hi = end; hi > begin; hi -= d) {
          const std::int64_t lo = std::max(begin, hi - d);
          for (int k = 1; k <= c; ++k) {
            // Sources [lo - k d, hi - k d): those below 0 are no coalition, those below
            // the segment come from the copy.
            const std::int64_t from = std::max<std::int64_t>(lo - k * d, 0), to = hi - k * d;
            if (to <= 0) break;
            const std::int64_t split = std::clamp(begin, from, to);
            if (from < split)
              AddMultipleCells(&row[(from + k * d) * L], L, copy.data() + (from - base) * L, L, L, binomial[k],
                               split - from);
            if (split < to)
              AddMultipleCells(&row[(split + k * d) * L], L, &row[split * L], L, L, binomial[k], to - split);
          }
        }
      }
#pragma omp barrier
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
  t.Words = RowWords(n, t.Low.size(), bySize);
  for (int s = 0; s < rows; ++s) {
    t.L = std::max(t.L, t.Words.back());
    t.Rows[s].assign((quota - t.Low[s]) * t.Words[s], 0);
  }
  t.L = std::max(t.L, n / 64 + 1);
  t.Rows[0][0] = 1;
  const std::vector<WeightType> types = WeightTypes(weights, quota);
  if (!bySize) {
    // A thread per kTotalsThreadWords words of the row: each barrier's worth of work.
    const int threads = static_cast<int>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(t.Rows[0].size()) / kTotalsThreadWords, 1, parallel::Team()));
    AddWeightTypesToTotals(t, types, threads);
  } else {
    int done = 0;
    Reach reach(rows);
    for (auto type = types.rbegin(); type != types.rend(); ++type) {
      AddWeightType(t, type->Weight, type->Count, done, reach);
      done += type->Count;
    }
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

// K[s] for a player of weight d (> 0), s = 0..sizes-1. Row by row, each row read downwards
// d cells apart, into the sums of every size at once (sizes * L words, in the cache): the
// terms of one K[s] lie in as many rows.
constexpr std::int64_t kPrefetchTerms = 6;
std::vector<mpz_class> SwingsOfWeight(const Table& t, std::int64_t d, int sizes, bool bySize) {
  const int L = t.L;
  std::vector<Word> acc(static_cast<std::size_t>(sizes) * L, 0);
  const int rows = bySize ? static_cast<int>(t.Rows.size()) : 1;
  for (int row = 0; row < rows; ++row) {
    for (std::int64_t j = 0;; ++j) {
      const std::int64_t hi = t.Quota - 1 - j * d;
      const std::int64_t s = bySize ? row + j : 0;
      if (hi < 0 || s >= sizes) break;
      // The cells some terms ahead, d cells apart: each is a miss of its own otherwise.
      if (const Word* ahead = t.At(row, hi - kPrefetchTerms * d)) {
        for (int w = 0; w < t.Words[row]; w += 8) __builtin_prefetch(ahead + w);
      }
      AddDifference(&acc[s * L], L, t.At(row, hi), t.At(row, hi - d), t.Words[row], j % 2 == 1);
    }
  }
  std::vector<mpz_class> k(sizes);
  for (int s = 0; s < sizes; ++s) {
    mpz_import(k[s].get_mpz_t(), L, -1, sizeof(Word), 0, 0, &acc[static_cast<std::size_t>(s) * L]);
  }
  return k;
}

}  // namespace

std::int64_t WeightTableBytes(const std::vector<std::int64_t>& weights, std::int64_t quota,
                              bool bySize) {
  const std::vector<std::int64_t> low = RowStarts(weights, quota, bySize);
  const int n = static_cast<int>(weights.size());
  const std::vector<int> words = RowWords(n, low.size(), bySize);
  __int128 bytes = 0;
  for (std::size_t s = 0; s < low.size(); ++s) bytes += static_cast<__int128>(quota - low[s]) * words[s] * 8;
  if (!bySize) {
    bytes *= 2;  // the threads' copies below their segments: at most the row again
  }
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
  for (std::size_t j = 0; j < distinct.size(); ++j) {
    if (failure.Failed()) continue;
    failure.Run([&] { byWeight[j] = SwingsOfWeight(table, distinct[j], sizes, bySize); });
  }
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
