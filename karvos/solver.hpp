// The operations of the row-generation solver, in the order the driver calls them.
#pragma once

#include <array>
#include <ostream>
#include <span>
#include <vector>

#include "lp_state.hpp"
#include "tolerances.hpp"

namespace common {
struct RunClock;
}

namespace karvos {

// First LP of a (re)start: the open row of the first winning prefix of players and
// x(N) = 1, for the weights in the order given.
void InitLpRows(LpState& state, int n, int q, std::array<int, kMaxPlayers + 1> weights);

// Sizes and fills the inputs of the knapsack oracle and the k-best generation.
void PrepareOracleData(LpState& state);

// Solves the current LP from scratch by the two-phase revised simplex method and
// analyses its optimum. Returns early with RestartRequested set when one LP takes more
// than pivotCap pivots.
void SolveRestrictedLp(LpState& state, long double tolerance, int pivotCap = kPivotCap);

// Determinant of the leading k x k block of rows (rows 1..k, columns 1..k), 1 <= k <= 30.
double ComputeDeterminant(int k, const ExtendedRows& rows);

// Packs items of total weight at most capacity for the greatest payoff sum and returns
// the items not packed (KnapsackCoalition, coalitionWeight, coalitionPayoff). table must
// hold m + 1 rows of capacity + 1; it is empty afterwards. With rowCounter 1 the
// coalition is also recorded as candidate row 1 and as currentCoalition.
void KnapsackOracle(LpState& state, std::span<const int> itemWeights, std::span<const double> itemValues,
                    int capacity, int m, KnapsackTableStore& table, int baseWeight, int& coalitionWeight,
                    long double& coalitionPayoff, std::vector<int>& currentCoalition, int& rowCounter);

// Lists winning coalitions cheapest first from S* on and proposes the candidate coalition
// (CandidateValue, CandidateCoalition), or rotates the weights and requests a restart.
void KthBestCoalitions(LpState& state);

// Adds the candidate as an open row, prints the nucleolus and sets Finished, or fixes
// the binding rows as equalities at the LP value a.
void LexicographicStep(LpState& state, std::ostream& out, bool unique, const std::vector<double>& candidate,
                       double b, double a, const std::vector<int>& binding, int bindingCount);

// Prints the "Nuk[" lines in the players' order of the game file.
void WriteNucleolus(const LpState& state, std::ostream& out);

enum class SequenceOutcome {
  Finished,        // the nucleolus is printed
  IterationLimit,  // SequenceLimits::iterationLimit or rowLimit reached
  LpFailed,        // an LP ended infeasible, or unbounded with open rows: no point to print
  EndlessPass,     // literal steps only: a k-best pass would never end
};

// Bounds for driving the sequence from tests; the program runs with the defaults.
struct SequenceLimits {
  long long iterationLimit = -1;  // LP iterations before giving up; < 0: none
  int rowLimit = -1;              // constraint rows before giving up; < 0: none
  int pivotCap = kPivotCap;       // pivots one LP may take before a restart
};

// Steps from the (re)start to Finished: set-up, clock, and one LP iteration after the
// other, restarting whenever a step rotated the weights.
SequenceOutcome RunSequence(LpState& state, std::ostream& out, common::RunClock* clock,
                            const SequenceLimits& limits = {});

// The message of a run stopped with SequenceOutcome::LpFailed, instead of a stale point.
void WriteLpFailure(const LpState& state, std::ostream& out);

// The three counter lines printed after the nucleolus.
void WriteCounterLines(const LpState& state, std::ostream& out);

}  // namespace karvos
