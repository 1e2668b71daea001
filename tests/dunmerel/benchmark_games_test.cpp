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
#include "read_game.hpp"
#include "run_program.hpp"
#include "solver.hpp"

namespace {

const std::string kData = BNF_DATA_DIR;

struct PublishedGame {
  std::string file;      // under the data directory
  std::string expected;  // name under expected/
  bool voting;
};

void PrintTo(const PublishedGame& game, std::ostream* out) { *out << game.file; }

std::vector<long double> ReadExpected(const std::string& name) {
  std::ifstream file(kData + "/expected/" + name);
  std::vector<long double> values;
  std::string token;
  while (file >> token) values.push_back(std::strtold(token.c_str(), nullptr));
  return values;
}

std::vector<long double> PrintedNucleolus(const std::string& output) {
  std::vector<long double> values;
  for (const std::string& text : testsupport::PrintedNucleolus(output))
    values.push_back(std::strtold(text.c_str(), nullptr));
  return values;
}

// A published value on a rounding tie at the ninth decimal may round either way.
void ExpectPublishedNucleolus(const std::string& output, const std::vector<long double>& expected) {
  const std::vector<long double> printed = PrintedNucleolus(output);
  ASSERT_EQ(printed.size(), expected.size()) << output;
  for (std::size_t j = 0; j < printed.size(); ++j) {
    EXPECT_LE(std::fabs(printed[j] - expected[j]), 0.5e-8L + 1e-12L) << "player " << j + 1;
  }
}

class PublishedGameTest : public ::testing::TestWithParam<PublishedGame> {};

TEST_P(PublishedGameTest, NucleolusWithinHalfAUnitOfTheEighthDecimal) {
  const PublishedGame& game = GetParam();
  std::istringstream in(std::string(game.voting ? "J" : "N") + "\n" + kData + "/" + game.file +
                        "\n\n");
  std::ostringstream out;
  ASSERT_EQ(dunmerel::RunProgram(in, out), 0);
  ExpectPublishedNucleolus(out.str(), ReadExpected(game.expected));
}

// Type-4 games with 15 players on which the literal 1e-15 pivots on round-off of exact
// zeros (ratio test) or drops a column whose reduced cost is exactly zero (FixColumns).
const char* const kLiteralRuleFails[] = {
    "t4n15j3",  "t4n15j4",  "t4n15j6",  "t4n15j10", "t4n15j13", "t4n15j20", "t4n15j22",
    "t4n15j24", "t4n15j25", "t4n15j26", "t4n15j27", "t4n15j28", "t4n15j31", "t4n15j32",
    "t4n15j33", "t4n15j36", "t4n15j37", "t4n15j38", "t4n15j40", "t4n15j41", "t4n15j42",
    "t4n15j43", "t4n15j44", "t4n15j47", "t4n15j48", "t4n15j50"};

std::vector<PublishedGame> SampleOfTheBenchmark() {
  std::vector<PublishedGame> games;
  for (const auto& entry : std::filesystem::directory_iterator(kData + "/games")) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, std::regex(R"(t\dn(5|7|10)j\d+\.txt)")))
      games.push_back({"games/" + name, name, false});
  }
  // The larger games cost about a second each; a few of every type.
  for (const char* name : {"t1n15j1", "t2n15j1", "t3n15j1", "t4n15j5", "t5n15j1"}) {
    games.push_back({std::string("games/") + name + ".txt", std::string(name) + ".txt", false});
  }
  for (const char* name : kLiteralRuleFails) {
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

struct RuleRun {
  std::string output;  // the Nu lines and the LP-count line
  int pivots = 0;
  int lps = 0;
  dunmerel::SolveOutcome outcome = dunmerel::SolveOutcome::Running;

  bool operator==(const RuleRun&) const = default;
};

void PrintTo(const RuleRun& run, std::ostream* os) {
  *os << run.pivots << " pivots, " << run.lps << " LPs:\n" << run.output;
}

common::DunmerelGame ReadGeneralGame(const std::string& path) {
  common::DunmerelGame game;
  std::istringstream answers("N\n" + path + "\n");
  std::ostringstream prompts;
  common::ReadGame(answers, prompts, game);
  return game;
}

RuleRun Solve(const common::DunmerelGame& game, dunmerel::ToleranceRule rule) {
  dunmerel::CoalitionTableau tableau;
  dunmerel::AllocateTableau(tableau, game.PlayerCount);
  tableau.Rule = rule;
  dunmerel::BuildTableau(tableau, game);
  dunmerel::InitTableau(tableau, game);
  std::ostringstream out;
  dunmerel::RunLpSequence(tableau, out);
  return {out.str(), tableau.PivotCount, tableau.LpCount, tableau.Outcome};
}

std::string GamePath(const std::string& name) { return kData + "/games/" + name + ".txt"; }

// Where the literal rule is right the sound one must not change a thing: the same Nu
// lines, the same LP and pivot counts.
TEST(ToleranceRulesTest, AgreeOnEveryPublishedGameUpToTenPlayers) {
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kData + "/games")) {
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, std::regex(R"(t\dn(5|7|10)j\d+\.txt)"))) continue;
    const common::DunmerelGame game = ReadGeneralGame(entry.path().string());
    EXPECT_EQ(Solve(game, dunmerel::ToleranceRule::Sound),
              Solve(game, dunmerel::ToleranceRule::Literal))
        << name;
    ++compared;
  }
  EXPECT_EQ(compared, 402);
}

// The derivation of the sound threshold, checked where it matters: at the optimum of
// every LP each coefficient is either round-off (far below 1e-12) or at least twice the
// threshold, never in between.
TEST(ToleranceRulesTest, SoundThresholdSeparatesRoundOffFromCoefficients) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(kData + "/games")) {
    if (std::regex_match(entry.path().filename().string(), std::regex(R"(t\dn(5|10)j\d+\.txt)"))) {
      paths.push_back(entry.path().string());
    }
  }
  paths.push_back(GamePath("t4n15j48"));
  long double largestRoundOff = 0.0L;
  for (const std::string& path : paths) {
    const common::DunmerelGame game = ReadGeneralGame(path);
    const long double threshold = dunmerel::kSoundCoefficientTolerance[game.PlayerCount];
    dunmerel::CoalitionTableau tableau;
    dunmerel::AllocateTableau(tableau, game.PlayerCount);
    dunmerel::BuildTableau(tableau, game);
    dunmerel::InitTableau(tableau, game);
    std::ostringstream out;
    do {
      dunmerel::StartLp(tableau, out);
      dunmerel::SolveLp(tableau, out);
      ASSERT_EQ(tableau.Outcome, dunmerel::SolveOutcome::Running) << path;
      for (int i = 1; i <= tableau.TableauRowCount; ++i) {
        for (int c = 2; c <= tableau.TableauColumnCount; ++c) {
          const long double magnitude = std::fabs(tableau.T(i, c));
          if (magnitude <= threshold) {
            largestRoundOff = std::max(largestRoundOff, magnitude);
          } else {
            ASSERT_GE(magnitude, 2 * threshold) << path << " row " << i << " column " << c;
          }
        }
      }
      tableau.LpCount += 1;
      dunmerel::FixColumns(tableau);
      dunmerel::PrepareNextLp(tableau, out);
    } while (!tableau.Finished);
  }
  EXPECT_LT(largestRoundOff, 1e-12L);
}

class FifteenPlayerAgreementTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FifteenPlayerAgreementTest, SameOutputAndCounts) {
  const common::DunmerelGame game = ReadGeneralGame(GamePath(GetParam()));
  const RuleRun sound = Solve(game, dunmerel::ToleranceRule::Sound);
  EXPECT_EQ(sound, Solve(game, dunmerel::ToleranceRule::Literal));
  ExpectPublishedNucleolus(sound.output, ReadExpected(std::string(GetParam()) + ".txt"));
}

// Right under the literal rule. Two or three of each type: t1n15j30 with its rounding
// ties, the type-3 games with the most LPs (16, 15), the type-4 games with the most LPs
// (7) and the most pivots (510, 425).
INSTANTIATE_TEST_SUITE_P(Bnf, FifteenPlayerAgreementTest,
                         ::testing::Values("t1n15j2", "t1n15j30", "t2n15j2", "t2n15j17", "t3n15j3",
                                           "t3n15j43", "t4n15j1", "t4n15j46", "t4n15j39"));

// The fault the sound rule removes, kept visible: on t4n15j48 the literal rule pivots on
// round-off and prints 0, ..., 0, 0.00085444, 13.99914556, 0.00042722.
TEST(ToleranceRulesTest, LiteralRulePrintsAWrongNucleolusWhereTheSoundOneIsRight) {
  const common::DunmerelGame game = ReadGeneralGame(GamePath("t4n15j48"));
  const std::vector<long double> expected = ReadExpected("t4n15j48.txt");
  const std::vector<long double> literal =
      PrintedNucleolus(Solve(game, dunmerel::ToleranceRule::Literal).output);
  ASSERT_EQ(literal.size(), expected.size());
  long double largestError = 0.0L;
  for (std::size_t j = 0; j < literal.size(); ++j) {
    largestError = std::max(largestError, std::fabs(literal[j] - expected[j]));
  }
  EXPECT_GT(largestError, 1.0L);
  ExpectPublishedNucleolus(Solve(game, dunmerel::ToleranceRule::Sound).output, expected);
}

struct ScaledGame {
  const char* name;
  const char* exponent;  // every coalition value is multiplied by 10^exponent
  long double factor;
};

void PrintTo(const ScaledGame& game, std::ostream* out) { *out << game.name << " x 1e" << game.exponent; }

class ScaledGameTest : public ::testing::TestWithParam<ScaledGame> {};

// The coefficients the thresholds judge do not depend on the coalition values, so the
// nucleolus must scale with them.
TEST_P(ScaledGameTest, NucleolusScalesWithTheValues) {
  const ScaledGame& scaled = GetParam();
  std::ifstream original(GamePath(scaled.name));
  const std::string path =
      ::testing::TempDir() + "dunmerel_" + scaled.name + "_e" + scaled.exponent + ".txt";
  {
    std::ofstream copy(path);
    std::string token;
    while (original >> token) copy << token << 'e' << scaled.exponent << '\n';
  }
  const RuleRun sound = Solve(ReadGeneralGame(path), dunmerel::ToleranceRule::Sound);
  std::vector<long double> expected = ReadExpected(std::string(scaled.name) + ".txt");
  for (long double& value : expected) value *= scaled.factor;
  ExpectPublishedNucleolus(sound.output, expected);
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Bnf, ScaledGameTest,
    ::testing::Values(ScaledGame{"t4n15j48", "-4", 1e-4L}, ScaledGame{"t4n15j48", "4", 1e4L},
                      ScaledGame{"t4n15j27", "-4", 1e-4L}, ScaledGame{"t4n15j27", "4", 1e4L},
                      ScaledGame{"t4n15j42", "-4", 1e-4L}, ScaledGame{"t4n15j42", "4", 1e4L}),
    [](const ::testing::TestParamInfo<ScaledGame>& info) {
      return std::string(info.param.name) +
             (info.param.exponent[0] == '-' ? "_times_1e_4" : "_times_1e4");
    });

}  // namespace
