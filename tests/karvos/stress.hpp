// Generated weighted voting games with fixed seeds, and whole in-process runs of the
// solver in either variant, for the tests that compare the variants and the bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lp_state.hpp"
#include "solver.hpp"

namespace karvos::stress {

struct VotingCase {
  int quota = 0;
  std::vector<int> weights;  // player 1 first

  std::string Text() const;  // "q | w1 w2 ..."
};

// Games of minPlayers..maxPlayers players whose weights are drawn from distinctWeights
// values in 1..maxWeight (0: any value), zeroWeights of them then set to 0, and a quota
// drawn between just over half of the total and the total minus the largest weight (so
// that no player has a veto).
struct Family {
  const char* name;
  std::uint32_t seed;
  int games;
  int minPlayers, maxPlayers;
  int maxWeight;
  int distinctWeights;
  int zeroWeights;
};

std::vector<VotingCase> Generate(const Family& family);

struct Run {
  SequenceOutcome outcome = SequenceOutcome::Finished;
  std::string printed;   // the "Nuk[" lines
  std::string counters;  // the three counter lines
  FaultCounts faults;
  int restarts = 0;
  std::vector<long double> payoffs;  // in the players' own order, as printed
};

// Stops a run after iterationLimit LPs or once the LP has more than 298 rows.
Run Solve(const VotingCase& game, Variant steps, long long iterationLimit);

}  // namespace karvos::stress
