// The (pre)kernel check of a point: the surpluses s_ij(x) = max over S with i, without j
// of e(S, x) = v(S) - x(S), from one pass over every coalition at one denominator, in
// 64-bit integers when the numbers fit and in GMP integers otherwise.
#include <bit>
#include <cstdint>
#include <limits>

#include "concepts/concept_tables.hpp"
#include "concepts/more_concepts.hpp"

namespace nucleolus {
namespace {

// s[i][j] over the proper coalitions; every pair i != j has one (S = {i}).
template <class T>
std::vector<T> Surpluses(int n, const std::vector<T>& values, const std::vector<T>& x) {
  const std::uint64_t size = std::uint64_t{1} << n, grand = size - 1;
  std::vector<T> worth(size, T(0));  // x(S)
  std::vector<T> s(static_cast<std::size_t>(n) * n, T(0));
  std::vector<bool> seen(static_cast<std::size_t>(n) * n, false);
  T e;
  for (std::uint64_t c = 1; c < grand; ++c) {
    worth[c] = worth[c & (c - 1)] + x[std::countr_zero(c)];
    e = values[c] - worth[c];
    for (std::uint64_t in = c; in; in &= in - 1) {
      const std::size_t row = static_cast<std::size_t>(std::countr_zero(in)) * n;
      for (std::uint64_t out = grand & ~c; out; out &= out - 1) {
        const std::size_t k = row + std::countr_zero(out);
        if (!seen[k] || e > s[k]) {
          s[k] = e;
          seen[k] = true;
        }
      }
    }
  }
  return s;
}

mpz_class AsMpz(std::int64_t v) { return mpz_class(std::to_string(v)); }

}  // namespace

SurplusCheck CheckSurpluses(const Game& game, const std::vector<mpq_class>& x) {
  const int n = game.Players;
  const bool voting = game.Kind == GameKind::Voting;
  NeedPlayers(game, voting ? kSurplusVotingPlayers : kSurplusPlayers, "the kernel's surplus check");
  // v(S) and x at one denominator; a voting game's 0/1 values from its winning table alone.
  std::vector<std::uint8_t> wins;
  IntegerTable table;
  if (voting && n > kSurplusPlayers) {
    wins = WinningTable(game);
  } else {
    table = IntegerValueTable(game);
  }
  mpz_class den = table.Denominator;
  for (const mpq_class& xi : x) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), xi.get_den_mpz_t());
  const mpz_class scale = den / table.Denominator;
  const std::size_t size = std::size_t{1} << n;
  const auto valueAt = [&](std::size_t c) {
    return wins.empty() ? mpz_class(table.Numerators[c] * scale)
                        : mpz_class(wins[c] ? den : mpz_class(0));
  };
  std::vector<mpz_class> point;
  mpz_class largest = wins.empty() ? mpz_class(0) : den, pointSum = 0;
  for (const mpz_class& v : table.Numerators)
    largest = std::max(largest, mpz_class(abs(v) * scale));
  for (const mpq_class& xi : x) {
    point.push_back(xi.get_num() * (den / xi.get_den()));
    pointSum += abs(point.back());
  }
  std::vector<mpz_class> s;
  if (largest + pointSum < mpz_class(1) << 61) {
    std::vector<std::int64_t> v64(size), x64;
    for (std::size_t c = 0; c < size; ++c)
      v64[c] = wins.empty() ? mpz_class(table.Numerators[c] * scale).get_si()
                            : (wins[c] ? den.get_si() : 0);
    for (const mpz_class& xi : point) x64.push_back(xi.get_si());
    for (std::int64_t k : Surpluses(n, v64, x64)) s.push_back(AsMpz(k));
  } else if (wins.empty()) {
    std::vector<mpz_class> values;
    for (std::size_t c = 0; c < size; ++c) values.push_back(valueAt(c));
    s = Surpluses(n, values, point);
  } else {
    RefuseConcept(game,
                  "the point's numbers need more than 61 bits at one denominator for the "
                  "surplus check of more than " +
                      std::to_string(kSurplusPlayers) + " players");
  }
  const mpz_class grandValue = valueAt(size - 1);
  std::vector<mpz_class> alone;
  for (int i = 0; i < n; ++i) alone.push_back(valueAt(std::size_t{1} << i));
  SurplusCheck check;
  mpz_class total = 0;
  for (const mpz_class& xi : point) total += xi;
  check.Efficient = total == grandValue;
  check.Imputation = check.Efficient;
  for (int i = 0; i < n; ++i)
    if (point[i] < alone[i]) check.Imputation = false;
  mpz_class best = 0, kernelBest = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i == j) continue;
      const mpz_class d =
          s[static_cast<std::size_t>(i) * n + j] - s[static_cast<std::size_t>(j) * n + i];
      if (check.I < 0 || d > best) {
        best = d;
        check.I = i;
        check.J = j;
      }
      if (point[j] > alone[j] && d > kernelBest) {
        kernelBest = d;
        check.KernelI = i;
        check.KernelJ = j;
      }
    }
  }
  check.MaxDifference = mpq_class(best, den);
  check.MaxDifference.canonicalize();
  check.KernelViolation = mpq_class(kernelBest, den);
  check.KernelViolation.canonicalize();
  check.InPrekernel = check.Efficient && sgn(best) == 0;
  check.InKernel = check.Imputation && sgn(kernelBest) == 0;
  return check;
}

}  // namespace nucleolus
