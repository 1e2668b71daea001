// karvos, dunmerel and nucleolus solve the same weighted voting games by different
// algorithms: they must print the same nucleolus, each to its own printed digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

struct VotingGame {
  int quota;
  std::vector<int> weights;

  std::string Text() const {
    std::string text = std::to_string(quota);
    for (int w : weights) {
      text += ' ';
      text += std::to_string(w);
    }
    return text + "\n";
  }
};

// Families of generated games; each draws n, the weights and a quota between just over
// half of the total weight and the total weight.
struct Family {
  const char* name;
  std::uint32_t seed;
  int games;
  int minPlayers, maxPlayers;
  int maxWeight;
  int zeroWeights;  // players given weight 0
};

void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

VotingGame Generate(const Family& family, std::mt19937& rng) {
  auto draw = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  VotingGame game;
  const int n = draw(family.minPlayers, family.maxPlayers);
  int total = 0;
  for (int i = 0; i < n; ++i) {
    game.weights.push_back(draw(1, family.maxWeight));
    total += game.weights.back();
  }
  for (int z = 0; z < family.zeroWeights && z < n - 1; ++z) game.weights[draw(0, n - 1)] = 0;
  total = 0;
  for (int w : game.weights) total += w;
  game.quota = draw(total / 2 + 1, std::max(total / 2 + 1, total));
  return game;
}

// Both printed values lie within half a unit of their last digit of the true payoff.
bool SamePayoff(const std::string& karvos, const std::string& dunmerel) {
  return std::fabs(std::stold(karvos) - std::stold(dunmerel)) <= 0.5e-7L + 0.5e-8L + 1e-12L;
}

// nucleolus prints "x_i = value" lines with 10 significant digits (payoffs <= 1 here).
std::vector<long double> NucleolusPayoffs(const std::string& output) {
  std::vector<long double> payoffs;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("x_", 0) == 0) payoffs.push_back(std::stold(line.substr(line.find('=') + 1)));
  }
  return payoffs;
}

class CrossCheck : public ::testing::TestWithParam<Family> {};

TEST_P(CrossCheck, ProgramsPrintTheSameNucleolus) {
  const Family& family = GetParam();
  std::mt19937 rng(family.seed);
  int compared = 0;
  for (int g = 0; g < family.games; ++g) {
    const VotingGame game = Generate(family, rng);
    const std::string path = testsupport::WriteTempFile(
        std::string("cross-") + family.name + "-" + std::to_string(g) + ".txt", game.Text());
    const auto karvos = testsupport::RunProgram(KARVOS_BINARY, path + "\n\n", 60);
    const auto dunmerel = testsupport::RunProgram(DUNMEREL_BINARY, "j\n" + path + "\n\n", 60);
    const auto ours = testsupport::RunProgram(NUCLEOLUS_BINARY, {"--voting", path}, "", 60);
    ASSERT_EQ(karvos.exitStatus, 0) << game.Text() << karvos.output;
    ASSERT_EQ(dunmerel.exitStatus, 0) << game.Text() << dunmerel.output;
    const auto k = testsupport::PrintedNucleolus(karvos.output);
    const auto d = testsupport::PrintedNucleolus(dunmerel.output);
    ASSERT_EQ(k.size(), game.weights.size()) << game.Text() << karvos.output;
    ASSERT_EQ(d.size(), game.weights.size()) << game.Text() << dunmerel.output;
    ASSERT_EQ(ours.exitStatus, 0) << game.Text() << ours.output;  // solved and certified
    const std::vector<long double> x = NucleolusPayoffs(ours.output);
    ASSERT_EQ(x.size(), game.weights.size()) << game.Text() << ours.output;
    for (std::size_t i = 0; i < k.size(); ++i) {
      EXPECT_TRUE(SamePayoff(k[i], d[i]))
          << "game " << game.Text() << "player " << i + 1 << ": karvos " << k[i] << ", dunmerel "
          << d[i];
      EXPECT_LE(std::fabs(std::stold(k[i]) - x[i]), 0.5e-7L + 1e-10L)
          << "game " << game.Text() << "player " << i + 1 << ": karvos " << k[i]
          << ", nucleolus " << static_cast<double>(x[i]);
    }
    ++compared;
  }
  EXPECT_EQ(compared, family.games);
}

INSTANTIATE_TEST_SUITE_P(
    VotingGames, CrossCheck,
    ::testing::Values(Family{"small", 11, 150, 2, 6, 10, 0},
                      Family{"medium", 12, 150, 5, 12, 100, 0},
                      Family{"ties", 13, 100, 4, 12, 4, 0},
                      Family{"zeros", 14, 100, 3, 10, 20, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
