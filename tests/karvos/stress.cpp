/*
 * Builds reproducible weighted voting games and runs the solver on them in-process. Generate turns
 * a family's seed and ranges into games, and Solve copies one game into a fresh LpState, runs the
 * sequence under iteration and row limits, and collects the outcome in a Run. Payoffs are
 * recovered by parsing the printed text, so they carry only the printed precision.
 */
#include "stress.hpp"

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

namespace karvos::stress {

// The row store the solver was designed with; a run that needs more is stopped here.
constexpr int kRowLimit = 298;

std::string VotingCase::Text() const {
  std::string text = std::to_string(quota) + " |";
  for (int w : weights) {
    text += ' ';
    text += std::to_string(w);
  }
  return text;
}

std::vector<VotingCase> Generate(const Family& family) {
  std::mt19937 rng(family.seed);
  auto draw = [&](int lo, int hi) {
    // Plain modulo on the raw generator, because std::uniform_int_distribution may give different
    // values on different standard libraries; needs lo <= hi.
    return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
  };
  std::vector<VotingCase> games;
  while (static_cast<int>(games.size()) < family.games) {
    const int n = draw(family.minPlayers, family.maxPlayers);
    std::vector<int> values;
    if (family.distinctWeights > 0) {
      for (int k = 0; k < family.distinctWeights; ++k) values.push_back(draw(1, family.maxWeight));
    }
    VotingCase game;
    for (int i = 0; i < n; ++i) {
      game.weights.push_back(
          values.empty() ? draw(1, family.maxWeight)
                         : values[static_cast<std::size_t>(draw(0, family.distinctWeights - 1))]);
    }
    // The same position can be drawn twice, so zeroWeights is an upper bound on the weights
    // cleared here.
    for (int z = 0; z < family.zeroWeights; ++z)
      game.weights[static_cast<std::size_t>(draw(0, n - 1))] = 0;
    int total = 0;
    for (int w : game.weights) total += w;
    const int largest = *std::max_element(game.weights.begin(), game.weights.end());
    const int low = total / 2 + 1;
    const int high = total - largest;
    // Weights 5 1 1 give low 4 and high 2, so they are redrawn; only accepted games count towards
    // family.games.
    if (high < low) continue;
    game.quota = draw(low, high);
    games.push_back(game);
  }
  return games;
}

Run Solve(const VotingCase& game, Variant steps, long long iterationLimit) {
  auto state = std::make_unique<LpState>();
  state->Steps = steps;
  state->Quota = game.quota;
  state->PlayerCount = static_cast<int>(game.weights.size());
  // The solver's players count from 1, the game's vector from 0.
  for (int i = 1; i <= state->PlayerCount; ++i)
    state->Weights[i] = game.weights[static_cast<std::size_t>(i - 1)];

  Run run;
  std::ostringstream printed;
  SequenceLimits limits;
  limits.iterationLimit = iterationLimit;
  limits.rowLimit = kRowLimit;
  run.outcome = RunSequence(*state, printed, nullptr, limits);
  run.printed = printed.str();
  run.faults = state->Faults;
  run.restarts = state->RestartCount;
  // A stopped run keeps its printed text, faults and restarts, but its counters and payoffs stay
  // empty.
  if (run.outcome != SequenceOutcome::Finished) return run;
  std::ostringstream counters;
  WriteCounterLines(*state, counters);
  run.counters = counters.str();
  std::istringstream lines(run.printed);
  std::string line;
  // Every printed line must hold a number after its first '=', since std::stold throws when it
  // finds none.
  while (std::getline(lines, line))
    run.payoffs.push_back(std::stold(line.substr(line.find('=') + 1)));
  return run;
}

}  // namespace karvos::stress
