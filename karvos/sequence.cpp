#include <chrono>

#include "format.hpp"
#include "run_report.hpp"
#include "solver.hpp"
#include "tolerances.hpp"

namespace karvos {
namespace {

// A phase one that ends without a feasible point leaves the previous LP's point, value
// and payoffs in place, and the iteration goes on with them.
void ReactToInfeasibleLp(const LpState&) {}

}  // namespace

SequenceOutcome RunSequence(LpState& state, std::ostream& out, common::RunClock* clock,
                            const SequenceLimits& limits) {
  long long iterations = 0;
  while (true) {
    state.RestartRequested = false;
    state.PivotCount = 0;
    InitLpRows(state, state.PlayerCount, state.Quota, state.Weights);
    if (clock != nullptr) {
      clock->StartDateTime = std::chrono::system_clock::now();
      clock->StartTime = std::chrono::steady_clock::now();
    }
    while (true) {
      if (limits.iterationLimit >= 0 && iterations >= limits.iterationLimit) return SequenceOutcome::IterationLimit;
      ++iterations;
      PrepareOracleData(state);
      SolveRestrictedLp(state, kTolerance, limits.pivotCap);
      ReactToInfeasibleLp(state);
      KnapsackOracle(state, state.ItemWeights, state.PayoffValues, state.KnapsackCapacity, state.ItemCount,
                     state.KnapsackTable, state.TotalWeight, state.KnapsackWeight, state.KnapsackPayoff,
                     state.CurrentCoalition, state.CandidateFill);
      KthBestCoalitions(state);
      if (state.RestartRequested) break;
      LexicographicStep(state, out, state.SolutionUnique, state.CandidateCoalition,
                        static_cast<double>(state.CandidateValue), static_cast<double>(state.LpValue),
                        state.BindingRows, state.BindingCount);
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

void WriteCounterLines(const LpState& state, std::ostream& out) {
  out << "ANZAHL LP                  : ";
  common::WriteInt(out, state.LpCount, 2);
  out << '\n';
  out << "ANZAHL PIVOTOPERATIONEN    : ";
  common::WriteInt(out, state.PivotCount, 2);
  out << '\n';
  out << "ANZAHL GEWINNKOALITIONEN   : ";
  common::WriteInt(out, state.LeRowCount + state.GeRowCount + state.EqRowCount, 2);
  out << '\n';
}

}  // namespace karvos
