// The pass runs over the value array in blocks of 2^kLowBits masks. Inside a block the
// payoff sum of a coalition is the block's high-bit sum plus a table entry for its low
// bits, so a coalition costs one load and two subtractions and the pass runs at memory
// speed. A vectorised maximum over each run of kRun masks decides whether it holds
// anything above the current cut; only such runs are scanned coalition by coalition, and
// only their candidates pay for the settled test, which uses the same split mod p.
#include "general_oracle.hpp"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

namespace nucleolus {
namespace {

constexpr int kLowBits = 11;  // 2^11 doubles: the low-sum table stays in L1 beside a block
// Masks per vectorised maximum: few enough that a run holding a candidate is cheap to rescan.
constexpr std::size_t kRun = 64;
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
bool Before(const Candidate& a, const Candidate& b) {
  return a.Excess > b.Excess || (a.Excess == b.Excess && a.Mask < b.Mask);
}

std::uint64_t AddMod(std::uint64_t a, std::uint64_t b) {
  std::uint64_t s = a + b;  // both < 2^61: no overflow
  return s >= SettledSpace::kPrime ? s - SettledSpace::kPrime : s;
}

// The state of one query, shared read-only by the threads.
struct PassTables {
  int LowBits = 0;                               // k: masks per block 2^k
  std::vector<double> LowSum;                    // x(S) of the low-bit part, [0..2^k-1]
  std::vector<std::vector<std::uint64_t>> LowDirection;  // per direction, [0..2^k-1], mod p
};

// One thread's best candidates: a heap whose front is the worst kept, at most MaxCount.
struct ThreadBest {
  std::vector<Candidate> Heap;
  std::vector<std::uint64_t> HighDirection;  // per direction, the current block's high-bit sum
  std::int64_t SettledPassedOver = 0;         // candidates above the cut found settled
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
    const std::uint64_t blocks = std::uint64_t{1} << (n - tables.LowBits);

    std::vector<Candidate> merged;
    std::exception_ptr failure;
    const int threads = static_cast<int>(std::min<std::uint64_t>(
        omp_get_max_threads(), std::max<std::uint64_t>(1, std::uint64_t{1} << n >> kCoalitionsPerThreadBits)));
#pragma omp parallel num_threads(threads)
    {
      ThreadBest best;
      bool failed = false;  // an exception may not leave a loop iteration: carried out by hand
#pragma omp for schedule(static) nowait
      for (std::uint64_t block = 0; block < blocks; ++block) {
        if (failed) continue;
        try {
          ScanBlock(query, tables, block, best);
        } catch (...) {
          failed = true;
#pragma omp critical(nucleolus_general_oracle)
          failure = std::current_exception();
        }
      }
#pragma omp critical(nucleolus_general_oracle)
      {
        try {
          merged.insert(merged.end(), best.Heap.begin(), best.Heap.end());
          counters_.SettledPassedOver += best.SettledPassedOver;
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
    for (const Candidate& c : merged) found.push_back({Coalition::FromMask(n, c.Mask), c.Excess});
    return found;
  }

  OracleCounters Counters() const override { return counters_; }

 private:
  PassTables MakeTables(const OracleQuery& query) const {
    const int n = game_.Players;
    PassTables t;
    t.LowBits = std::min(n, kLowBits);
    const std::size_t size = std::size_t{1} << t.LowBits;
    // Each entry adds its highest member to the entry without it: members in increasing order.
    t.LowSum.assign(size, 0.0);
    for (std::size_t j = 1; j < size; ++j) {
      const int top = std::bit_width(j) - 1;
      t.LowSum[j] = t.LowSum[j & ~(std::size_t{1} << top)] + query.Payoffs[top];
    }
    if (query.Settled != nullptr) {
      for (const std::vector<std::uint64_t>& d : query.Settled->Directions) {
        std::vector<std::uint64_t> low(size, 0);
        for (std::size_t j = 1; j < size; ++j) low[j] = AddMod(low[j & (j - 1)], d[std::countr_zero(j)]);
        t.LowDirection.push_back(std::move(low));
      }
    }
    return t;
  }

  void ScanBlock(const OracleQuery& query, const PassTables& tables, std::uint64_t block,
                 ThreadBest& best) const {
    const int n = game_.Players;
    const int k = tables.LowBits;
    const std::size_t size = std::size_t{1} << k;
    const std::uint64_t base = block << k;
    const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
    const std::size_t maxCount = static_cast<std::size_t>(query.MaxCount);

    double high = 0;
    for (int i = k; i < n; ++i)
      if (base >> i & 1) high += query.Payoffs[i];
    const double* values = game_.Values.data() + base;
    const double* low = tables.LowSum.data();

    double cut = Cut(query, best, maxCount);
    bool haveHighDirections = false;
    const std::size_t run = std::min(size, kRun);
    for (std::size_t first = 0; first < size; first += run) {
      // The same expression as in the scan below, so both see the same excess.
      double largest = -std::numeric_limits<double>::infinity();
#pragma omp simd reduction(max : largest)
      for (std::size_t j = first; j < first + run; ++j) {
        const double excess = values[j] - (high + low[j]);
        largest = excess > largest ? excess : largest;
      }
      if (!(largest > cut)) continue;
      for (std::size_t j = first; j < first + run; ++j) {
        const double excess = values[j] - (high + low[j]);
        if (!(excess > cut)) continue;
        const std::uint64_t mask = base | j;
        if (mask == 0 || mask == grand) continue;
        if (!tables.LowDirection.empty()) {
          if (!haveHighDirections) {
            HighDirections(query, k, base, best.HighDirection);
            haveHighDirections = true;
          }
          if (Settled(tables, best.HighDirection, j)) {
            ++best.SettledPassedOver;
            continue;
          }
        }
        // Within a thread the masks only grow, so a candidate equal to the worst kept one
        // comes after it in the order and is rightly passed over by the strict cut.
        const Candidate c{mask, excess};
        if (best.Heap.size() < maxCount) {
          best.Heap.push_back(c);
          std::push_heap(best.Heap.begin(), best.Heap.end(), Before);
        } else {
          std::pop_heap(best.Heap.begin(), best.Heap.end(), Before);
          best.Heap.back() = c;
          std::push_heap(best.Heap.begin(), best.Heap.end(), Before);
        }
        cut = Cut(query, best, maxCount);
      }
    }
  }

  static double Cut(const OracleQuery& query, const ThreadBest& best, std::size_t maxCount) {
    if (best.Heap.size() < maxCount) return query.Threshold;
    return std::max(query.Threshold, best.Heap.front().Excess);
  }

  void HighDirections(const OracleQuery& query, int k, std::uint64_t base,
                      std::vector<std::uint64_t>& high) const {
    const std::vector<std::vector<std::uint64_t>>& directions = query.Settled->Directions;
    high.assign(directions.size(), 0);
    for (std::size_t d = 0; d < directions.size(); ++d)
      for (int i = k; i < game_.Players; ++i)
        if (base >> i & 1) high[d] = AddMod(high[d], directions[d][i]);
  }

  static bool Settled(const PassTables& tables, const std::vector<std::uint64_t>& high,
                      std::size_t j) {
    for (std::size_t d = 0; d < high.size(); ++d)
      if (AddMod(high[d], tables.LowDirection[d][j]) != 0) return false;
    return true;
  }

  const Game& game_;
  OracleCounters counters_;  // never CutShort: every query passes over every coalition
};

}  // namespace

std::unique_ptr<Oracle> MakeGeneralOracle(const Game& game) {
  return std::make_unique<BlockOracle>(game);
}

}  // namespace nucleolus
