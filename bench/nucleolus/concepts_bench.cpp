// The solution concepts: seconds of the Shapley and Banzhaf values of voting games (swing
// counts by weight table) against the targets, the value-table pass of general games
// beside a plain read of the table, and the per-capita nucleolus beside the nucleolus.
//   build/nucleolus_concepts_bench                 all of it
//   build/nucleolus_concepts_bench --voting-only   the voting rows only
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "concepts/power_values.hpp"
#include "published_games.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Times library calls in this process and prints three tables. Seconds runs a callable once and
// returns the elapsed steady-clock time, so each figure is a single sample. The games come from
// fixed seeds and are built before the clock starts: VotingGame goes through the text parser,
// GeneralGame fills the structure directly. The voting rows run first, and main stops after them
// when asked to.
template <class F>
double Seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The quota and weights are written as text and parsed, because VotingRows needs the integer
// weights and quota that parsing fills in.
nucleolus::Game VotingGame(int n, int maxWeight, std::uint64_t seed) {
  const nucleolus_bench::VotingGame g = nucleolus_bench::RandomVotingGame(n, maxWeight, seed);
  std::ostringstream text;
  text << g.Quota;
  for (long long w : g.Weights) text << ' ' << w;
  nucleolus::ReadOptions options;
  options.Kind = nucleolus::GameKind::Voting;
  options.Prenucleolus = true;
  return nucleolus::ParseGame(text.str(), "generated", options);
}

// No parser runs here, so the fields the solvers need must be set by hand; a new required field
// has to be added here too.
nucleolus::Game GeneralGame(int type, int n, std::uint32_t seed) {
  nucleolus::Game game;
  game.Kind = nucleolus::GameKind::General;
  game.Players = n;
  game.Source = "generated";
  game.Values = nucleolus_bench::GeneralGame(type, n, seed);
  game.ExactValues.DecimalPlaces = 0;
  return game;
}

// Peak resident set of the process so far, MB (the tables are freed between rows, so a
// row's own peak shows only where it is the largest so far).
double PeakMB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// Seconds of one power value, or -1 when the game is refused (the message on stderr).
template <class F>
double TimedOrRefused(F&& f) {
  try {
    return Seconds(f);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    return -1;
  }
}

void VotingRows() {
  struct Row {
    int n, maxWeight;
    double target;  // seconds, 0: none
  };
  std::printf("Voting games, weights uniform in [1, max], quota just above half (%d threads)\n",
              omp_get_max_threads());
  std::printf("%5s %5s %10s %10s %10s %9s %8s %9s\n", "n", "max", "table MB", "banzhaf s", "shapley s",
              "target s", "met", "peak MB");
  for (const Row r : {Row{50, 1000, 0}, Row{100, 1000, 0}, Row{200, 100, 0}, Row{200, 1000, 10},
                      Row{500, 100, 0}, Row{1000, 100, 5}, Row{2000, 100, 0}, Row{5000, 100, 60}}) {
    const nucleolus::Game game = VotingGame(r.n, r.maxWeight, 1000 + r.n);
    std::vector<std::int64_t> w = game.IntegerWeightValues;
    const double mb = nucleolus::WeightTableBytes(w, game.IntegerQuota, true) / 1e6;
    const double banzhaf = TimedOrRefused([&] { (void)nucleolus::BanzhafValue(game); });
    const double shapley = TimedOrRefused([&] { (void)nucleolus::ShapleyValue(game); });
    std::printf("%5d %5d %10.1f %10.3f %10.3f %9s %8s %9.0f\n", r.n, r.maxWeight, mb, banzhaf, shapley,
                r.target > 0 ? std::to_string(static_cast<int>(r.target)).c_str() : "-",
                r.target > 0 ? (shapley >= 0 && shapley <= r.target ? "yes" : "NO") : "", PeakMB());
  }
}

// Games that a weight table serves badly: weights that need more than 62 bits at their
// common denominator, and a table far larger than the listing of a small game.
void AwkwardVotingRows() {
  std::printf("\nVoting games of awkward weights: seconds of Shapley and Banzhaf (-1: refused)\n");
  std::printf("%-14s %10s %10s %-20s\n", "game", "shapley s", "banzhaf s", "method");
  struct Case {
    const char* name;
    const char* text;
  };
  for (const Case c : {Case{"wide denoms", "1/2 1/1000003 1/999983 1/2147483647"},
                       Case{"huge table", "1163987898/174997025 9/7 32/999983 14/3 22/7 29/999983 1/7"}}) {
    nucleolus::ReadOptions options;
    options.Kind = nucleolus::GameKind::Voting;
    options.Prenucleolus = true;
    const nucleolus::Game game = nucleolus::ParseGame(c.text, "generated", options);
    std::string method = "-";
    const double shapley = TimedOrRefused([&] { method = nucleolus::ShapleyValue(game).Method; });
    const double banzhaf = TimedOrRefused([&] { (void)nucleolus::BanzhafValue(game); });
    std::printf("%-14s %10.4f %10.4f %-20s\n", c.name, shapley, banzhaf, method.c_str());
  }
}

void GeneralRows() {
  std::printf("\nGeneral games (type 1): the Shapley pass (Banzhaf shares it) beside one plain read\n");
  std::printf("%3s %10s %10s %8s\n", "n", "read s", "shapley s", "ratio");
  // A general game has 2^n coalitions, so going from 16 to 24 players means 256 times as many.
  for (int n : {16, 20, 22, 24}) {
    const nucleolus::Game game = GeneralGame(1, n, 7);
    double sum = 0;
    const double read = Seconds([&] {
      const std::size_t size = game.Values.size();
#pragma omp parallel for reduction(+ : sum)
      for (std::size_t s = 0; s < size; ++s) sum += game.Values[s];
    });
    const double pass = Seconds([&] { (void)nucleolus::ShapleyValue(game); });
    // Testing sum gives the read loop a visible result, so the compiler cannot drop the loop as
    // dead code; at most it adds a trailing space.
    std::printf("%3d %10.4f %10.4f %8.1f%s\n", n, read, pass, pass / read, sum == 0 ? " " : "");
  }
}

void PerCapitaRows() {
  std::printf("\nGeneral games (type 1): per-capita nucleolus beside the nucleolus, solve + certify\n");
  std::printf("%3s %12s %12s %8s %10s\n", "n", "nucleolus s", "per-capita s", "ratio", "certified");
  for (int n : {12, 16, 20}) {
    const nucleolus::Game game = GeneralGame(1, n, 11);
    bool certified = true;
    // Both runs of a row share certified, so "both" needs two successes. After a failure in the
    // first run, && skips Certify in the second, whose time then covers the solve alone.
    auto run = [&](bool perCapita) {
      nucleolus::Options options;
      options.PerCapita = perCapita;
      const nucleolus::Result r = nucleolus::Solve(game, options);
      certified = certified && r.Status == nucleolus::SolveStatus::Solved &&
                  nucleolus::Certify(game, r.Fixed).Certified;
    };
    const double plain = Seconds([&] { run(false); });
    const double perCapita = Seconds([&] { run(true); });
    std::printf("%3d %12.3f %12.3f %8.2f %10s\n", n, plain, perCapita, perCapita / plain,
                certified ? "both" : "NO");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool votingOnly = argc > 1 && std::strcmp(argv[1], "--voting-only") == 0;
  VotingRows();
  AwkwardVotingRows();
  if (votingOnly) return 0;
  GeneralRows();
  PerCapitaRows();
  return 0;
}
