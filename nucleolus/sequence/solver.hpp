// The nucleolus by the lexicographic LP sequence with constraint generation.
//
// LP k (k = 0, 1, ...), in the game's scale (values divided by the largest |value|):
//     minimise t
//     subject to  x(S) + t >= v(S)     for the unsettled coalitions generated so far
//                 x(S) + t_j = v(S)    for each coalition fixed by an earlier LP j
//                 x(N) = v(N)
//                 x_i >= v({i})        (not for the prenucleolus); x_i = v({i}) once fixed
//                 t >= kLevelLowerBound
// The oracle adds the coalitions whose excess v(S) - x(S) exceeds t; at the optimum, the
// coalitions of positive dual value and the players at their bound of positive reduced
// cost are tight in every optimal solution and are fixed at t_k. The sequence ends when
// the fixed rows have rank n. The per-capita nucleolus scales the level by |S| in every
// coalition row, x(S) + |S| t >= v(S), and its oracle ranks by (v(S) - x(S)) / |S|.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "game/game.hpp"
#include "sequence/lp/lp.hpp"
#include "oracles/oracle.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {

struct SolveProgress {
  int Lp = 0;                 // 0-based index of the LP being solved
  long long Rounds = 0;       // solves so far, over all LPs
  int Rows = 0;               // rows in the LP now
  int Rank = 0;               // rank of the fixed rows
  double Level = 0;           // the current LP's value, in the game's units
};

struct Options {
  bool Prenucleolus = false;          // no lower bounds x_i >= v({i})
  bool PerCapita = false;             // per-capita excesses; general games (value tables) only
  LpLibrary Library = LpLibrary::Clp;
  bool WarmStart = true;              // false only to measure what warm starts save
  // Voting, per player: CLP on the dual LP, and the first LP's rows drawn among the lightest
  // winning coalitions (false only to measure what they save).
  bool LpDualForm = true;
  bool SeedLightestWinning = true;
  bool TypedPlayers = true;           // voting: players of equal weight as one type, when that pays
  // Voting, per player: x = w / W from the seeds' interior duals, no LP, when they allow it
  // (sequence/proportional_point.hpp). Only for a caller that solves again without it when
  // the certification refuses that point.
  bool ProportionalPoint = false;
  int OracleBatch = 0;                // coalitions asked per round; 0: by the kind of oracle
  std::function<void(const SolveProgress&)> Progress;  // after every round, if set
  // Polled once per round, if set: true ends the solve with SolveStatus::Cancelled.
  std::function<bool()> Cancelled;
};

enum class SolveStatus { Solved, LpFailed, Cancelled };

struct Result {
  SolveStatus Status = SolveStatus::Solved;
  std::string Message;              // what failed, when not Solved
  std::vector<double> Payoffs;      // x, [0..n-1]
  std::vector<double> LpLevels;     // t_k of each LP, in order
  std::vector<double> Levels;       // the same with equal consecutive levels merged
  int LpCount = 0;
  long long Rounds = 0;             // LP solves, over all LPs
  long long GeneratedRows = 0;      // coalitions the oracle added
  long long Iterations = 0;         // simplex iterations
  double LpSeconds = 0;             // spent in the LP library
  double OracleSeconds = 0;         // spent in the oracle
  // An LP was ended on an empty answer from an oracle query cut short at its work limit,
  // which proves nothing: only the certification can tell whether the answer holds.
  bool OracleCutShort = false;
  FixedStructure Fixed;             // for the certification, one level per LP
};

// Uses the game's own oracle (general or voting).
Result Solve(const Game& game, const Options& options);
// With a given oracle (tests).
Result Solve(const Game& game, const Options& options, Oracle& oracle);

}  // namespace nucleolus
