// The exact path's share and cost: for each family, how many games the floating-point
// structure leaves uncertified (so that Certify runs the exact LP sequence), the solve and
// certification seconds, and the exact sequence's seconds when run on every game
// (`forced`), against the solve.
//
//     build/nucleolus_exact_path_bench            # published games and generated families
//     build/nucleolus_exact_path_bench --quick    # without the n = 15 published games
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "certify/exact_sequence.hpp"
#include "certify/kohlberg.hpp"
#include "hard_games.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"

namespace {

using namespace nucleolus;
using Clock = std::chrono::steady_clock;

// Puts each game through the solver, the certifier and then the exact sequence, and prints one
// line of sums per family. Run does the work for one game and adds to the Row it is given; main
// makes a fresh Row per family, feeds it games from the published folders or the generators, and
// passes it to Print. Reading and parsing happen before Run is called, so they stay outside the
// timings.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Times are sums over the games, not averages. CertifyExact is the part of Certify spent on games
// that took the exact path, and Uncertified also counts games the solver did not solve.
struct Row {
  int Games = 0;
  int Exact = 0;
  int Uncertified = 0;
  double Solve = 0, Certify = 0, CertifyExact = 0, Forced = 0;
};

void Run(const Game& game, Row& row) {
  auto start = Clock::now();
  const Result solved = Solve(game, Options{});
  row.Solve += Since(start);
  ++row.Games;
  // An unsolved game has added its solve time by now but adds nothing to the other times.
  if (solved.Status != SolveStatus::Solved) {
    ++row.Uncertified;
    return;
  }
  start = Clock::now();
  const Certificate c = nucleolus::Certify(game, solved.Fixed);
  const double certify = Since(start);
  row.Certify += certify;
  if (c.ExactPath) {
    ++row.Exact;
    row.CertifyExact += certify;
  }
  if (!c.Certified) ++row.Uncertified;
  start = Clock::now();
  // The clock is already running, so preparing the exact voting numbers counts towards Forced.
  ExactVotingData voting;
  if (game.Kind == GameKind::Voting) voting = ExactVotingNumbers(game);
  // Points into the local voting object, which must outlive both calls below; general games pass
  // null.
  const ExactVotingData* v = game.Kind == GameKind::Voting ? &voting : nullptr;
  const ExactSequence sequence = SolveExactSequence(game, v, solved.Fixed);
  // The verdict is dropped because only the cost matters here. If the sequence fails, Forced holds
  // just the attempt.
  if (sequence.Solved) CheckKohlbergExact(game, v, sequence.Payoffs, solved.Fixed.Prenucleolus, std::nullopt);
  row.Forced += Since(start);
}

void Print(const std::string& name, const Row& row) {
  // The last column is Forced over Solve: 3 s against 1.5 s prints 2.0. A zero solve time prints
  // 0.0 instead of dividing by zero.
  std::printf("%-26s %5d %6d %5d %10.3f %10.3f %10.3f %10.3f %8.1f\n", name.c_str(), row.Games, row.Exact,
              row.Uncertified, row.Solve, row.Certify, row.CertifyExact, row.Forced,
              row.Solve > 0 ? row.Forced / row.Solve : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  std::printf("%-26s %5s %6s %5s %10s %10s %10s %10s %8s\n", "family", "games", "exact", "unc.", "solve s",
              "certify s", "(exact) s", "forced s", "forced x");
  const std::filesystem::path bnf = BNF_DATA_DIR;
  for (const std::string prefix : {"t1n", "t2n", "t3n", "t4n"}) {
    for (const std::string n : {"5", "7", "10", "15"}) {
      if (quick && n == "15") continue;
      Row row;
      for (const auto& entry : std::filesystem::directory_iterator(bnf / "games")) {
        const std::string name = entry.path().filename().string();
        // Searching from position 0 makes this a prefix test, and the closing "j" ends the number:
        // "t1n5j" does not match a name starting with "t1n50j".
        if (name.rfind(prefix + n + "j", 0) != 0) continue;
        Run(ReadGameFile(entry.path().string(), ReadOptions{}), row);
      }
      // A size without files prints no row.
      if (row.Games > 0) Print("published " + prefix.substr(0, 2) + " n=" + n, row);
    }
  }
  {
    Row row;
    ReadOptions options;
    options.Kind = GameKind::Voting;
    for (const auto& entry : std::filesystem::directory_iterator(bnf / "wvg"))
      Run(ReadGameFile(entry.path().string(), options), row);
    Print("published t5 voting", row);
  }
  struct Family {
    std::string Name;
    std::vector<hard_games::HardGame> Games;
  };
  // All texts are generated before the first run. Player counts cycle through the given range, so
  // 14 games over 10..16 give two of each size.
  const std::vector<Family> families = {
      {"near ties e=7 n=4..7", hard_games::NearTies(7, 80)},
      {"near ties e=8 n=4..7", hard_games::NearTies(8, 80)},
      {"near ties e=9 n=4..7", hard_games::NearTies(9, 80)},
      {"near ties e=9 n=10..16", hard_games::NearTies(9, 14, 10, 16)},
      {"wide magnitudes n=3..6", hard_games::WideMagnitudes(150)},
      {"wide magnitudes n=10..14", hard_games::WideMagnitudes(10, 10, 14)},
      {"long decimals n=3..6", hard_games::LongDecimals(60)},
      {"long decimals n=10..14", hard_games::LongDecimals(10, 10, 14)},
  };
  ReadOptions binary;
  // The generators write values in bit order, v({1}), v({2}), v({1,2}); another order would assign
  // them to the wrong coalitions.
  binary.Order = ValueOrder::Binary;
  for (const Family& family : families) {
    Row row;
    for (const auto& hard : family.Games) Run(ParseGame(hard.Text, hard.Name, binary), row);
    Print(family.Name, row);
  }
  return 0;
}
