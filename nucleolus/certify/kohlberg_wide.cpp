// Kohlberg's criterion for a one-rule voting game whose weights (after their common divisor)
// or payoffs (at their common denominator) pass 62 bits: the level driver of
// kohlberg_branch_bound.cpp over the meet in the middle, both in integers wide enough for
// every sum the lists form. __int128 while the numbers stay within kWideBits, GMP integers
// past it. The branch and bound is left out: its LP bounds multiply a payoff by a weight.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "certify/kohlberg.hpp"
#include "certify/kohlberg_meet_middle.hpp"
#include "certify/scaled_values.hpp"
#include "game/exact_numbers.hpp"

namespace nucleolus {
namespace {

// Numbers of at most this many bits go in __int128: a half's sums of them and the
// differences of two such sums stay well within 127 bits.
constexpr std::size_t kWideBits = 120;
// A GMP integer's bytes beyond its limbs: the mpz_class itself and the allocator's header.
constexpr std::size_t kMpzOverheadBytes = sizeof(mpz_class) + 16;

std::string Gigabytes(std::size_t bytes) {
  const double gb = static_cast<double>(bytes) / static_cast<double>(std::size_t{1} << 30);
  if (gb >= 1e6) return "more than a million GB";
  const int tenths = static_cast<int>(gb * 10 + 0.5);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

// The game's numbers for the wide searches: weights reduced, X = D x, and the bits the
// largest of the weights' total, the quota and D + sum |X_i| takes.
struct WideNumbers {
  std::vector<mpz_class> Weights, X;
  mpz_class Quota, D;
  std::size_t Bits = 0;
};

bool Prepare(const Game& game, const std::vector<mpq_class>& payoffs, WideNumbers& numbers) {
  if (game.Players < 2 || game.Rule) return false;
  std::optional<IntegerVotingData> scaled = ScaledVotingNumbers(game);
  std::optional<IntegerVotingData> reduced = scaled ? ReducedVotingNumbers(std::move(*scaled)) : std::nullopt;
  if (!reduced) return false;
  numbers.Weights = std::move(reduced->Weights);
  numbers.Quota = std::move(reduced->Quota);
  numbers.D = 1;
  for (const mpq_class& x : payoffs) mpz_lcm(numbers.D.get_mpz_t(), numbers.D.get_mpz_t(), x.get_den_mpz_t());
  mpz_class bound = numbers.D, total = 0;
  numbers.X.clear();
  for (const mpq_class& x : payoffs) {
    numbers.X.push_back(x.get_num() * (numbers.D / x.get_den()));
    bound += abs(numbers.X.back());
  }
  for (const mpz_class& w : numbers.Weights) total += w;
  numbers.Bits = std::max({mpz_sizeinbase(total.get_mpz_t(), 2), mpz_sizeinbase(numbers.Quota.get_mpz_t(), 2),
                           mpz_sizeinbase(bound.get_mpz_t(), 2)});
  return true;
}

bool FitsInt128(const WideNumbers& numbers) { return numbers.Bits <= kWideBits; }

std::size_t ValueBytes(const WideNumbers& numbers) {
  if (FitsInt128(numbers)) return sizeof(__int128);
  const std::size_t limbs = (numbers.Bits + 2 + 63) / 64;  // a sum or difference carries two bits more
  return kMpzOverheadBytes + 8 * limbs;
}

template <class T>
std::vector<T> Converted(const std::vector<mpz_class>& v) {
  std::vector<T> out;
  for (const mpz_class& e : v) out.push_back(FromMpz<T>(e));
  return out;
}

template <class T>
std::unique_ptr<CoalitionSearchOf<T>> MakeSearch(const WideNumbers& numbers) {
  return MakeMeetInMiddleSearchOf<T>(Converted<T>(numbers.Weights), Converted<T>(numbers.X),
                                     FromMpz<T>(numbers.Quota), FromMpz<T>(numbers.D), ValueBytes(numbers));
}

std::string MemoryReason(const WideNumbers& numbers) {
  const int n = static_cast<int>(numbers.Weights.size());
  return "the search over the " + std::to_string(n) + " players would hold " +
         Gigabytes(MeetInMiddleBytes(n, ValueBytes(numbers))) + " of subsets of its halves, past its " +
         Gigabytes(kMeetInMiddleBytes);
}

template <class T>
KohlbergOutcome CheckWith(const WideNumbers& numbers, std::vector<int> atBound, const std::optional<mpq_class>& floor,
                          const std::vector<Coalition>* hints) {
  KohlbergOutcome outcome;
  outcome.Undecided = true;
  const std::unique_ptr<CoalitionSearchOf<T>> search = MakeSearch<T>(numbers);
  if (!search) {
    outcome.Reason = MemoryReason(numbers);
    return outcome;
  }
  const int n = static_cast<int>(numbers.Weights.size());
  if (std::optional<KohlbergOutcome> found =
          CheckKohlbergBySearch<T>(*search, n, numbers.D, Converted<T>(numbers.X), std::move(atBound), floor, hints))
    return *found;
  outcome.Reason = "the lattice basis or the cost vectors of the search over the players outgrew 126 bits";
  return outcome;
}

}  // namespace

std::optional<KohlbergOutcome> CheckKohlbergVotingWide(const Game& game, const std::vector<mpq_class>& payoffs,
                                                       std::vector<int> atBound,
                                                       const std::optional<mpq_class>& floor,
                                                       const std::vector<Coalition>* hints) {
  WideNumbers numbers;
  if (!Prepare(game, payoffs, numbers) || numbers.Bits <= 62) return std::nullopt;
  if (FitsInt128(numbers)) return CheckWith<__int128>(numbers, std::move(atBound), floor, hints);
  return CheckWith<mpz_class>(numbers, std::move(atBound), floor, hints);
}

WideSearch MakeWideSearch(const Game& game, const std::vector<mpq_class>& payoffs, mpz_class& D) {
  WideSearch out;
  WideNumbers numbers;
  if (!Prepare(game, payoffs, numbers)) {
    out.Reason = "the wide search takes one rule of weights >= 0 and a quota > 0";
    return out;
  }
  D = numbers.D;
  if (FitsInt128(numbers)) {
    out.Narrow = MakeSearch<__int128>(numbers);
  } else {
    out.Gmp = MakeSearch<mpz_class>(numbers);
  }
  if (!out.Narrow && !out.Gmp) out.Reason = MemoryReason(numbers);
  return out;
}

}  // namespace nucleolus
