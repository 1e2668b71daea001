// The pass runs over the value array in blocks of 2^kLowBits masks. Inside a block the
// payoff sum of a coalition is the block's high-bit sum plus a table entry for its low
// bits, so a coalition costs one load and two subtractions and the pass runs at memory
// speed. A vectorised maximum over each run of kRun masks decides whether it holds
// anything above the current cut; only such runs are scanned coalition by coalition, and
// only their candidates pay for the settled test, which uses the same split mod p.
#include "oracles/general_oracle.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "oracles/mask_pass.hpp"

namespace nucleolus {
namespace {

using mask_pass::BlockCandidates;
using mask_pass::ThreadBest;

// Masks per vectorised maximum: few enough that a run holding a candidate is cheap to rescan.
constexpr std::size_t kRun = 64;

// The state of one query, shared read-only by the threads.
struct PassTables {
  int LowBits = 0;                               // k: masks per block 2^k
  std::vector<double> LowSum;                    // x(S) of the low-bit part, [0..2^k-1]
  std::vector<std::vector<std::uint64_t>> LowDirection;  // per direction, [0..2^k-1], mod p
  std::vector<std::uint8_t> LowSize;             // per capita: |S| of the low-bit part
  std::vector<double> Inverse;                   // per capita: 1 / |S|, [0..n]
};

class BlockOracle : public Oracle {
 public:
  explicit BlockOracle(const Game& game) : game_(game) {}

  std::vector<Violation> MostViolated(const OracleQuery& query) override {
    const int n = game_.Players;
    if (query.MaxCount <= 0 || n < 2) return {};
    // No direction left: the fixed rows span everything, every coalition is settled.
    if (query.Settled != nullptr && query.Settled->Directions.empty()) return {};
    const PassTables tables = MakeTables(query);
    return mask_pass::Run(
        n, tables.LowBits, query,
        [&](std::uint64_t block, ThreadBest& best) { ScanBlock(query, tables, block, best); },
        counters_.SettledPassedOver);
  }

  OracleCounters Counters() const override { return counters_; }

 private:
  PassTables MakeTables(const OracleQuery& query) const {
    const int n = game_.Players;
    PassTables t;
    t.LowBits = std::min(n, mask_pass::kLowBits);
    t.LowSum = mask_pass::LowSums<double>(query.Payoffs, t.LowBits);
    t.LowDirection = mask_pass::LowDirections(query.Settled, t.LowBits);
    if (query.PerCapita) {
      t.LowSize.resize(t.LowSum.size());
      for (std::size_t j = 0; j < t.LowSize.size(); ++j) t.LowSize[j] = static_cast<std::uint8_t>(std::popcount(j));
      t.Inverse.assign(n + 1, 0.0);
      for (int s = 1; s <= n; ++s) t.Inverse[s] = 1.0 / s;
    }
    return t;
  }

  void ScanBlock(const OracleQuery& query, const PassTables& tables, std::uint64_t block,
                 ThreadBest& best) const {
    const int n = game_.Players;
    const int k = tables.LowBits;
    const std::size_t size = std::size_t{1} << k;
    BlockCandidates candidates(query, tables.LowDirection, n, k, block, best);
    const std::uint64_t base = candidates.Base();

    const double high = mask_pass::HighSum<double>(query.Payoffs, base, k, n);
    const double* values = game_.Values.data() + base;
    const double* low = tables.LowSum.data();
    if (query.PerCapita) {
      // 1 / |S| by the size of the low part, for this block's high part.
      const double* inverse = tables.Inverse.data() + std::popcount(base);
      const std::uint8_t* lowSize = tables.LowSize.data();
      ScanRuns(size, candidates, [&](std::size_t j) {
        return (values[j] - (high + low[j])) * inverse[lowSize[j]];
      });
    } else {
      ScanRuns(size, candidates, [&](std::size_t j) { return values[j] - (high + low[j]); });
    }
  }

  // excess(j) is the one expression both loops use, so that both see the same excess.
  template <class Excess>
  static void ScanRuns(std::size_t size, BlockCandidates& candidates, Excess&& excess) {
    const std::size_t run = std::min(size, kRun);
    for (std::size_t first = 0; first < size; first += run) {
      double largest = -std::numeric_limits<double>::infinity();
#pragma omp simd reduction(max : largest)
      for (std::size_t j = first; j < first + run; ++j) {
        const double e = excess(j);
        largest = e > largest ? e : largest;
      }
      if (!(largest > candidates.Cut)) continue;
      for (std::size_t j = first; j < first + run; ++j) {
        const double e = excess(j);
        if (e > candidates.Cut) candidates.Offer(j, e);
      }
    }
  }

  const Game& game_;
  OracleCounters counters_;  // never CutShort: every query passes over every coalition
};

}  // namespace

std::unique_ptr<Oracle> MakeGeneralOracle(const Game& game) {
  return std::make_unique<BlockOracle>(game);
}

}  // namespace nucleolus
