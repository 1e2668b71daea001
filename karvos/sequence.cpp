/*
 * Drives the whole computation: solve the LP, ask the oracle and the k-best pass for a violated or
 * tied coalition, then let LexicographicStep add a row, fix rows or print the result. All stages
 * communicate through the one LpState, so their order matters: the oracle needs the payoffs of the
 * LP just solved. A requested restart rebuilds the first LP from the rotated weights.
 */
#include <chrono>

#include "format.hpp"
#include "run_report.hpp"
#include "solver.hpp"
#include "tolerances.hpp"

namespace karvos {
namespace {

// An LP that ends infeasible after phase one, or unbounded while it has open rows,
// leaves the previous LP's point, value and payoffs in place. The literal steps go on
// with them and may print that stale point; the sound ones stop the sequence.
bool LpFailed(LpState& state) {
  if (state.RestartRequested) return false;
  // Unbounded without open rows is no failure: no row holds e any more, and AnalyseOutcome handles
  // that end.
  if (!state.LpInfeasible && !(state.LpUnbounded && state.GeRowCount > 0)) return false;
  state.Faults.LpFailure += 1;
  return !state.Literal();
}

}  // namespace

SequenceOutcome RunSequence(LpState& state, std::ostream& out, common::RunClock* clock,
                            const SequenceLimits& limits) {
  // Counted across restarts, so the iteration limit covers the whole run.
  long long iterations = 0;
  while (true) {
    state.RestartRequested = false;
    state.PivotCount = 0;
    InitLpRows(state, state.PlayerCount, state.Quota, state.Weights);
    // A restart sets the start times again, so the measured span covers the last sequence only.
    // Stop times are written only on the finished outcome.
    if (clock != nullptr) {
      clock->StartDateTime = std::chrono::system_clock::now();
      clock->StartTime = std::chrono::steady_clock::now();
    }
    while (true) {
      // A negative limit means none; a limit of 0 returns before the first LP.
      if (limits.iterationLimit >= 0 && iterations >= limits.iterationLimit) return SequenceOutcome::IterationLimit;
      if (limits.rowLimit >= 0 && state.RowCount > limits.rowLimit) return SequenceOutcome::IterationLimit;
      ++iterations;
      PrepareOracleData(state);
      SolveRestrictedLp(state, kTolerance, limits.pivotCap);
      if (LpFailed(state)) return SequenceOutcome::LpFailed;
      KnapsackOracle(state, state.ItemWeights, state.PayoffValues, state.KnapsackCapacity, state.ItemCount,
                     state.KnapsackTable, state.TotalWeight, state.KnapsackWeight, state.KnapsackPayoff,
                     state.CurrentCoalition, state.CandidateFill);
      KthBestCoalitions(state);
      if (state.EndlessPass) return SequenceOutcome::EndlessPass;
      // The rows belong to the old weight order, so they are dropped before the step can change
      // them or print.
      if (state.RestartRequested) break;
      LexicographicStep(state, out, state.SolutionUnique, state.CandidateCoalition,
                        static_cast<double>(state.CandidateValue), static_cast<double>(state.LpValue),
                        state.BindingRows, state.BindingCount);
      // Finished is not cleared here, so the state must arrive with it false.
      if (state.Finished) {
        if (clock != nullptr) {
          clock->StopTime = std::chrono::steady_clock::now();
          clock->StopDateTime = std::chrono::system_clock::now();
        }
        return SequenceOutcome::Finished;
      }
    }
  }
}

void WriteLpFailure(const LpState& state, std::ostream& out) {
  out << "FEHLER: LP NR. ";
  common::WriteInt(out, state.LpCount, 0);
  // Anything not infeasible is reported as unbounded, so call this only after an LpFailed outcome.
  out << (state.LpInfeasible ? " HAT NACH PHASE EINS KEINEN ZULAESSIGEN PUNKT"
                             : " IST UNBESCHRAENKT, OBWOHL ES OFFENE KOALITIONEN HAT")
      << "; EIN NUKLEOLUS WIRD NICHT AUSGEGEBEN.\n"
      << std::flush;
}

void WriteCounterLines(const LpState& state, std::ostream& out) {
  out << "ANZAHL LP                  : ";
  common::WriteInt(out, state.LpCount, 2);
  out << '\n';
  out << "ANZAHL PIVOTOPERATIONEN    : ";
  common::WriteInt(out, state.PivotCount, 2);
  out << '\n';
  out << "ANZAHL GEWINNKOALITIONEN   : ";
  // Counts the rows of the last LP, including the equality row of all players: 4 open and 3
  // equality rows give 7.
  common::WriteInt(out, state.LeRowCount + state.GeRowCount + state.EqRowCount, 2);
  out << '\n';
}

}  // namespace karvos
