#include "certify/additive.hpp"

#include <omp.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "parallel/team.hpp"

namespace nucleolus {
namespace {

// Coalitions a thread checks at least: below that, starting threads costs more.
constexpr std::uint64_t kPerThread = std::uint64_t{1} << 18;

// Whether equal(S, S without its lowest member, that member) holds for every coalition S
// of at least two members, on every core; stops early at the first that fails.
template <class Equal>
bool EveryCoalition(int n, Equal equal) {
  const std::uint64_t count = std::uint64_t{1} << n;
  std::atomic<bool> additive{true};
  parallel::Failure failure;
#pragma omp parallel for schedule(static, 1 << 12) num_threads(parallel::TeamFor(count, kPerThread))
  for (std::uint64_t s = 3; s < count; ++s) {
    if (!additive.load(std::memory_order_relaxed) || failure.Failed()) continue;
    if ((s & (s - 1)) == 0) continue;  // a singleton
    failure.Run([&] {
      if (!equal(s, s & (s - 1), s & ~(s - 1))) additive.store(false, std::memory_order_relaxed);
    });
  }
  failure.Rethrow();
  return additive.load();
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
  // The doubles recover the values as integers over 10^DecimalPlaces (see ExactNumbers),
  // each below 2^50 in magnitude, so the sums below are exact.
  const int places = game.ExactValues.DecimalPlaces;
  const double factor = std::pow(10.0, places);
  const std::vector<double>& v = game.Values;
  auto scaled = [&](std::uint64_t s) { return std::llround(v[s] * factor); };
  if (!EveryCoalition(n, [&](std::uint64_t s, std::uint64_t rest, std::uint64_t low) {
        return scaled(s) == scaled(rest) + scaled(low);
      }))
    return std::nullopt;
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(places));
  for (int i = 0; i < n; ++i) {
    own[i] = mpq_class(mpz_class(std::to_string(scaled(std::uint64_t{1} << i))), power);
    own[i].canonicalize();
  }
  return own;
}

}  // namespace nucleolus
