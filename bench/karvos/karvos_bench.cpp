// Times the solver on generated weighted voting games (fixed seeds) and prints, per game,
// the time, the LP and pivot counts, the winning coalitions of the last LP, the faults
// the sound steps met and how far the printed payoffs' sum lies from 1 (a wrong point
// shows there first). The literal steps run on the same game too: the faults they met,
// and whether their output (the "Nuk[" lines and the counters) differs from the sound one;
// it should differ only where they met a fault. A summary line closes each family.
//
//   karvos_bench [games per family] [iteration limit] [players:max weight ...]
//
// Without families the six standard ones run (10, 20 and 30 players, weights up to 100
// and up to 1000); a family given as n:w draws its games from seed 1000 n + w.
//
// The iteration limit guards against a game that would not finish; such a game is
// reported as such.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "solver.hpp"

namespace {

struct Family {
  int players;
  int maxWeight;
  std::uint32_t seed;
};

// Integer weights in 1..maxWeight and a quota above half of the total, redrawn until no
// player is a veto player (those games never reach the solver).
std::unique_ptr<karvos::LpState> Generate(const Family& family, std::mt19937& rng) {
  while (true) {
    auto state = std::make_unique<karvos::LpState>();
    state->PlayerCount = family.players;
    long long total = 0;
    for (int i = 1; i <= family.players; ++i) {
      state->Weights[i] = 1 + static_cast<int>(rng() % static_cast<std::uint32_t>(family.maxWeight));
      total += state->Weights[i];
    }
    const long long low = total / 2 + 1;
    state->Quota = static_cast<int>(low + static_cast<long long>(rng() % static_cast<std::uint32_t>(total - low)));
    bool veto = false;
    for (int i = 1; i <= family.players; ++i) veto = veto || total - state->Weights[i] < state->Quota;
    if (!veto) return state;
  }
}

std::string Counters(const karvos::LpState& state) {
  std::ostringstream counters;
  karvos::WriteCounterLines(state, counters);
  return counters.str();
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 3;
  const long long iterationLimit = argc > 2 ? std::atoll(argv[2]) : 5000;
  std::vector<Family> families = {{10, 100, 101}, {10, 1000, 102}, {20, 100, 201},
                                 {20, 1000, 202}, {30, 100, 301}, {30, 1000, 302}};
  if (argc > 3) families.clear();
  for (int a = 3; a < argc; ++a) {
    int players = 0, maxWeight = 0;
    if (std::sscanf(argv[a], "%d:%d", &players, &maxWeight) != 2 || players < 2 || players > 30 || maxWeight < 1) {
      std::fprintf(stderr, "a family is n:w with 2 <= n <= 30 and w >= 1, not %s\n", argv[a]);
      return 2;
    }
    families.push_back({players, maxWeight, static_cast<std::uint32_t>(1000 * players + maxWeight)});
  }
  std::printf("%3s %5s %4s %10s %6s %8s %8s %6s %6s %9s %7s %4s %s\n", "n", "maxW", "game", "time ms", "LPs",
              "pivots", "winning", "rest.", "faults", "|sum-1|", "lit.flt", "diff", "quota | weights");
  for (const Family& family : families) {
    std::mt19937 rng(family.seed);
    int finished = 0, changed = 0, changedWithoutFault = 0;
    long double worstSum = 0.0L;
    for (int g = 1; g <= games; ++g) {
      auto state = Generate(family, rng);
      auto literal = std::make_unique<karvos::LpState>(*state);
      literal->Steps = karvos::Variant::Literal;
      std::ostringstream game;
      game << state->Quota << " |";
      for (int i = 1; i <= family.players; ++i) game << ' ' << state->Weights[i];
      std::ostringstream printed;
      karvos::SequenceLimits limits;
      limits.iterationLimit = iterationLimit;
      const auto start = std::chrono::steady_clock::now();
      const auto outcome = karvos::RunSequence(*state, printed, nullptr, limits);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      long double sum = 0.0L;
      for (int i = 1; i <= family.players; ++i) sum += state->LpSolution[i];

      std::ostringstream literalPrinted;
      const auto literalOutcome = karvos::RunSequence(*literal, literalPrinted, nullptr, limits);
      const bool same = literalOutcome == outcome && literalPrinted.str() == printed.str() &&
                        Counters(*literal) == Counters(*state);
      const bool ends = outcome == karvos::SequenceOutcome::Finished;
      finished += ends;
      changed += !same;
      changedWithoutFault += !same && literal->Faults.Total() == 0;
      if (ends) worstSum = std::max(worstSum, std::fabs(sum - 1.0L));

      std::printf("%3d %5d %4d %10.1f %6d %8d %8d %6d %6d %9.1Le %7d %4s %s%s\n", family.players, family.maxWeight, g,
                  ms, state->LpCount, state->PivotCount, state->LeRowCount + state->GeRowCount + state->EqRowCount,
                  state->RestartCount, state->Faults.Total(), std::fabs(sum - 1.0L), literal->Faults.Total(),
                  same ? "" : "yes", game.str().c_str(), ends ? "" : "  (NOT FINISHED)");
      std::fflush(stdout);
    }
    std::printf("n = %d, weights up to %d: %d games, %d finished, |sum-1| at most %.1Le; output changed in %d, "
                "%d of them without a fault of the literal run\n",
                family.players, family.maxWeight, games, finished, worstSum, changed, changedWithoutFault);
  }
  return 0;
}
