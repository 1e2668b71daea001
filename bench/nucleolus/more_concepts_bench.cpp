// The concepts after the first six at the largest sizes each takes: seconds of one solve
// through the public API, and how it was computed. Voting games have weights uniform in
// [1, max] and the quota just above half; general games are the published type-1 games.
//   build/nucleolus_more_concepts_bench
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "nucleolus/nucleolus.hpp"
#include "published_games.hpp"

namespace {

namespace api = nucleolus::api;

api::Game Voting(int n, int maxWeight) {
  const nucleolus_bench::VotingGame g = nucleolus_bench::RandomVotingGame(n, maxWeight, 7);
  std::vector<double> weights(g.Weights.begin(), g.Weights.end());
  return api::Game::FromVotingRule(static_cast<double>(g.Quota), weights);
}

api::Game General(int n) {
  const std::vector<double> values = nucleolus_bench::GeneralGame(1, n, 11);
  return api::Game::FromValues(std::span<const double>(values.data() + 1, values.size() - 1));
}

void Row(const char* name, const api::Game& game, const std::string& shape, api::Options options) {
  options.Computed = *api::ConceptByName(name);
  const auto start = std::chrono::steady_clock::now();
  try {
    const api::Solution s = api::Solve(game, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-17s %-34s %8.3f s  %s%s\n", name, shape.c_str(), seconds,
                s.Method.empty() ? (s.Certified ? "certified" : "NOT certified") : s.Method.c_str(),
                s.SurplusChecked && s.Method.empty() ? ", surplus check" : "");
  } catch (const api::Error& e) {
    std::printf("%-17s %-34s refused: %s\n", name, shape.c_str(), e.what());
  }
}

}  // namespace

int main() {
  std::printf("%-17s %-34s %10s  %s\n", "concept", "game", "seconds", "method");
  api::Options none;
  const api::Game big = Voting(10000, 100);
  for (const char* c : {"equal-division", "cis", "ensc", "tau", "gately"})
    Row(c, big, "voting n = 10000, weights <= 100", none);
  // tau and Gately need a veto player here: player 1 weighs 10000, the others 1 each.
  std::vector<double> vetoWeights(10000, 1);
  vetoWeights[0] = 10000;
  const api::Game veto = api::Game::FromVotingRule(10001, vetoWeights);
  for (const char* c : {"tau", "gately"}) Row(c, veto, "voting n = 10000, one veto player", none);
  const api::Game g20 = General(20);
  for (const char* c : {"tau", "gately", "equal-division"}) Row(c, g20, "general n = 20", none);
  api::Options owen;
  owen.Partition = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}, {16, 17, 18, 19, 20}};
  Row("owen", g20, "general n = 20, 4 blocks of 5", owen);
  api::Options myerson;
  for (int i = 1; i < 20; ++i) myerson.Edges.emplace_back(i, i + 1);
  myerson.Edges.emplace_back(20, 1);
  Row("myerson", g20, "general n = 20, a cycle", myerson);
  Row("prekernel", g20, "general n = 20", none);
  Row("kernel", g20, "general n = 20", none);
  api::Options point;
  for (int i = 0; i < 20; ++i) point.Point.push_back("0");
  Row("prekernel", g20, "general n = 20, --point", point);
  Row("modiclus", General(10), "general n = 10 (cover of 20)", none);
  Row("kernel", Voting(200, 100), "voting n = 200, weights <= 100", none);
  for (const char* c : {"deegan-packel", "public-good"}) {
    Row(c, Voting(25, 100), "voting n = 25, weights <= 100", none);
    Row(c, Voting(100, 100), "voting n = 100, weights <= 100", none);
    Row(c, Voting(200, 20), "voting n = 200, weights <= 20", none);
    Row(c, Voting(300, 100), "voting n = 300, weights <= 100", none);
    Row(c, Voting(500, 10), "voting n = 500, weights <= 10", none);
  }
  Row("johnston", Voting(25, 100), "voting n = 25, weights <= 100", none);
  Row("johnston", Voting(28, 100), "voting n = 28, weights <= 100", none);
  Row("johnston", Voting(60, 100), "voting n = 60, weights <= 100", none);
  Row("johnston", Voting(100, 20), "voting n = 100, weights <= 20", none);
  Row("johnston", Voting(150, 10), "voting n = 150, weights <= 10", none);
  Row("johnston", Voting(500, 10), "voting n = 500, weights <= 10", none);
  // A game of several rules is listed: the Council of the EU's 27 members.
  const api::Game council = api::Game::FromFile(EXAMPLES_DIR "/eu-council.json");
  for (const char* c : {"deegan-packel", "johnston", "coleman-prevent"})
    Row(c, council, "eu-council.json, 27 players", none);
  for (const char* c : {"coleman-prevent", "coleman-initiate"}) {
    Row(c, Voting(25, 100), "voting n = 25, weights <= 100", none);
    Row(c, Voting(1000, 100), "voting n = 1000, weights <= 100", none);
    Row(c, Voting(2000, 100), "voting n = 2000, weights <= 100", none);
  }
  return 0;
}
