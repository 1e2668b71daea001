// Voting games of many players of few weights: the sequence over player types, solved and
// certified, by the number of players n and of distinct weights k. Weights are drawn
// uniformly from k values in 1..100 (k = 1: all equal), quota half the total plus one.
// With --per-player n, the per-player sequence on the same game alongside, for the ratio.
//   nucleolus_typed_bench [--per-player N]
//   nucleolus_typed_bench --one N K [per-player]    one game (and the per-player row)
//   nucleolus_typed_bench --file GAME [BATCH]       a voting game file, by the typed check alone
//                                                   (BATCH: count vectors per oracle round)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "certify/certify.hpp"
#include "certify/kohlberg_types.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"
#include "sequence/typed_sequence.hpp"

namespace {

nucleolus::Game Generated(int n, int kinds, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<std::int64_t> values(kinds);
  for (int k = 0; k < kinds; ++k) values[k] = kinds == 1 ? 1 : 1 + (k * 99) / (kinds - 1);
  nucleolus::Game g;
  g.Kind = nucleolus::GameKind::Voting;
  g.Players = n;
  std::int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    const std::int64_t w = values[random() % kinds];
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

void Row(int n, int kinds, bool typedPath) {
  const nucleolus::Game game = Generated(n, kinds, 1000u * n + kinds);
  nucleolus::Options options;
  options.TypedPlayers = typedPath;
  auto start = std::chrono::steady_clock::now();
  // The typed row runs the typed sequence whether or not Solve would choose it.
  const nucleolus::Result r = typedPath ? nucleolus::SolveTyped(game, options, *nucleolus::MakePlayerTypes(game))
                                        : nucleolus::Solve(game, options);
  const double solve = Since(start);
  start = std::chrono::steady_clock::now();
  const nucleolus::Certificate c = nucleolus::Certify(game, r.Fixed);
  const double certify = Since(start);
  std::printf("%6d %5d %5d %-10s %4d %6lld %8lld %9.3f %9.3f %9.3f  %s\n", n, kinds,
              nucleolus::MakePlayerTypes(game)->Count(), typedPath ? "types" : "per-player", r.LpCount, r.Rounds, r.Iterations, solve, certify,
              solve + certify, c.Certified ? "certified" : c.Reason.c_str());
  std::fflush(stdout);
}

// The typed sequence and check on a game file (the check's own reason, no fallback).
void FileRow(const char* path, int batch) {
  nucleolus::ReadOptions read;
  read.Kind = nucleolus::GameKind::Voting;
  const nucleolus::Game game = nucleolus::ReadGameFile(path, read);
  const std::optional<nucleolus::PlayerTypes> types = nucleolus::MakePlayerTypes(game);
  if (!types) {
    std::printf("%s: no player types\n", path);
    return;
  }
  auto start = std::chrono::steady_clock::now();
  nucleolus::Options options;
  options.OracleBatch = batch;
  const nucleolus::Result r = nucleolus::SolveTyped(game, options, *types);
  const double solve = Since(start);
  start = std::chrono::steady_clock::now();
  const nucleolus::Certificate c = nucleolus::CertifyTyped(game, *r.Fixed.Typed, false);
  const double certify = Since(start);
  std::printf("%s: %d players, %d types, quota %lld, %d LPs, %lld rounds, solve %.3f s, certify %.3f s, %s\n", path,
              game.Players, types->Count(), static_cast<long long>(types->Quota), r.LpCount, r.Rounds, solve, certify,
              c.Certified ? "certified" : c.Reason.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--file") == 0) {
    FileRow(argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
    return 0;
  }
  int perPlayerUpTo = 0;
  if (argc == 3 && std::strcmp(argv[1], "--per-player") == 0) perPlayerUpTo = std::atoi(argv[2]);
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--one") == 0) {
    Row(std::atoi(argv[2]), std::atoi(argv[3]), true);
    if (argc == 5) Row(std::atoi(argv[2]), std::atoi(argv[3]), false);
    return 0;
  }
  std::printf("%6s %5s %5s %-10s %4s %6s %8s %9s %9s %9s  %s\n", "n", "kinds", "types", "path", "LPs", "rounds",
              "iters", "solve s", "certify s", "total s", "certificate");
  for (int n : {100, 500, 1000, 2000, 5000, 10000}) {
    for (int kinds : {1, 2, 5, 10, 20, 50, 100}) {
      Row(n, kinds, true);
      if (n <= perPlayerUpTo) Row(n, kinds, false);
    }
  }
  return 0;
}
