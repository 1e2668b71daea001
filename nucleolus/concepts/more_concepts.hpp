// The concepts beside the nucleolus and the Shapley and Banzhaf values, exact: values from
// closed formulas (equal division, CIS, ENSC, Gately, tau), the Owen and Myerson values over
// every coalition, the voting power indices by listing or by weight tables, the (pre)kernel
// check by the players' surpluses, and the dual cover whose prenucleolus gives the modiclus.
// Each throws GameReadError (naming game.Source) for a game it cannot take.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/game.hpp"

namespace nucleolus {

// Players, at most: every coalition's exact value in memory (Owen, Myerson, tau of a
// general game); the surplus check's pass of n^2 / 4 updates per coalition; the listing of a
// voting game's coalitions for its power indices; the dual cover of 2n players.
inline constexpr int kExactTablePlayers = 20;
inline constexpr int kSurplusPlayers = 20;
inline constexpr int kSurplusVotingPlayers = 24;  // from the winning table, 64-bit
inline constexpr int kIndexListPlayers = 28;
inline constexpr int kModiclusPlayers = 10;
// Word additions of the weight tables for the indices of large voting games, at most: about
// a minute (300 players of weights up to 100 take 3.4e9 for Deegan-Packel, 20 s).
inline constexpr std::int64_t kMaxIndexTableWork = std::int64_t{10'000'000'000};

struct ConceptPoint {
  std::vector<mpq_class> Values;  // [0..n-1]
  std::string Method;             // how it was computed, as the output names it
  // Voting indices: per player the coalitions counted (minimal winning ones containing i,
  // or swings), and the count they are divided by; empty otherwise.
  std::vector<mpz_class> Counts;
  mpz_class Total = 0;
};

ConceptPoint EqualDivision(const Game& game);
ConceptPoint CisValue(const Game& game);
ConceptPoint EnscValue(const Game& game);
ConceptPoint GatelyPoint(const Game& game);
ConceptPoint TauValue(const Game& game);
// blocks: a partition of the players, 0-based; edges: pairs of 0-based players.
ConceptPoint OwenValue(const Game& game, const std::vector<std::vector<int>>& blocks);
ConceptPoint MyersonValue(const Game& game, const std::vector<std::pair<int, int>>& edges);

enum class VotingIndex { DeeganPackel, PublicGood, Johnston, ColemanPrevent, ColemanInitiate };
ConceptPoint VotingPowerIndex(const Game& game, VotingIndex which);

// Surpluses s_ij(x) = max over S with i, without j of e(S, x), and what they say of x.
struct SurplusCheck {
  bool Efficient = false;       // x(N) = v(N)
  bool Imputation = false;      // and x_i >= v({i})
  mpq_class MaxDifference = 0;  // max over i != j of s_ij - s_ji (0 for one player)
  int I = -1, J = -1;           // a pair attaining it, 0-based
  // The kernel's: max of s_ij - s_ji over i != j with x_j > v({j}), 0 when none exceeds 0.
  mpq_class KernelViolation = 0;
  int KernelI = -1, KernelJ = -1;
  bool InPrekernel = false;  // efficient and MaxDifference = 0
  bool InKernel = false;     // an imputation and KernelViolation = 0
};
SurplusCheck CheckSurpluses(const Game& game, const std::vector<mpq_class>& x);

// The dual cover on players 0..n-1 and their copies n..2n-1: w(S u T*) = max(v(S) +
// v*(T), v*(S) + v(T)) with v*(T) = v(N) - v(N \ T), by bit mask over 2n players. Its
// prenucleolus restricted to the first n players is the modiclus.
std::vector<mpq_class> DualCoverValues(const Game& game);

// Every coalition's exact value by bit mask (v(N) = 1 in a voting game), up to
// kExactTablePlayers; what the new concepts' references share.
std::vector<mpq_class> ExactValueTable(const Game& game, const char* what,
                                       int limit = kExactTablePlayers);

}  // namespace nucleolus

namespace nucleolus {

// The pieces of the voting indices, for the tests and the bench. Weights >= 0, 1 <= quota
// <= their sum. Per player, the minimal winning coalitions containing it by their size,
// [i][s], s = 0..n; from a table of coalition counts by size and weight below the quota.
std::vector<std::vector<mpz_class>> MinimalWinningByTable(const std::vector<std::int64_t>& weights,
                                                          std::int64_t quota);
// Their word additions; -1 beyond 2^62.
std::int64_t MinimalWinningTableWork(const std::vector<std::int64_t>& weights, std::int64_t quota);
std::int64_t WinningTableWork(const std::vector<std::int64_t>& weights, std::int64_t quota);
// Per player, the winning coalitions in which it is critical by their count of critical
// members, [i][c], c = 0..n.
std::vector<std::vector<mpz_class>> CriticalByTable(const std::vector<std::int64_t>& weights,
                                                    std::int64_t quota);
std::int64_t CriticalTableWork(const std::vector<std::int64_t>& weights, std::int64_t quota);
// The coalitions whose weight reaches the quota.
mpz_class WinningByTable(const std::vector<std::int64_t>& weights, std::int64_t quota);

}  // namespace nucleolus
