#include "driver.hpp"

#include <chrono>
#include <string>

#include "console.hpp"
#include "format.hpp"
#include "read_game.hpp"
#include "run_report.hpp"
#include "solver.hpp"
#include "veto.hpp"

namespace dunmerel {

int RunProgram(std::istream& in, std::ostream& out) {
  return common::RunGuarded(out, [&]() -> int {
    common::DunmerelGame game;
    common::ReadGame(in, out, game);

    if (game.IsVotingGame() &&
        common::TestVeto(out, game.PlayerCount, game.Weights.data(), game.Quota,
                         common::Dialect::Dunmerel, &game.Written)) {
      common::WaitForEnter(in, out);
      return 0;
    }

    CoalitionTableau tableau;
    AllocateTableau(tableau, game.PlayerCount);

    common::RunClock clock;
    clock.StartDateTime = std::chrono::system_clock::now();
    clock.StartTime = std::chrono::steady_clock::now();
    BuildTableau(tableau, game);
    // For a general game the build only copies values; for a voting game it evaluates
    // every coalition, and that counts as computation.
    if (!game.IsVotingGame()) clock.StartTime = std::chrono::steady_clock::now();
    InitTableau(tableau, game);

    RunLpSequence(tableau, out);
    if (tableau.Outcome == SolveOutcome::NoBound) {
      // The user's Enter after "NO BOUND" ends the run: without a pivot row there is no
      // result to go on with.
      std::string line;
      std::getline(in, line);
      return 0;
    }

    clock.StopTime = std::chrono::steady_clock::now();
    clock.StopDateTime = std::chrono::system_clock::now();
    out << "ANZAHL DER PIVOTOPERATIONEN     : ";
    common::WriteInt(out, tableau.PivotCount, 0);
    out << '\n';
    common::WriteRunReport(out, clock, common::Dialect::Dunmerel);
    common::WaitForEnter(in, out);
    return 0;
  });
}

}  // namespace dunmerel
