// The pass over all masks that the enumerating oracles share. Masks run in blocks of
// 2^kLowBits: inside a block a coalition's sums are the block's high-bit sums plus table
// entries for its low bits. Each thread keeps its best MaxCount candidates in a heap and
// tests only candidates above its cut for being settled, with the same high/low split
// mod p; the heaps are merged at the end. How a block's excesses are computed is the
// oracle's own.
#pragma once

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <vector>

#include "game/coalition.hpp"
#include "oracles/mod_prime.hpp"
#include "oracles/oracle.hpp"
#include "parallel/team.hpp"

namespace nucleolus::mask_pass {

constexpr int kLowBits = 11;  // 2^11 doubles: a low-bit table stays in L1 beside a block
// Each thread gets at least 2^18 coalitions (a few hundred microseconds): below that, waking
// a thread costs about what it saves, and on a busy machine a thread that has to wait for
// its core holds up the whole pass.
constexpr int kCoalitionsPerThreadBits = 18;

struct Candidate {
  std::uint64_t Mask;
  double Excess;
};

// Larger excess first, then the smaller mask, so that the coalitions reported among equal
// excesses do not depend on the number of threads.
inline bool Before(const Candidate& a, const Candidate& b) {
  return a.Excess > b.Excess || (a.Excess == b.Excess && a.Mask < b.Mask);
}

// Sums of `values` (indexed by player) over every low-bit part, [0..2^lowBits-1]: each
// entry adds its highest member to the entry without it, so members come in increasing order.
template <class T, class Values>
std::vector<T> LowSums(const Values& values, int lowBits) {
  const std::size_t size = std::size_t{1} << lowBits;
  std::vector<T> low(size, T{});
  for (std::size_t j = 1; j < size; ++j) {
    const int top = std::bit_width(j) - 1;
    low[j] = low[j & ~(std::size_t{1} << top)] + values[top];
  }
  return low;
}

// The sum of `values` over the high bits (from lowBits on) of `base`, in increasing order.
template <class T, class Values>
T HighSum(const Values& values, std::uint64_t base, int lowBits, int n) {
  T sum{};
  for (int i = lowBits; i < n; ++i)
    if (base >> i & 1) sum += values[i];
  return sum;
}

// Per direction of `settled` (may be null: none), its sums over the low-bit parts,
// [0..2^lowBits-1], mod p.
inline std::vector<std::vector<std::uint64_t>> LowDirections(const SettledSpace* settled,
                                                             int lowBits) {
  std::vector<std::vector<std::uint64_t>> tables;
  if (settled == nullptr) return tables;
  const std::size_t size = std::size_t{1} << lowBits;
  for (const std::vector<std::uint64_t>& d : settled->Directions) {
    std::vector<std::uint64_t> low(size, 0);
    for (std::size_t j = 1; j < size; ++j)
      low[j] = AddMod(low[j & (j - 1)], d[std::countr_zero(j)]);
    tables.push_back(std::move(low));
  }
  return tables;
}

// One thread's best candidates: a heap whose front is the worst kept, at most MaxCount.
struct ThreadBest {
  std::vector<Candidate> Heap;
  std::vector<std::uint64_t> HighDirection;  // per direction, the current block's high-bit sum
  std::int64_t SettledPassedOver = 0;        // candidates above the cut found settled
  std::vector<double> BlockExcess;           // for an oracle that computes a block's excesses first
};

// The candidates of one block: the oracle offers each coalition whose excess beats Cut.
class BlockCandidates {
 public:
  BlockCandidates(const OracleQuery& query,
                  const std::vector<std::vector<std::uint64_t>>& lowDirections, int players,
                  int lowBits, std::uint64_t block, ThreadBest& best)
      : query_(query),
        lowDirections_(lowDirections),
        players_(players),
        lowBits_(lowBits),
        base_(block << lowBits),
        grand_((std::uint64_t{1} << players) - 1),
        maxCount_(static_cast<std::size_t>(query.MaxCount)),
        best_(best) {
    UpdateCut();
  }

  std::uint64_t Base() const { return base_; }

  // Requires excess > Cut; j is the mask's low-bit part.
  void Offer(std::size_t j, double excess) {
    const std::uint64_t mask = base_ | j;
    if (mask == 0 || mask == grand_) return;
    if (!lowDirections_.empty()) {
      if (!haveHighDirections_) {
        HighDirections();
        haveHighDirections_ = true;
      }
      if (Settled(j)) {
        ++best_.SettledPassedOver;
        return;
      }
    }
    // Within a thread the masks only grow, so a candidate equal to the worst kept one
    // comes after it in the order and is rightly passed over by the strict cut.
    const Candidate c{mask, excess};
    std::vector<Candidate>& heap = best_.Heap;
    if (heap.size() < maxCount_) {
      heap.push_back(c);
      std::push_heap(heap.begin(), heap.end(), Before);
    } else {
      std::pop_heap(heap.begin(), heap.end(), Before);
      heap.back() = c;
      std::push_heap(heap.begin(), heap.end(), Before);
    }
    UpdateCut();
  }

  double Cut = 0;  // only excesses above this can enter the thread's best

 private:
  void UpdateCut() {
    Cut = best_.Heap.size() < maxCount_ ? query_.Threshold
                                        : std::max(query_.Threshold, best_.Heap.front().Excess);
  }

  void HighDirections() {
    const std::vector<std::vector<std::uint64_t>>& directions = query_.Settled->Directions;
    best_.HighDirection.assign(directions.size(), 0);
    for (std::size_t d = 0; d < directions.size(); ++d)
      for (int i = lowBits_; i < players_; ++i)
        if (base_ >> i & 1)
          best_.HighDirection[d] = AddMod(best_.HighDirection[d], directions[d][i]);
  }

  bool Settled(std::size_t j) const {
    for (std::size_t d = 0; d < best_.HighDirection.size(); ++d)
      if (AddMod(best_.HighDirection[d], lowDirections_[d][j]) != 0) return false;
    return true;
  }

  const OracleQuery& query_;
  const std::vector<std::vector<std::uint64_t>>& lowDirections_;
  const int players_;
  const int lowBits_;
  const std::uint64_t base_;
  const std::uint64_t grand_;
  const std::size_t maxCount_;
  ThreadBest& best_;
  bool haveHighDirections_ = false;
};

// Runs scanBlock(block, best) over the 2^(players - lowBits) blocks on every core and
// returns the query's answer. Adds the settled candidates passed over to *settledPassedOver.
// An exception of any block is rethrown here, after the threads have ended.
template <class ScanBlock>
std::vector<Violation> Run(int players, int lowBits, const OracleQuery& query,
                           ScanBlock&& scanBlock, std::int64_t& settledPassedOver) {
  const std::uint64_t blocks = std::uint64_t{1} << (players - lowBits);
  std::vector<Candidate> merged;
  std::exception_ptr failure;
  const int threads = parallel::TeamFor(std::uint64_t{1} << players, std::uint64_t{1} << kCoalitionsPerThreadBits);
#pragma omp parallel num_threads(threads)
  {
    ThreadBest best;
    bool failed = false;  // an exception may not leave a loop iteration: carried out by hand
#pragma omp for schedule(static) nowait
    for (std::uint64_t block = 0; block < blocks; ++block) {
      if (failed) continue;
      try {
        scanBlock(block, best);
      } catch (...) {
        failed = true;
#pragma omp critical(nucleolus_mask_pass)
        failure = std::current_exception();
      }
    }
#pragma omp critical(nucleolus_mask_pass)
    {
      try {
        merged.insert(merged.end(), best.Heap.begin(), best.Heap.end());
        settledPassedOver += best.SettledPassedOver;
      } catch (...) {
        failure = std::current_exception();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);

  std::sort(merged.begin(), merged.end(), Before);
  if (merged.size() > static_cast<std::size_t>(query.MaxCount)) merged.resize(query.MaxCount);
  std::vector<Violation> found;
  found.reserve(merged.size());
  for (const Candidate& c : merged)
    found.push_back({Coalition::FromMask(players, c.Mask), c.Excess});
  return found;
}

}  // namespace nucleolus::mask_pass
