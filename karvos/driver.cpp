/*
 * Runs the program from the opening dialogue to the closing wait for Enter. The game read from the
 * user is copied into the LP state and tested for a veto player first; only a game without one
 * goes through the two limit checks and on to the LP sequence. The limit checks throw
 * GameLimitError inside the guarded body, before the solver is entered.
 */
#include "driver.hpp"

#include <memory>
#include <string>

#include "console.hpp"
#include "game_file.hpp"
#include "read_game.hpp"
#include "run_report.hpp"
#include "solver.hpp"
#include "tolerances.hpp"
#include "veto.hpp"

namespace karvos {
namespace {

// With a quota of 0 or less the empty coalition wins too; the knapsack's complement
// then proposes it, and the sequence runs on without end or prints a wrong point.
void CheckQuota(const common::KarvosGame& game) {
  if (game.Quota < 1) {
    throw common::GameLimitError("FEHLER: DIE QUOTE (" + std::to_string(game.Quota) +
                                 ") MUSS MINDESTENS 1 SEIN, SONST GEWINNT AUCH DIE LEERE KOALITION.");
  }
}

// The oracle's table has n + 1 rows of W - q + 1 doubles.
void CheckKnapsackTable(const common::KarvosGame& game) {
  long long total = 0;
  for (int i = 1; i <= game.PlayerCount; ++i) total += game.Weights[i];
  const long long capacity = total - game.Quota;
  const long long columns = capacity + 1;
  const long long rows = game.PlayerCount + 1;
  // Dividing the limit avoids forming the product and refuses the same tables: with a limit of 100
  // cells and 4 rows, 25 columns pass and 26 do not.
  if (columns > kMaxKnapsackTableCells / rows) {
    throw common::GameLimitError("FEHLER: DIE RUECKSACKTABELLE DIESES SPIELS BRAUCHT " + std::to_string(rows) +
                                 " X " + std::to_string(columns) + " EINTRAEGE; HOECHSTENS " +
                                 std::to_string(kMaxKnapsackTableCells) + " SIND MOEGLICH.");
  }
}

}  // namespace

int RunProgram(std::istream& in, std::ostream& out) {
  return common::RunGuarded(out, [&] {
    auto state = std::make_unique<LpState>();
    state->LpCount = 0;
    state->Finished = false;
    state->RestartCount = 0;

    common::KarvosGame game;
    common::ReadGame(in, out, game);
    state->PlayerCount = game.PlayerCount;
    state->Quota = game.Quota;
    // The veto test takes doubles, so the weights are copied once more, again from index 1; entry
    // 0 stays 0.
    double weights[kMaxPlayers + 1] = {};
    for (int i = 1; i <= game.PlayerCount; ++i) {
      state->Weights[i] = game.Weights[i];
      weights[i] = game.Weights[i];
    }

    const bool vetoGame = common::TestVeto(out, game.PlayerCount, weights, static_cast<double>(game.Quota),
                                           common::Dialect::Karvos);
    if (!vetoGame) {
      CheckQuota(game);
      CheckKnapsackTable(game);
      // Created only after the dialogue and the checks, so the time a user takes to answer cannot
      // enter the run report.
      common::RunClock clock;
      // A failed LP returns its own status at once, without counter lines, run report or the wait
      // for Enter.
      if (RunSequence(*state, out, &clock) == SequenceOutcome::LpFailed) {
        WriteLpFailure(*state, out);
        return kLpFailureStatus;
      }
      WriteCounterLines(*state, out);
      common::WriteRunReport(out, clock, common::Dialect::Karvos);
    }
    common::WaitForEnter(in, out);
    return 0;
  });
}

}  // namespace karvos
