// The per-player LP sequence on voting games of many distinct weights: rounds, simplex
// iterations and seconds by n, with the first LP seeded by drawn lightest winning
// coalitions and solved in the dual form ("now"), and without either ("plain", up to
// --plain-up-to players; it takes minutes past 400). Weights uniform in 1..W, quota half
// the total plus one; the "now" rows are certified.
//   nucleolus_voting_lp_bench [--plain-up-to N] [--sizes 100,200,400,1000] [--weights 1000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "sequence/solver.hpp"

namespace {

nucleolus::Game Generated(int n, int maxWeight, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::int64_t> weight(1, maxWeight);
  nucleolus::Game g;
  g.Kind = nucleolus::GameKind::Voting;
  g.Players = n;
  std::int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    const std::int64_t w = weight(random);
    g.IntegerWeightValues.push_back(w);
    g.Weights.push_back(static_cast<double>(w));
    total += w;
  }
  g.IntegerWeights = true;
  g.IntegerQuota = total / 2 + 1;
  g.Quota = static_cast<double>(g.IntegerQuota);
  return g;
}

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void Row(const nucleolus::Game& game, int maxWeight, bool now) {
  nucleolus::Options options;
  options.TypedPlayers = false;
  options.LpDualForm = now;
  options.SeedLightestWinning = now;
  auto start = std::chrono::steady_clock::now();
  nucleolus::Result r;
  try {
    r = nucleolus::Solve(game, options);
  } catch (const std::exception& e) {
    std::printf("%6d %5d %-6s  %s\n", game.Players, maxWeight, now ? "now" : "plain", e.what());
    return;
  }
  const double solve = Since(start);
  double certify = 0;
  std::string verdict = "-";
  if (now) {
    start = std::chrono::steady_clock::now();
    const nucleolus::Certificate c = nucleolus::Certify(game, r.Fixed);
    certify = Since(start);
    verdict = c.Certified ? "certified" : c.Reason;
  }
  std::printf("%6d %5d %-6s %4d %6lld %7lld %9lld %8.3f %8.3f %8.3f %8.3f %8.3f  %s\n", game.Players, maxWeight,
              now ? "now" : "plain", r.LpCount, r.Rounds, r.GeneratedRows, r.Iterations, r.LpSeconds,
              r.OracleSeconds, solve, certify, solve + certify, verdict.c_str());
  std::fflush(stdout);
}

std::vector<int> List(const char* text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int plainUpTo = 400, maxWeight = 1000;
  std::vector<int> sizes = {100, 200, 400, 1000};
  for (int a = 1; a + 1 < argc; a += 2) {
    if (std::strcmp(argv[a], "--plain-up-to") == 0) plainUpTo = std::atoi(argv[a + 1]);
    else if (std::strcmp(argv[a], "--sizes") == 0) sizes = List(argv[a + 1]);
    else if (std::strcmp(argv[a], "--weights") == 0) maxWeight = std::atoi(argv[a + 1]);
  }
  std::printf("%6s %5s %-6s %4s %6s %7s %9s %8s %8s %8s %8s %8s  %s\n", "n", "W", "form", "LPs", "rounds", "rows",
              "iters", "lp s", "oracle s", "solve s", "certif s", "total s", "certificate");
  for (int n : sizes) {
    const nucleolus::Game game = Generated(n, maxWeight, 7000u + n);
    if (n <= plainUpTo) Row(game, maxWeight, false);
    Row(game, maxWeight, true);
  }
  return 0;
}
