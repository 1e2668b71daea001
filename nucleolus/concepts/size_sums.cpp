// The sums of v(S) by size and member, in one pass over every coalition on every core.
// Masks run in blocks of 2^k with the same high part h: a low player's sums gather, over
// all blocks, into a table by (|h|, low part) that costs one addition per coalition and is
// split among the low players once at the end; a high player of h takes the block's sums
// by the size of the low part. The values are exact integers at a common denominator,
// made block by block, so that no rational is formed per coalition.
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <numeric>
#include <type_traits>

#include "game/double_decimal.hpp"
#include "parallel/team.hpp"
#include "certify/exact_lattice.hpp"
#include "concepts/power_values.hpp"
#include "concepts/value_table.hpp"
#include "game/exact_numbers.hpp"
#include "game/voting_rule.hpp"
#include "game_file.hpp"
#include "reading/game_reader.hpp"

namespace nucleolus {
namespace {

// A block holds at most 2^11 = 2048 coalitions. VotingValues indexes its High table by block, so
// every caller must cut blocks with the same min(n, kLowBits) as MakeVotingValues.
constexpr int kLowBits = 11;
constexpr int kParallelFromPlayers = 16;

mpz_class ToMpz(__int128 v) { return WideToMpz(v); }
const mpz_class& ToMpz(const mpz_class& v) { return v; }

// T: the accumulator; values(base, count, scratch) gives the block's integer values.
template <class T, class Values>
SizeSums Pass(int n, const mpz_class& denominator, Values&& values) {
  const int k = std::min(n, kLowBits);
  const int high = n - k;
  const std::size_t size = std::size_t{1} << k;
  const std::uint64_t blocks = std::uint64_t{1} << high;
  const int stride = n + 1;
  std::vector<T> lowTable((high + 1) * size, T(0));  // [|h|][low part]
  std::vector<T> highSums(static_cast<std::size_t>(n) * stride, T(0));  // [i][s], i >= k
  parallel::Failure failure;
#pragma omp parallel num_threads(parallel::Team()) if (n >= kParallelFromPlayers)
  {
    std::vector<T> myLow, myHigh, bySize;
    typename std::decay_t<Values>::Scratch scratch;
    failure.Run([&] {
      myLow.assign((high + 1) * size, T(0));
      myHigh.assign(static_cast<std::size_t>(n) * stride, T(0));
      bySize.assign(k + 1, T(0));
    });
#pragma omp for schedule(static)
    for (std::uint64_t h = 0; h < blocks; ++h) {
      if (failure.Failed()) continue;
      failure.Run([&] {
        const auto* v = values(h << k, size, scratch);
        const int c = std::popcount(h);
        T* row = myLow.data() + c * size;
        for (std::size_t l = 0; l < size; ++l) {
          row[l] += v[l];
          bySize[std::popcount(l)] += v[l];
        }
        for (int s = 0; s <= k; ++s) {
          for (std::uint64_t bits = h; bits; bits &= bits - 1)
            myHigh[static_cast<std::size_t>(k + std::countr_zero(bits)) * stride + c + s] += bySize[s];
          bySize[s] = T(0);
        }
      });
    }
    if (!failure.Failed()) {
#pragma omp critical(nucleolus_size_sums)
      failure.Run([&] {
        for (std::size_t j = 0; j < myLow.size(); ++j) lowTable[j] += myLow[j];
        for (std::size_t j = 0; j < myHigh.size(); ++j) highSums[j] += myHigh[j];
      });
    }
  }
  failure.Rethrow();

  std::vector<T> lowSums(static_cast<std::size_t>(k) * stride, T(0));
  std::vector<T> all(stride, T(0));
  for (int c = 0; c <= high; ++c) {
    for (std::size_t l = 0; l < size; ++l) {
      const T& value = lowTable[c * size + l];
      const int s = c + std::popcount(l);
      all[s] += value;
      for (std::size_t bits = l; bits; bits &= bits - 1)
        lowSums[static_cast<std::size_t>(std::countr_zero(bits)) * stride + s] += value;
    }
  }
  SizeSums sums;
  sums.Players = n;
  sums.Denominator = denominator;
  sums.WithPlayer.assign(n, std::vector<mpz_class>(stride));
  sums.All.resize(stride);
  for (int s = 0; s <= n; ++s) sums.All[s] = ToMpz(all[s]);
  for (int i = 0; i < n; ++i)
    for (int s = 0; s <= n; ++s)
      sums.WithPlayer[i][s] = ToMpz(i < k ? lowSums[i * stride + s] : highSums[i * stride + s]);
  return sums;
}

// Blocks of a stored array.
template <class V>
struct StoredValues {
  using Scratch = int;
  // Borrowed: the vector must outlive the pass. Blocks are handed out as pointers into it, without
  // a copy, and the scratch stays unused.
  const std::vector<V>* Values;
  const V* operator()(std::uint64_t base, std::size_t, Scratch&) const { return Values->data() + base; }
};

// A general game of decimal values: round(value * 10^d), exact (game/exact_numbers.hpp).
struct DecimalValues {
  using Scratch = std::vector<std::int64_t>;
  const double* Doubles;
  double Scale;
  const std::int64_t* operator()(std::uint64_t base, std::size_t count, Scratch& scratch) const {
    // |token| 10^d < 2^50: the product is within 1/4 of its integer, and adding and
    // subtracting 1.5 * 2^52 rounds it to that integer.
    constexpr double kRound = 6755399441055744.0;
    scratch.resize(count);
    // The cast alone would truncate: 0.29 * 100 is 28.999999999999996 in doubles and would become
    // 28, while the rounding gives 29. The addition has to be evaluated before the subtraction, so
    // a build that reassociates floating-point sums would lose the rounding.
    for (std::size_t l = 0; l < count; ++l)
      scratch[l] = static_cast<std::int64_t>((Doubles[base + l] * Scale + kRound) - kRound);
    return scratch.data();
  }
};

// A voting game listed: 1 for a winning coalition (and N), else 0. Weights at their common
// denominator as Int: __int128, or GMP integers where their total needs more bits.
template <class Int>
struct VotingValues {
  using Scratch = std::vector<std::int64_t>;
  int Players;
  int LowBits;
  std::vector<Int> Low;   // weight of the low part
  std::vector<Int> High;  // weight of the high part
  Int Quota;
  std::shared_ptr<const FlatRule> Rule;  // a game of several rules: decided by them instead
  const std::int64_t* operator()(std::uint64_t base, std::size_t count, Scratch& scratch) const {
    scratch.resize(count);
    if (Rule) {
      thread_local std::vector<std::uint8_t> pass;
      pass.resize(count);
      Rule->PassBlock(base, count, pass.data());
      for (std::size_t l = 0; l < count; ++l) scratch[l] = pass[l];
      if (base == 0) scratch[0] = 0;
      if (base + count - 1 == (std::uint64_t{1} << Players) - 1) scratch[count - 1] = 1;
      return scratch.data();
    }
    // The low part wins with this high part when its weight reaches what is missing.
    const Int missing = Quota - High[base >> LowBits];
    for (std::size_t l = 0; l < count; ++l) scratch[l] = Low[l] >= missing ? 1 : 0;
    const std::uint64_t grand = (std::uint64_t{1} << Players) - 1;
    if (base + count - 1 == grand) scratch[count - 1] = 1;
    return scratch.data();
  }
};

template <class Int>
Int FromMpz(const mpz_class& v) {
  if constexpr (std::is_same_v<Int, mpz_class>) {
    return v;
  } else {
    return MpzToWide(v);
  }
}

// f(values) with the listing of the game's coalitions: the weights exactly at their common
// denominator, in 128 bits where their total fits 126, else in GMP integers.
template <class F>
decltype(auto) WithVotingValues(const Game& game, F&& f) {
  const int n = game.Players;
  if (game.Rule) {
    VotingValues<__int128> values;
    values.Players = n;
    values.LowBits = std::min(n, kLowBits);
    values.Quota = 0;
    values.Rule = std::make_shared<const FlatRule>(*game.Rule);
    return f(values);
  }
  const ExactVotingData exact = ExactVotingNumbers(game);
  mpz_class den = exact.Quota.get_den();
  for (const mpq_class& w : exact.Weights) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), w.get_den_mpz_t());
  std::vector<mpz_class> w;
  mpz_class total = 0;
  for (const mpq_class& wi : exact.Weights) {
    w.push_back(wi.get_num() * (den / wi.get_den()));
    total += w.back();
  }
  const mpz_class quota = exact.Quota.get_num() * (den / exact.Quota.get_den());
  auto make = [&](auto zero) {
    using Int = decltype(zero);
    VotingValues<Int> values;
    values.Players = n;
    values.LowBits = std::min(n, kLowBits);
    values.Quota = FromMpz<Int>(quota);
    values.Low.assign(std::size_t{1} << values.LowBits, zero);
    values.High.assign(std::size_t{1} << (n - values.LowBits), zero);
    for (std::size_t s = 1; s < values.Low.size(); ++s)
      values.Low[s] = values.Low[s & (s - 1)] + FromMpz<Int>(w[std::countr_zero(s)]);
    for (std::size_t s = 1; s < values.High.size(); ++s)
      values.High[s] = values.High[s & (s - 1)] + FromMpz<Int>(w[values.LowBits + std::countr_zero(s)]);
    return f(values);
  };
  if (total < (mpz_class(1) << 126) && quota < (mpz_class(1) << 126)) return make(__int128{0});
  return make(mpz_class(0));
}

}  // namespace

SizeSums SumsBySize(const Game& game) {
  const int n = game.Players;
  if (game.Kind == GameKind::Voting) {
    if (n > kPowerListPlayers)
      throw GameReadError(common::EscapeForMessage(game.Source) + ": " + std::to_string(n) +
                          " players are too many to list every coalition (at most " +
                          std::to_string(kPowerListPlayers) + ")");
    return WithVotingValues(game, [&](const auto& values) { return Pass<__int128>(n, 1, values); });
  }
  const ExactNumbers& exact = game.ExactValues;
  // A float64 table's shortest decimals, made for this listing alone.
  std::vector<mpq_class> shortest;
  if (exact.Shortest) shortest = ShortestDecimals(game.Values);
  const std::vector<mpq_class>& rationals = exact.Shortest ? shortest : exact.Rationals;
  if (rationals.empty()) {
    mpz_class ten;
    mpz_ui_pow_ui(ten.get_mpz_t(), 10, static_cast<unsigned long>(exact.DecimalPlaces));
    return Pass<__int128>(n, ten, DecimalValues{game.Values.data(), std::pow(10.0, exact.DecimalPlaces)});
  }
  mpz_class den = 1;
  for (const mpq_class& v : rationals) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), v.get_den_mpz_t());
  bool small = true;
  for (const mpq_class& v : rationals) {
    const mpz_class scaled = v.get_num() * (den / v.get_den());
    small = small && abs(scaled) < (mpz_class(1) << 62);
  }
  if (small) {
    std::vector<std::int64_t> scaled;
    scaled.reserve(rationals.size());
    for (const mpq_class& v : rationals) scaled.push_back(mpz_class(v.get_num() * (den / v.get_den())).get_si());
    return Pass<__int128>(n, den, StoredValues<std::int64_t>{&scaled});
  }
  std::vector<mpz_class> scaled;
  scaled.reserve(rationals.size());
  for (const mpq_class& v : rationals) scaled.push_back(v.get_num() * (den / v.get_den()));
  return Pass<mpz_class>(n, den, StoredValues<mpz_class>{&scaled});
}

Game VotingAsGeneral(const Game& game) {
  const int n = game.Players;
  if (n > kValueTablePlayers)
    throw GameReadError(common::EscapeForMessage(game.Source) + ": " + std::to_string(n) +
                        " players are too many for a table of every coalition's value (at most " +
                        std::to_string(kValueTablePlayers) + ")");
  Game general;
  general.Kind = GameKind::General;
  general.Players = n;
  general.Source = game.Source;
  const std::size_t count = std::size_t{1} << n;
  general.Values.resize(count);
  WithVotingValues(game, [&](const auto& values) {
    const std::size_t block = std::size_t{1} << values.LowBits;
    double* const table = general.Values.data();  // a local of this lambda: clang's OpenMP needs it
    parallel::Failure failure;
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (n >= kParallelFromPlayers)
    for (std::size_t base = 0; base < count; base += block) {
      if (failure.Failed()) continue;
      failure.Run([&] {
        std::vector<std::int64_t> scratch;
        const std::int64_t* v = values(base, block, scratch);
        for (std::size_t l = 0; l < block; ++l) table[base + l] = static_cast<double>(v[l]);
      });
    }
    failure.Rethrow();
    return 0;
  });
  general.ExactValues.DecimalPlaces = 0;
  return general;
}

}  // namespace nucleolus
