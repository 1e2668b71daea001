// Kohlberg's criterion, decided exactly. With e(S) = v(S) - x(S) over the proper
// coalitions, B_d = {S : e(S) >= d} and Z the players at their lower bound, x is the
// nucleolus over the imputations (the prenucleolus when there are no bounds, Z empty)
// iff for every level d there are weights lambda_S > 0 on B_d and mu_i >= 0 on Z with
//     sum_{B_d} lambda_S 1_S + sum_Z mu_i e_i = c 1_N.
// Levels are taken from the largest down. Once the levels above d have passed, the
// coalitions above d are implicit equalities of the cone of improving directions, so
// with V = span(1_N, B_above) the test at d reduces to: the coalitions T of level d that
// lie outside V can be given lambda_S >= 1 with sum_T lambda_S 1_S + sum_Z mu_i e_i in V
// (a large multiple of the previous level's weights absorbs the rest). Projected on the
// complement of V (integer basis z^1..z^m, a_S = (z^j(S))_j) that is: 0 lies in
//     g + cone{a_S : S in T} + cone{a_i : i in Z},  g = sum_T a_S,
// one exact LP with m rows (exact_lp). Once V is all of R^n every later level passes.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/coalition.hpp"
#include "certify/exact_lp.hpp"
#include "game/exact_numbers.hpp"
#include "certify/exact_lattice.hpp"
#include "game/game.hpp"

namespace nucleolus {

struct KohlbergOutcome {
  bool Holds = false;
  std::string Reason;             // why not, when it does not hold
  std::vector<mpq_class> Levels;  // distinct excess levels checked, largest first
  // Not held for want of room (a table's size, a number's width), not because the point
  // failed: another exact method may still decide.
  bool Undecided = false;
};

// floor: check at least down to this level; firstPassLevels: distinct levels the first
// pass over the coalitions gathers (the LP levels when known, else a default); hints:
// coalitions likely to lie at the top levels (the fixed ones), which spare the voting
// check a search. Any game kind. perCapita: the levels are those of (v(S) - x(S)) / |S|
// (a positive factor per coalition leaves the criterion as it is; only the level sets
// change), by listing the coalitions only.
KohlbergOutcome CheckKohlbergExact(const Game& game, const ExactVotingData* voting,
                                   const std::vector<mpq_class>& payoffs, bool prenucleolus,
                                   const std::optional<mpq_class>& floor, int firstPassLevels = 0,
                                   const std::vector<Coalition>* hints = nullptr,
                                   bool perCapita = false);

// The level-by-level state both ways of listing coalitions share.
struct LevelState {
  int Players = 0;
  OrthogonalLattice Lattice;  // V as the basis z^1..z^m of the integer vectors orthogonal to it
  std::vector<int> AtBound;   // Z

  LevelState(int players, std::vector<int> atBound);
  int Dimension() const { return static_cast<int>(Lattice.Basis.size()); }  // m
  IntColumn Project(const Coalition& s) const;                              // a_S
  IntColumn ProjectPlayer(int i) const;                                     // a_i
  // The cone test's columns at a level of G: a_S for S in G, then the a_i of the players
  // at their bound that do not vanish; g = sum over G of a_S.
  void ConeColumns(const std::vector<Coalition>& G, std::vector<mpz_class>& g, std::vector<IntColumn>& pool) const;
  // Adds the coalitions to V; false when the basis would outgrow its entry limit.
  bool Extend(const std::vector<Coalition>& candidates);
};

// The test of one level on its coalitions (masks), V then extended by them; false, with the
// reason, when the level fails.
bool CheckLevel(LevelState& state, int n, const std::vector<std::uint32_t>& masks, const mpq_class& level,
                std::string& reason);

// A general game of ExactNumbers::Shortest by excesses in doubles, exact only where their
// error bound leaves the order open (kohlberg_doubles.cpp); the point already checked,
// Z = atBound. nullopt when the numbers are too large for the bound.
std::optional<KohlbergOutcome> CheckKohlbergShortest(const Game& game, const std::vector<mpq_class>& payoffs,
                                                     std::vector<int> atBound, const std::optional<mpq_class>& floor,
                                                     int firstPassLevels, bool perCapita);

// floor(a * b / c), c > 0, |a|, |b| < 2^62: the exact searches' LP bounds.
Wide FloorMulDiv(Wide a, Wide b, Wide c);

// Why the level failed, for a cone test that did not reach 0.
std::string LevelFailure(const ConeResult& cone, const mpq_class& level);

// The rank modulo 2^61 - 1 of the coalitions' indicators taken with 1_N, less one: the
// rank of the coalitions modulo 1_N. A full rank mod p is a full rank over Q.
int RankModPrime(const std::vector<Coalition>& coalitions, int n);

// Random coefficients of the voting checks' cost vectors have at most this many bits.
inline constexpr int kVotingRandomCoefficientBits = 20;

// sum_j r_j z^j with random r_j, the coefficients scaled down until any coalition's cost
// fits in 126 bits; empty when even coefficients of 1 would not.
std::vector<Wide> RandomCombination(const std::vector<std::vector<Wide>>& basis, int n,
                                    std::mt19937_64& random);
std::vector<Wide> Negated(std::vector<Wide> c);

// The exact LP's pricing cost over the lattice basis z^j: -sum_j duals_j z^j in integers,
// divided by the gcd of its entries (only the sign of a coalition's cost matters). Empty
// when it is 0, or (tooLarge) when some coalition's cost could outgrow 126 bits.
std::vector<Wide> PricingCost(const std::vector<mpz_class>& duals,
                              const std::vector<std::vector<Wide>>& basis, int n, bool& tooLarge);

// floor * D rounded down, the voting checks' lowest level in their integer scale.
std::optional<std::int64_t> ScaledFloor(const std::optional<mpq_class>& floor, const mpz_class& D);

// A voting game by its weight dynamic programming (weights >= 0 and quota > 0, exact, of
// any size that the weights' common divisor brings within 62 bits), with no listing of
// coalitions; the point is checked to be feasible, Z = atBound.
KohlbergOutcome CheckKohlbergVotingDp(const Game& game, const std::vector<mpq_class>& payoffs,
                                      std::vector<int> atBound, const std::optional<mpq_class>& floor,
                                      const std::vector<Coalition>* hints = nullptr);

// The same by exact searches over the players, whose work does not grow with the weights
// (exact weights >= 0, decimals and fractions scaled, quota > 0). nullopt when a search
// passed its node limit or a number outgrew its type: then the check is left undecided.
std::optional<KohlbergOutcome> CheckKohlbergVotingSearch(const Game& game, const std::vector<mpq_class>& payoffs,
                                                         std::vector<int> atBound,
                                                         const std::optional<mpq_class>& floor,
                                                         const std::vector<Coalition>* hints = nullptr);

// The searches behind the level driver below, over proper coalitions of a simple game with
// payoffs scaled to integers X_i = D x_i: E(S) = D - X(S) when S wins, -X(S) when it loses.
// T holds the weights, X and the levels: 64-bit integers, or wider ones (__int128, GMP) for
// games whose numbers pass 62 bits. A search that passes its node limit throws SearchGaveUp.
template <class T>
class CoalitionSearchOf {
 public:
  virtual ~CoalitionSearchOf() = default;
  virtual bool Wins(const Coalition& s) const = 0;
  // Least X(S) >= low over proper S of the side, below `best` when given (a known S of that
  // X); nullopt when none.
  virtual std::optional<T> LeastX(bool winning, T low, std::optional<T> best) = 0;
  // The proper S of least c(S) among those of E(S) >= d, when c(S) < 0.
  virtual std::optional<Coalition> Cheapest(const std::vector<Wide>& c, T d) = 0;
  // Some proper S of E(S) >= d and c(S) < 0, the first the search meets; for pricing, where
  // any improving column will do and the cheapest can be out of the search's reach.
  virtual std::optional<Coalition> AnyBelowZero(const std::vector<Wide>& c, T d) { return Cheapest(c, d); }
  // The at most `count` proper S of E(S) >= d and c(S) != 0 of largest E(S), all of them
  // when fewer; nullopt when the search cannot list them (too many, or not its kind).
  virtual std::optional<std::vector<Coalition>> Largest(const std::vector<Wide>& /*c*/, T /*d*/, int /*count*/) {
    return std::nullopt;
  }
};
using CoalitionSearch = CoalitionSearchOf<std::int64_t>;
struct SearchGaveUp {};

// The payoffs at their common denominator D, X_i = D x_i; false when D + sum |X_i| reaches
// 2^62 (the searches' sums then could overflow).
bool ScalePayoffs(const std::vector<mpq_class>& payoffs, mpz_class& D, std::vector<std::int64_t>& X);

// Kohlberg's criterion level by level, every question to the search: the next level, the
// span of each level (hints seed both) and its cone test. nullopt when the search gave up
// or a number outgrew its type.
// T: std::int64_t, __int128 or mpz_class, wide enough for D + sum |X_i| and the weights'
// sums with room to spare.
template <class T>
std::optional<KohlbergOutcome> CheckKohlbergBySearch(CoalitionSearchOf<T>& search, int n, const mpz_class& D,
                                                     const std::vector<T>& X, std::vector<int> atBound,
                                                     const std::optional<mpq_class>& floor,
                                                     const std::vector<Coalition>* hints);

// A voting game of one rule whose weights (after their common divisor) or scaled payoffs
// pass 62 bits, by the meet in the middle in wider integers; nullopt when they fit 62 bits
// (the search above takes those). Undecided, with the size, when its lists would pass
// their memory.
std::optional<KohlbergOutcome> CheckKohlbergVotingWide(const Game& game, const std::vector<mpq_class>& payoffs,
                                                       std::vector<int> atBound,
                                                       const std::optional<mpq_class>& floor,
                                                       const std::vector<Coalition>* hints = nullptr);

// The meet in the middle over the players of a one-rule voting game in integers wide enough
// for its numbers at the payoffs (D set here): Narrow (__int128) or Gmp, or neither with the
// reason (its memory, its kind of game).
struct WideSearch {
  std::unique_ptr<CoalitionSearchOf<__int128>> Narrow;
  std::unique_ptr<CoalitionSearchOf<mpz_class>> Gmp;
  std::string Reason;
};
WideSearch MakeWideSearch(const Game& game, const std::vector<mpq_class>& payoffs, mpz_class& D);

// The exact search over the players of a voting game (one weighted rule or several) at the
// payoffs X = D x (D their common denominator, set here); nullptr when the weights or the
// scaled payoffs do not fit its integers. The exact LP sequence past the listing prices by it.
std::unique_ptr<CoalitionSearch> MakeCoalitionSearch(const Game& game, const std::vector<mpq_class>& payoffs,
                                                     mpz_class& D);
// The same for several rules (kohlberg_rules_search.cpp).
std::unique_ptr<CoalitionSearch> MakeRulesSearch(const Game& game, const std::vector<mpq_class>& payoffs, mpz_class& D);

// A voting game of several weighted rules (Game::Rule) by an exact search over the players
// (kohlberg_rules_search.cpp); nullopt as above.
std::optional<KohlbergOutcome> CheckKohlbergRulesSearch(const Game& game, const std::vector<mpq_class>& payoffs,
                                                        std::vector<int> atBound,
                                                        const std::optional<mpq_class>& floor,
                                                        const std::vector<Coalition>* hints = nullptr);

}  // namespace nucleolus
