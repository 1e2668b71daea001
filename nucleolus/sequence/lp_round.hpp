// One LP solve of a constraint-generation round, as the per-player and the typed sequence
// both run it: asked to stop first (engines that cannot stop inside a solve rely on it),
// timed into the result and counted as a round.
#pragma once

#include <chrono>
#include <optional>

#include "sequence/lp/lp.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fails the result with the outcome's reason (an LP that ended otherwise than optimal).
inline void FailLp(LpOutcome outcome, Result& result) {
  result.Status = SolveStatus::LpFailed;
  result.Message = outcome == LpOutcome::Infeasible  ? "an LP was found infeasible"
                   : outcome == LpOutcome::Unbounded ? "an LP was found unbounded"
                                                     : "the LP library failed";
}

// The solve's outcome; empty when the caller cancelled before or during it (the result
// then says so).
inline std::optional<LpOutcome> SolveRound(LpEngine& lp, const Options& options, Result& result) {
  const auto cancelled = [&] {
    result.Status = SolveStatus::Cancelled;
    result.Message = "cancelled";
    return std::nullopt;
  };
  if (options.Cancelled && options.Cancelled()) return cancelled();
  const auto clock = std::chrono::steady_clock::now();
  const LpOutcome outcome = lp.Solve();
  result.LpSeconds += SecondsSince(clock);
  ++result.Rounds;
  if (outcome == LpOutcome::Cancelled) return cancelled();
  return outcome;
}

}  // namespace nucleolus
