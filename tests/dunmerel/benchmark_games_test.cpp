#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver.hpp"

namespace {

const std::string kData = BNF_DATA_DIR;

struct PublishedGame {
  std::string file;      // under the data directory
  std::string expected;  // name under expected/
  bool voting;
};

std::vector<long double> ReadExpected(const std::string& name) {
  std::ifstream file(kData + "/expected/" + name);
  std::vector<long double> values;
  std::string token;
  while (file >> token) values.push_back(std::strtold(token.c_str(), nullptr));
  return values;
}

// Both the solver's "Nu[j] = " lines and the veto lines "Nu[j]= ".
std::vector<long double> PrintedNucleolus(const std::string& output) {
  static const std::regex line(R"(Nu\[\d+\] ?= *(-?[0-9.]+))");
  std::vector<long double> values;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
    values.push_back(std::strtold((*it)[1].str().c_str(), nullptr));
  }
  return values;
}

class PublishedGameTest : public ::testing::TestWithParam<PublishedGame> {};

TEST_P(PublishedGameTest, NucleolusWithinHalfAUnitOfTheEighthDecimal) {
  const PublishedGame& game = GetParam();
  std::istringstream in(std::string(game.voting ? "J" : "N") + "\n" + kData + "/" + game.file + "\n\n");
  std::ostringstream out;
  ASSERT_EQ(dunmerel::RunProgram(in, out), 0);
  const std::vector<long double> printed = PrintedNucleolus(out.str());
  const std::vector<long double> expected = ReadExpected(game.expected);
  ASSERT_EQ(printed.size(), expected.size()) << out.str();
  // A published value on a rounding tie at the ninth decimal may round either way.
  for (std::size_t j = 0; j < printed.size(); ++j) {
    EXPECT_LE(std::fabs(printed[j] - expected[j]), 0.5e-8L + 1e-12L) << "player " << j + 1;
  }
}

std::vector<PublishedGame> SampleOfTheBenchmark() {
  std::vector<PublishedGame> games;
  for (const auto& entry : std::filesystem::directory_iterator(kData + "/games")) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, std::regex(R"(t\dn(5|7|10)j\d+\.txt)"))) games.push_back({"games/" + name, name, false});
  }
  // The larger games cost about a second each; a few of every type.
  for (const char* name : {"t1n15j1", "t2n15j1", "t3n15j1", "t4n15j5", "t5n15j1"}) {
    games.push_back({std::string("games/") + name + ".txt", std::string(name) + ".txt", false});
  }
  for (const char* n : {"7", "10", "15", "20"}) {
    games.push_back({std::string("wvg/t5n") + n + ".txt", std::string("t5n") + n + "j1.txt", true});
  }
  std::sort(games.begin(), games.end(),
            [](const PublishedGame& a, const PublishedGame& b) { return a.file < b.file; });
  return games;
}

INSTANTIATE_TEST_SUITE_P(Bnf, PublishedGameTest, ::testing::ValuesIn(SampleOfTheBenchmark()),
                         [](const ::testing::TestParamInfo<PublishedGame>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
