#include "certify/additive.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "game/double_decimal.hpp"
#include "parallel/team.hpp"

namespace nucleolus {
namespace {

// Coalitions a thread checks at least: below that, starting threads costs more.
constexpr std::uint64_t kPerThread = std::uint64_t{1} << 18;

// Coalitions checked as one piece of work.
constexpr std::uint64_t kChunk = std::uint64_t{1} << 12;

// Whether equal(S, S without its lowest member, that member) holds for every coalition S
// of at least two members, on every core; stops early at the first that fails.
template <class Equal>
bool EveryCoalition(int n, Equal equal) {
  const std::uint64_t count = std::uint64_t{1} << n;
  const std::uint64_t chunks = (count + kChunk - 1) / kChunk;
  std::atomic<bool> additive{true};
  parallel::Failure failure;
#pragma omp parallel for schedule(static) num_threads(parallel::TeamFor(count, kPerThread))
  for (std::uint64_t c = 0; c < chunks; ++c) {
    if (!additive.load(std::memory_order_relaxed) || failure.Failed()) continue;
    failure.Run([&] {
      const std::uint64_t end = std::min(count, (c + 1) * kChunk);
      for (std::uint64_t s = std::max<std::uint64_t>(3, c * kChunk); s < end; ++s) {
        const std::uint64_t rest = s & (s - 1);
        if (rest != 0 && !equal(s, rest, s & ~rest)) {
          additive.store(false, std::memory_order_relaxed);
          return;
        }
      }
    });
  }
  failure.Rethrow();
  return additive.load();
}

// Values that are their doubles' shortest decimals, each within half an ulp of its double:
// a sum that misses by more than the doubles' error bound is no equality, which settles a
// generic game at its first coalitions; only a game additive that closely is decided
// exactly, one shortest decimal after another.
std::optional<std::vector<mpq_class>> ShortestAdditive(const Game& game) {
  const int n = game.Players;
  const std::vector<double>& v = game.Values;
  constexpr double kUnit = 0x1p-50;      // 4 ulps of 1: the three halves and two roundings
  constexpr double kTiny = 0x1p-1070;    // the roundings of subnormals
  const bool close = EveryCoalition(n, [&](std::uint64_t s, std::uint64_t rest, std::uint64_t low) {
    const double bound = kUnit * (std::fabs(v[s]) + std::fabs(v[rest]) + std::fabs(v[low])) + kTiny;
    return std::fabs(v[s] - (v[rest] + v[low])) <= bound;
  });
  if (!close) return std::nullopt;
  if (!EveryCoalition(n, [&](std::uint64_t s, std::uint64_t rest, std::uint64_t low) {
        return ShortestDecimal(v[s]) == ShortestDecimal(v[rest]) + ShortestDecimal(v[low]);
      }))
    return std::nullopt;
  std::vector<mpq_class> own(n);
  for (int i = 0; i < n; ++i) own[i] = ShortestDecimal(v[std::uint64_t{1} << i]);
  return own;
}

}  // namespace

std::optional<std::vector<mpq_class>> AdditiveValues(const Game& game) {
  if (game.Kind != GameKind::General || game.Players < 1) return std::nullopt;
  const int n = game.Players;
  std::vector<mpq_class> own(n);
  const std::vector<mpq_class>& rationals = game.ExactValues.Rationals;
  if (!rationals.empty()) {
    if (!EveryCoalition(n, [&](std::uint64_t s, std::uint64_t rest, std::uint64_t low) {
          return rationals[s] == rationals[rest] + rationals[low];
        }))
      return std::nullopt;
    for (int i = 0; i < n; ++i) own[i] = rationals[std::uint64_t{1} << i];
    return own;
  }
  if (game.ExactValues.Shortest) return ShortestAdditive(game);
  // The doubles recover the values as integers over 10^DecimalPlaces (see ExactNumbers),
  // each below 2^50 in magnitude: rounded to an integer as doubles (adding and taking off
  // 1.5 * 2^52 rounds to the nearest), they and their sums are exact.
  const int places = game.ExactValues.DecimalPlaces;
  const double factor = std::pow(10.0, places);
  const std::vector<double>& v = game.Values;
  constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52
  // Neither contracted nor reassociated: the build has no -ffast-math and no contraction.
  auto scaled = [&](std::uint64_t s) { return (v[s] * factor + kRound) - kRound; };
  const bool additive = places == 0 ? EveryCoalition(n, [&](std::uint64_t s, std::uint64_t rest, std::uint64_t low) {
    return v[s] == v[rest] + v[low];
  }) : EveryCoalition(n, [&](std::uint64_t s, std::uint64_t rest, std::uint64_t low) {
    return scaled(s) == scaled(rest) + scaled(low);
  });
  if (!additive) return std::nullopt;
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(places));
  for (int i = 0; i < n; ++i) {
    own[i] = mpq_class(mpz_class(std::to_string(std::llround(v[std::uint64_t{1} << i] * factor))), power);
    own[i].canonicalize();
  }
  return own;
}

}  // namespace nucleolus
