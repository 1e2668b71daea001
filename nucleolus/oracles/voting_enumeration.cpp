// The shared pass over the masks (mask_pass.hpp); a coalition's weight, like its payoff sum,
// is the block's high-bit sum plus a table entry for its low bits. Weights are held as
// integers whenever the file's numbers allow (decimals scaled by 10^places, fractions by
// the common denominator), so that "w(S) >= q" is decided exactly, as the certification
// decides it; only weights that no int64 scale holds are summed in double.
#include "oracles/voting_enumeration.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "oracles/mask_pass.hpp"

namespace nucleolus {
namespace {

// Scaled weights stay below this, so that sums of up to 64 of them fit an int64.
constexpr double kScaledLimit = 0x1p56;

using mask_pass::BlockCandidates;
using mask_pass::ThreadBest;

// Quota and weights as integers of one common scale, when one exists.
struct ScaledWeights {
  bool Exact = false;
  std::int64_t Quota = 0;
  std::vector<std::int64_t> Weights;
};

ScaledWeights ScaleWeights(const Game& game) {
  ScaledWeights s;
  const int n = game.Players;
  if (game.IntegerWeights) {
    std::int64_t sum = 0;
    for (std::int64_t w : game.IntegerWeightValues) {
      if (w >= (std::int64_t{1} << 56) || w <= -(std::int64_t{1} << 56)) return s;
      sum += w < 0 ? -w : w;
    }
    if (sum >= (std::int64_t{1} << 62)) return s;
    s.Exact = true;
    s.Quota = game.IntegerQuota;
    s.Weights = game.IntegerWeightValues;
    return s;
  }
  const std::vector<mpq_class>& rationals = game.ExactVoting.Rationals;
  if (rationals.empty()) {
    const double scale = std::pow(10.0, game.ExactVoting.DecimalPlaces);
    auto scaled = [&](double v, std::int64_t& out) {
      const double r = std::round(v * scale);
      if (!(std::abs(r) < kScaledLimit)) return false;
      out = static_cast<std::int64_t>(r);
      return true;
    };
    s.Weights.resize(n);
    if (!scaled(game.Quota, s.Quota)) return s;
    for (int i = 0; i < n; ++i)
      if (!scaled(game.Weights[i], s.Weights[i])) return s;
    s.Exact = true;
    return s;
  }
  if (static_cast<int>(rationals.size()) != n + 1) return s;
  mpz_class common = 1;
  for (const mpq_class& r : rationals) mpz_lcm(common.get_mpz_t(), common.get_mpz_t(), r.get_den_mpz_t());
  std::vector<std::int64_t> values(n + 1);
  const mpz_class limit = mpz_class(1) << 56;
  for (int j = 0; j <= n; ++j) {
    const mpz_class v = rationals[j].get_num() * (common / rationals[j].get_den());
    if (abs(v) >= limit) return s;
    values[j] = v.get_si();
  }
  s.Exact = true;
  s.Quota = values[0];
  s.Weights.assign(values.begin() + 1, values.end());
  return s;
}

struct PassTables {
  int LowBits = 0;
  std::vector<double> LowSum;                  // x of the low-bit part, [0..2^k-1]
  std::vector<std::int64_t> LowWeight;         // exact: w of the low-bit part
  std::vector<double> LowWeightDouble;         // otherwise
  std::vector<std::vector<std::uint64_t>> LowDirection;  // per direction, mod p
};

class EnumerationOracle : public Oracle {
 public:
  explicit EnumerationOracle(const Game& game) : game_(game), scaled_(ScaleWeights(game)) {
    if (game.Players < 1 || game.Players > kVotingMaxEnumerationPlayers)
      throw std::length_error("too many players for the coalition enumeration");
  }

  std::vector<Violation> MostViolated(const OracleQuery& query) override {
    const int n = game_.Players;
    if (query.MaxCount <= 0 || n < 2) return {};  // one player: no proper coalition
    if (query.Settled != nullptr && query.Settled->Directions.empty()) return {};
    const PassTables tables = MakeTables(query);
    // Settled candidates are not counted: this oracle reports no counters.
    std::int64_t settledPassedOver = 0;
    return mask_pass::Run(
        n, tables.LowBits, query,
        [&](std::uint64_t block, ThreadBest& best) { ScanBlock(query, tables, block, best); },
        settledPassedOver);
  }

 private:
  PassTables MakeTables(const OracleQuery& query) const {
    const int n = game_.Players;
    PassTables t;
    t.LowBits = std::min(n, mask_pass::kLowBits);
    t.LowSum = mask_pass::LowSums<double>(query.Payoffs, t.LowBits);
    if (scaled_.Exact) t.LowWeight = mask_pass::LowSums<std::int64_t>(scaled_.Weights, t.LowBits);
    else t.LowWeightDouble = mask_pass::LowSums<double>(game_.Weights, t.LowBits);
    t.LowDirection = mask_pass::LowDirections(query.Settled, t.LowBits);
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
    const std::int64_t highWeight =
        scaled_.Exact ? mask_pass::HighSum<std::int64_t>(scaled_.Weights, base, k, n) : 0;
    const double highWeightDouble =
        scaled_.Exact ? 0.0 : mask_pass::HighSum<double>(game_.Weights, base, k, n);
    const double* low = tables.LowSum.data();
    // The block's excesses in one vectorised pass; the block is skipped when none beats
    // the cut, and only the others pay for the candidate loop.
    best.BlockExcess.resize(size);
    double* excess = best.BlockExcess.data();
    double largest = -std::numeric_limits<double>::infinity();
    if (scaled_.Exact) {
      const std::int64_t* lowWeight = tables.LowWeight.data();
      const std::int64_t need = scaled_.Quota - highWeight;
#pragma omp simd reduction(max : largest)
      for (std::size_t j = 0; j < size; ++j) {
        const double e = (lowWeight[j] >= need ? 1.0 : 0.0) - (high + low[j]);
        excess[j] = e;
        largest = e > largest ? e : largest;
      }
    } else {
      const double* lowWeight = tables.LowWeightDouble.data();
      const double quota = game_.Quota;
#pragma omp simd reduction(max : largest)
      for (std::size_t j = 0; j < size; ++j) {
        const double e = (highWeightDouble + lowWeight[j] >= quota ? 1.0 : 0.0) - (high + low[j]);
        excess[j] = e;
        largest = e > largest ? e : largest;
      }
    }
    if (!(largest > candidates.Cut)) return;
    for (std::size_t j = 0; j < size; ++j)
      if (excess[j] > candidates.Cut) candidates.Offer(j, excess[j]);
  }

  const Game& game_;
  ScaledWeights scaled_;
};

}  // namespace

std::unique_ptr<Oracle> MakeVotingEnumerationOracle(const Game& game) {
  return std::make_unique<EnumerationOracle>(game);
}

}  // namespace nucleolus
