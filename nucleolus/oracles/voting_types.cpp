#include "oracles/voting_types.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "game/exact_numbers.hpp"
#include "oracles/count_search.hpp"
#include "oracles/mod_prime.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {

// Summed in 128 bits, because a 32-bit count times a weight of up to 62 bits can exceed 64 bits.
bool PlayerTypes::Wins(const Counts& c) const {
  __int128 weight = 0;
  for (int t = 0; t < Count(); ++t) weight += static_cast<__int128>(c[t]) * Weight[t];
  return weight >= Quota;
}

bool PlayerTypes::Proper(const Counts& c) const {
  bool empty = true, grand = true;
  for (int t = 0; t < Count(); ++t) {
    empty = empty && c[t] == 0;
    grand = grand && c[t] == Size[t];
  }
  return !empty && !grand;
}

std::optional<PlayerTypes> MakePlayerTypes(const Game& game) {
  if (game.Kind != GameKind::Voting || game.Players < 2) return std::nullopt;
  const int n = game.Players;
  // One common denominator makes every number an integer; then their gcd divides out.
  std::optional<IntegerVotingData> scaled = ScaledVotingNumbers(game);
  std::optional<IntegerVotingData> reduced = scaled ? ReducedVotingNumbers(std::move(*scaled)) : std::nullopt;
  if (!reduced) return std::nullopt;
  const mpz_class& quota = reduced->Quota;
  const std::vector<mpz_class>& weights = reduced->Weights;
  const mpz_class limit = mpz_class(1) << 62;
  if (quota >= limit) return std::nullopt;
  std::map<std::int64_t, std::vector<int>, std::greater<>> byWeight;
  mpz_class total = 0;
  for (int i = 0; i < n; ++i) {
    total += weights[i];
    if (total >= limit) return std::nullopt;
    byWeight[weights[i].get_si()].push_back(i);
  }
  PlayerTypes types;
  types.Quota = quota.get_si();
  types.TypeOf.assign(n, 0);
  for (auto& [w, members] : byWeight) {
    for (int i : members) types.TypeOf[i] = types.Count();
    types.Weight.push_back(w);
    types.Size.push_back(static_cast<int>(members.size()));
    types.Members.push_back(members);
    types.Total += w * static_cast<std::int64_t>(members.size());
  }
  return types;
}

// Three types with quota 3 give 4 * 7 = 28 cells. A product above 2^62 becomes the largest int64,
// so comparing it with a limit still works.
std::int64_t CountTableCells(const PlayerTypes& types) {
  const __int128 cells = static_cast<__int128>(types.Count() + 1) * (2 * types.Quota + 1);
  return cells > (__int128{1} << 62) ? std::numeric_limits<std::int64_t>::max()
                                      : static_cast<std::int64_t>(cells);
}

// Starts from the unit vectors: rank 0, with only the zero vector settled.
CountSpace::CountSpace(int types) : Types(types) {
  for (int t = 0; t < types; ++t) {
    Basis.emplace_back(types, 0);
    Basis.back()[t] = 1;
  }
}

namespace {
std::uint64_t ToModP(std::int64_t v) {
  const std::int64_t p = static_cast<std::int64_t>(SettledSpace::kPrime);
  // The remainder takes the sign of v, so a negative one is shifted into 0..p-1.
  std::int64_t r = v % p;
  return static_cast<std::uint64_t>(r < 0 ? r + p : r);
}
std::uint64_t DotModP(const std::vector<std::uint64_t>& b, const Counts& c) {
  std::uint64_t s = 0;
  for (std::size_t t = 0; t < c.size(); ++t)
    if (c[t] != 0) s = AddMod(s, MulMod(b[t], ToModP(c[t])));
  return s;
}
}  // namespace

// With basis (1,0), (0,1) and c = (2,1) the dots are 2 and 1. The first vector is the pivot, and
// the second becomes (-1/2, 1) mod p, whose product with c is 0. New vectors combine old ones, so
// they stay orthogonal to everything added earlier.
bool CountSpace::Add(const Counts& c) {
  std::vector<std::uint64_t> dots(Basis.size());
  int pivot = -1;
  for (std::size_t j = 0; j < Basis.size(); ++j) {
    dots[j] = DotModP(Basis[j], c);
    if (dots[j] != 0 && pivot < 0) pivot = static_cast<int>(j);
  }
  if (pivot < 0) return false;
  // Each other vector b_j - (c.b_j / c.b_p) b_p is orthogonal to c; b_p goes.
  const std::uint64_t inverse = InverseMod(dots[pivot]);
  const std::uint64_t p = SettledSpace::kPrime;
  for (std::size_t j = 0; j < Basis.size(); ++j) {
    if (static_cast<int>(j) == pivot || dots[j] == 0) continue;
    const std::uint64_t f = MulMod(dots[j], inverse);
    for (int t = 0; t < Types; ++t)
    {
      const std::uint64_t d = MulMod(f, Basis[pivot][t]);
      // p - 0 would be p, outside the range 0..p-1 of reduced values.
      Basis[j][t] = AddMod(Basis[j][t], d == 0 ? 0 : p - d);
    }
  }
  // Erased only after the loop, since every update reads the pivot vector.
  Basis.erase(Basis.begin() + pivot);
  return true;
}

bool CountSpace::AddUnit(int type) {
  Counts c(Types, 0);
  c[type] = 1;
  return Add(c);
}

// An empty basis settles every vector.
bool CountSpace::IsSettled(const Counts& c) const {
  for (const auto& b : Basis)
    if (DotModP(b, c) != 0) return false;
  return true;
}

std::int64_t CountVectors(const PlayerTypes& types) {
  std::int64_t product = 1;
  for (int m : types.Size) {
    if (product > kMaxEnumeratedCounts) break;
    product *= m + 1;
  }
  return product;
}

bool CountsEnumerable(const PlayerTypes& types) { return CountVectors(types) <= kMaxEnumeratedCounts; }

struct CountOracle::Impl {
  const PlayerTypes& Types;
  // The tables where they fit, else every count vector listed once (weights of any size).
  std::optional<CountSearch<double>> Search;
  std::vector<Counts> All;       // the proper count vectors, when listed
  std::vector<char> AllWin;
  std::int64_t PassedOver = 0;
  explicit Impl(const PlayerTypes& types) : Types(types) {
    if (CountTableCells(types) <= kTypedMaxTableCells || !CountsEnumerable(types)) {
      Search.emplace(types);
      return;
    }
    Counts c(types.Count(), 0);
    for (;;) {
      if (types.Proper(c)) {
        All.push_back(c);
        AllWin.push_back(types.Wins(c));
      }
      int t = 0;
      while (t < types.Count() && c[t] == types.Size[t]) c[t++] = 0;
      if (t == types.Count()) break;
      ++c[t];
    }
  }
};

CountOracle::CountOracle(const PlayerTypes& types) : impl_(new Impl(types)) {}
CountOracle::~CountOracle() { delete impl_; }
std::int64_t CountOracle::SettledPassedOver() const { return impl_->PassedOver; }

std::vector<CountViolation> CountOracle::MostViolated(const std::vector<double>& y, double threshold,
                                                      int maxCount, const CountSpace* settled,
                                                      bool& cutShort) {
  std::vector<CountViolation> found;
  cutShort = false;
  const PlayerTypes& types = impl_->Types;
  if (settled != nullptr && settled->Basis.empty()) return found;
  // Keys are compared with a cut a little below the threshold: two evaluations of one
  // payoff sum differ by round-off of about n u sum|x|.
  double scale = 1;
  for (int t = 0; t < types.Count(); ++t) scale += std::fabs(y[t]) * types.Size[t];
  const double cut =
      threshold - 8.0 * (types.Players() + 2) * std::numeric_limits<double>::epsilon() * scale;
  if (!impl_->Search) {
    for (std::size_t k = 0; k < impl_->All.size(); ++k) {
      const Counts& c = impl_->All[k];
      double sum = 0;
      for (int t = 0; t < types.Count(); ++t) sum += c[t] * y[t];
      const double excess = (impl_->AllWin[k] ? 1.0 : 0.0) - sum;
      if (!(excess > threshold)) continue;
      if (settled != nullptr && settled->IsSettled(c)) {
        ++impl_->PassedOver;
        continue;
      }
      found.push_back({c, excess});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const CountViolation& a, const CountViolation& b) { return a.Excess > b.Excess; });
    if (static_cast<int>(found.size()) > maxCount) found.resize(maxCount);
    return found;
  }
  CountSearch<double>& search = *impl_->Search;
  search.Start(y, 1.0, cut);
  std::int64_t passedOver = 0;
  Counts counts;
  double estimate = 0;
  bool wins = false;
  while (static_cast<int>(found.size()) < maxCount && !search.Empty()) {
    if (passedOver >= kVotingMaxPassedOver) {
      cutShort = true;
      break;
    }
    search.Next(counts, estimate, wins);
    bool reported = false;
    if (types.Proper(counts)) {
      if (settled != nullptr && settled->IsSettled(counts)) {
        ++impl_->PassedOver;
      } else {
        double sum = 0;
        for (int t = 0; t < types.Count(); ++t) sum += counts[t] * y[t];
        const double excess = (wins ? 1.0 : 0.0) - sum;
        if (excess > threshold) {
          found.push_back({counts, excess});
          reported = true;
        }
      }
    }
    if (!reported) ++passedOver;
    search.Prune(maxCount - static_cast<std::int64_t>(found.size()) + kVotingMaxPassedOver - passedOver);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const CountViolation& a, const CountViolation& b) { return a.Excess > b.Excess; });
  return found;
}

}  // namespace nucleolus
