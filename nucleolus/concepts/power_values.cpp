#include "concepts/power_values.hpp"

#include <algorithm>
#include <numeric>

#include "game/exact_numbers.hpp"
#include "game_file.hpp"
#include "reading/game_reader.hpp"

namespace nucleolus {
namespace {

// k must be at least 0: the cast would turn -1 into a huge unsigned number.
mpz_class Factorial(int k) {
  mpz_class f;
  mpz_fac_ui(f.get_mpz_t(), static_cast<unsigned long>(k));
  return f;
}

mpz_class PowerOfTwo(int k) { return mpz_class(1) << static_cast<mp_bitcnt_t>(k); }

// Swings by size from the listing's sums: v(S u i) - v(S) summed over S without i of size
// s is A_i[s + 1] - (T[s] - A_i[s]).
std::vector<std::vector<mpz_class>> SwingsFromSums(const SizeSums& sums) {
  // For two players who win only together, All and WithPlayer[i] are both [0, 0, 1]: size 1 gives
  // 1 - (0 - 0) = 1 swing and size 0 gives none.
  const int n = sums.Players;
  std::vector<std::vector<mpz_class>> swings(n, std::vector<mpz_class>(n));
  for (int i = 0; i < n; ++i)
    for (int s = 0; s < n; ++s)
      swings[i][s] = sums.WithPlayer[i][s + 1] - (sums.All[s] - sums.WithPlayer[i][s]);
  return swings;
}

// The swings of a voting game by size ([i][s], or [i][0] totals when !bySize).
std::vector<std::vector<mpz_class>> VotingSwings(const Game& game, bool bySize, std::string& method) {
  const int n = game.Players;
  std::vector<std::int64_t> weights;
  std::int64_t quota = 0;
  // Several rules have no single weight table: they are listed.
  const bool integers = !game.Rule && IntegerVoting(game, weights, quota);
  std::int64_t total = 0;
  if (integers) total = std::accumulate(weights.begin(), weights.end(), std::int64_t{0});
  std::int64_t bytes = integers && quota <= total ? WeightTableBytes(weights, quota, bySize) : -1;
  const std::int64_t work = integers && quota <= total ? WeightTableWork(weights, quota, bySize) : -1;
  if (bytes >= 0 && bySize) {
    // The counts by size that come out, about n/2 bits each, for every player.
    const __int128 counts = static_cast<__int128>(n) * n * (sizeof(mpz_class) + 8 * (n / 128 + 1));
    bytes = counts + bytes > (static_cast<__int128>(1) << 62) ? -1 : static_cast<std::int64_t>(counts + bytes);
  }
  const bool tableFits = bytes >= 0 && bytes <= kMaxWeightTableBytes && work >= 0 && work <= kMaxWeightTableWork;
  // The cheaper of the two where both serve: a small game of large weights is listed in
  // microseconds while its table would take gigabytes.
  const bool listable = n <= kPowerListPlayers;
  const bool byTable =
      tableFits && (!listable || work + bytes / 8 <= std::max(kListingWorkPerCoalition << n, kSmallTableWork));
  std::vector<std::vector<mpz_class>> swings;
  if (integers && quota > total) {
    // Only N wins (v(N) = 1): each player swings N minus itself.
    method = "weight table";
    swings.assign(n, std::vector<mpz_class>(bySize ? n : 1, 0));
  } else if (byTable) {
    method = "weight table";
    swings = SwingsByWeightTable(weights, quota, bySize);
  } else if (listable) {
    method = "coalition listing";
    swings = SwingsFromSums(SumsBySize(game));  // v(N) = 1 included
    if (!bySize) {
      for (auto& row : swings) {
        mpz_class sum = 0;
        for (const mpz_class& k : row) sum += k;
        row.assign(1, sum);
      }
    }
    return swings;
  } else {
    const std::string table =
        game.Rule  ? std::string("a game of several rules has no weight table")
        : !integers ? std::string("the weights need more than 62 bits as integers")
        : bytes < 0 || bytes > kMaxWeightTableBytes
            ? "the weight table of this game needs " +
                  (bytes < 0 ? std::string("more than 2^62") : std::to_string(bytes)) +
                  " bytes (at most " + std::to_string(kMaxWeightTableBytes) + ")"
            : "the weight table of this game needs " +
                  (work < 0 ? std::string("more than 2^62") : std::to_string(work)) +
                  " word additions (at most " + std::to_string(kMaxWeightTableWork) + ")";
    throw GameReadError(common::EscapeForMessage(game.Source) + ": " + table + ", and " +
                        std::to_string(n) + " players are too many to list every coalition (at most " +
                        std::to_string(kPowerListPlayers) + ")");
  }
  if (integers && quota > total) {
    for (auto& row : swings) row.back() += 1;
  }
  return swings;
}

void AddSwingIndices(PowerValues& result, const std::vector<std::vector<mpz_class>>& swings) {
  mpz_class all = 0;
  for (const auto& row : swings) {
    mpz_class sum = 0;
    for (const mpz_class& k : row) sum += k;
    result.Swings.push_back(sum);
    all += sum;
  }
  for (const mpz_class& s : result.Swings) {
    // If nobody swings, the denominator 1 avoids a division by zero and each share is 0. Swings 3,
    // 1, 1 give 3/5, 1/5, 1/5.
    mpq_class share(s, all == 0 ? mpz_class(1) : all);
    share.canonicalize();
    result.Normalised.push_back(share);
  }
}

}  // namespace

// A voting game's weights and quota as integers with the same winning coalitions: the
// exact weights at their common denominator, divided by their common divisor (the quota
// rounded up). False when they do not fit 62 bits.
bool IntegerVoting(const Game& game, std::vector<std::int64_t>& weights, std::int64_t& quota) {
  std::vector<mpz_class> w;
  mpz_class q;
  if (game.IntegerWeights) {
    for (std::int64_t wi : game.IntegerWeightValues) w.emplace_back(static_cast<long>(wi));
    q = static_cast<long>(game.IntegerQuota);
  } else {
    const ExactVotingData exact = ExactVotingNumbers(game);
    // Weights 1/2 and 1/4 with quota 3/5 have the common denominator 20, which gives 10, 5 and
    // quota 12. The common divisor 5 then leaves 2, 1 and quota 3.
    mpz_class den = exact.Quota.get_den();
    for (const mpq_class& wi : exact.Weights) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), wi.get_den_mpz_t());
    for (const mpq_class& wi : exact.Weights) w.push_back(wi.get_num() * (den / wi.get_den()));
    q = exact.Quota.get_num() * (den / exact.Quota.get_den());
  }
  mpz_class g = 0;
  for (const mpz_class& wi : w) mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), wi.get_mpz_t());
  // When all weights are 0 the divisor is 0 as well, and this test skips the division.
  if (g > 1) {
    for (mpz_class& wi : w) mpz_divexact(wi.get_mpz_t(), wi.get_mpz_t(), g.get_mpz_t());
    // Coalition weights are whole numbers now, so reaching 12/5 is the same as reaching 3.
    // Rounding down to 2 would let the player of weight 2 win alone.
    mpz_cdiv_q(q.get_mpz_t(), q.get_mpz_t(), g.get_mpz_t());
  }
  mpz_class total = 0;
  for (const mpz_class& wi : w) total += wi;
  // With weights >= 0 the bound on the total also covers each weight and each coalition's sum, so
  // later 64-bit additions cannot overflow.
  if (total >= (mpz_class(1) << 62) || q >= (mpz_class(1) << 62)) return false;
  weights.clear();
  for (const mpz_class& wi : w) weights.push_back(wi.get_si());
  quota = q.get_si();
  return true;
}

PowerValues ShapleyValue(const Game& game) {
  const int n = game.Players;
  PowerValues result;
  const mpz_class nFactorial = Factorial(n);
  if (game.Kind == GameKind::Voting) {
    const std::vector<std::vector<mpz_class>> swings = VotingSwings(game, true, result.Method);
    std::vector<mpz_class> weight(n);  // s!(n-1-s)!
    for (int s = 0; s < n; ++s) weight[s] = Factorial(s) * Factorial(n - 1 - s);
    for (int i = 0; i < n; ++i) {
      // Players of equal weight have equal counts: computed once.
      if (i > 0 && swings[i] == swings[i - 1]) {
        result.Values.push_back(result.Values.back());
        continue;
      }
      mpz_class sum = 0;
      for (int s = 0; s < n; ++s)
        if (sgn(swings[i][s]) != 0) sum += weight[s] * swings[i][s];
      // Weights 2, 1, 1 with quota 3: the first player swings two coalitions of size 1 and one of
      // size 2, so the sum is 1*2 + 2*1 = 4 and phi is 4/6. canonicalize reduces it to 2/3, as GMP
      // expects of a fraction built from two integers.
      mpq_class phi(sum, nFactorial);
      phi.canonicalize();
      result.Values.push_back(phi);
    }
    AddSwingIndices(result, swings);
    return result;
  }
  result.Method = "value table";
  const SizeSums sums = SumsBySize(game);
  // Weights of a coalition of size s: (s-1)!(n-s)! with i, s!(n-s-1)! without.
  std::vector<mpz_class> with(n + 1), without(n + 1);
  // No coalition of size 0 contains i and none of size n lacks it; the tests also keep negative
  // numbers away from Factorial.
  for (int s = 0; s <= n; ++s) {
    if (s >= 1) with[s] = Factorial(s - 1) * Factorial(n - s);
    if (s <= n - 1) without[s] = Factorial(s) * Factorial(n - s - 1);
  }
  for (int i = 0; i < n; ++i) {
    mpz_class sum = 0;
    for (int s = 0; s <= n; ++s) {
      if (s >= 1) sum += with[s] * sums.WithPlayer[i][s];
      if (s <= n - 1) sum -= without[s] * (sums.All[s] - sums.WithPlayer[i][s]);
    }
    // The sums count in units of 1/Denominator, so it joins n! below the line.
    mpq_class phi(sum, nFactorial * sums.Denominator);
    phi.canonicalize();
    result.Values.push_back(phi);
  }
  return result;
}

PowerValues BanzhafValue(const Game& game) {
  const int n = game.Players;
  PowerValues result;
  const mpz_class half = PowerOfTwo(n - 1);  // 2^(n-1) coalitions without i
  if (game.Kind == GameKind::Voting) {
    const std::vector<std::vector<mpz_class>> swings = VotingSwings(game, false, result.Method);
    // This must come before the loop, which reads the totals it stores in result.Swings.
    AddSwingIndices(result, swings);
    for (const mpz_class& s : result.Swings) {
      mpq_class beta(s, half);
      beta.canonicalize();
      result.Values.push_back(beta);
    }
    return result;
  }
  result.Method = "value table";
  const SizeSums sums = SumsBySize(game);
  mpz_class all = 0;
  for (const mpz_class& t : sums.All) all += t;
  for (int i = 0; i < n; ++i) {
    mpz_class with = 0;
    for (const mpz_class& a : sums.WithPlayer[i]) with += a;
    // The coalitions without i sum to all - with, so the difference is with - (all - with). For
    // with = 5 and all = 7 that is 5 - 2 = 3.
    mpq_class beta(2 * with - all, half * sums.Denominator);
    beta.canonicalize();
    result.Values.push_back(beta);
  }
  return result;
}

}  // namespace nucleolus
