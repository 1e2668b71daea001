// The published 20-player games, regenerated from their seeds, against their published
// nucleoli. Only the seeds and the answers are in the repository: 2^20 values per game
// would not be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "published_games.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

const std::string kData = BNF_DATA_DIR;

// The data set's generator, the one the benchmark draws its games with.
Game PublishedGame(int type, int n, std::uint32_t seed) {
  Game g;
  g.Players = n;
  g.Values = nucleolus_bench::GeneralGame(type, n, seed);
  return g;  // integers: ExactValues with no decimals recovers them from the doubles
}

// t{type}n{n}j{instance}, built up in place (GCC 12 warns falsely on chains of operator+).
std::string Name(int type, int n, int instance) {
  std::string name = "t";
  name += std::to_string(type);
  name += 'n';
  name += std::to_string(n);
  name += 'j';
  name += std::to_string(instance);
  return name;
}

std::uint32_t Seed(int type, int n, int instance) {
  const std::optional<std::uint32_t> seed = nucleolus_bench::PublishedSeed(kData, type, n, instance);
  if (!seed) ADD_FAILURE() << "no seed for type " << type << " n " << n << " instance " << instance;
  return seed.value_or(0);
}

std::vector<double> Numbers(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> x;
  for (double v; in >> v;) x.push_back(v);
  return x;
}

// The values of a stored game file (v(N), then the proper coalitions in the order of their
// sorted member lists), by mask.
std::vector<double> StoredGame(const std::string& path, int n) {
  const std::vector<double> file = Numbers(path);
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  std::vector<double> v(grand + 1, 0.0);
  if (file.size() != grand) return {};
  v[grand] = file[0];
  std::size_t next = 1;
  std::vector<std::uint64_t> stack{0};
  std::vector<int> from{0};
  // Depth-first over member lists: each coalition, then its extensions by larger players.
  while (!stack.empty()) {
    const std::uint64_t s = stack.back();
    int& i = from.back();
    if (i == n) {
      stack.pop_back();
      from.pop_back();
      continue;
    }
    const std::uint64_t t = s | std::uint64_t{1} << i;
    const int below = ++i;
    if (t != grand) v[t] = file[next++];
    stack.push_back(t);
    from.push_back(below);
  }
  return v;
}

// The generator is the one of the data set: it reproduces the stored 10-player games.
TEST(PublishedGames, GeneratorReproducesTheStoredGames) {
  for (int type : {1, 2, 4}) {
    for (int instance : {1, 2, 50}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " instance " << instance);
      std::string path = kData;
      path += "/games/";
      path += Name(type, 10, instance);
      path += ".txt";
      EXPECT_EQ(PublishedGame(type, 10, Seed(type, 10, instance)).Values, StoredGame(path, 10));
    }
  }
}

TEST(PublishedGames, TwentyPlayerNucleoli) {
  for (int type : {1, 2, 4}) {
    for (int instance : {1, 2}) {
      const std::string name = Name(type, 20, instance);
      SCOPED_TRACE(name);
      const Game game = PublishedGame(type, 20, Seed(type, 20, instance));
      std::string path = kData;
      path += "/expected/";
      path += name;
      path += ".txt";
      const std::vector<double> expected = Numbers(path);
      ASSERT_EQ(expected.size(), 20u);
      const Result result = Solve(game, Options{});
      ASSERT_EQ(result.Status, SolveStatus::Solved) << result.Message;
      ASSERT_EQ(result.Payoffs.size(), 20u);
      for (int i = 0; i < 20; ++i) EXPECT_NEAR(result.Payoffs[i], expected[i], 1e-8) << "player " << i + 1;
      const Certificate certificate = Certify(game, result.Fixed);
      EXPECT_TRUE(certificate.Certified) << certificate.Reason;
      if (certificate.Payoffs.size() == 20u) {
        for (int i = 0; i < 20; ++i)
          EXPECT_NEAR(certificate.Payoffs[i].get_d(), expected[i], 1e-8) << "exact, player " << i + 1;
      }
    }
  }
}

}  // namespace
}  // namespace nucleolus
