/*
 * Runs the console dialogues that load a game, with string streams in place of the terminal and a
 * temporary file as the game. The two helpers write the file, feed its path as typed input and
 * return the filled game, so a test sees only contents and results. A Karvos dialogue takes just
 * the path; a Dunmerel dialogue first takes an answer that decides whether the numbers are a quota
 * with weights or coalition values. Exceptions from ReadGame pass through the helpers to the test.
 */
#include "read_game.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "game_file.hpp"
#include "run_program.hpp"

namespace {

using testsupport::WriteTempFile;

common::KarvosGame ReadKarvos(const std::string& content, std::string* prompts = nullptr) {
  // The blank in the file name is deliberate: the path must be read as a whole line, not as one
  // word.
  const std::string path = WriteTempFile("karvos game.txt", content);
  std::istringstream in(path + "\n");
  std::ostringstream out;
  common::KarvosGame game;
  common::ReadGame(in, out, game);
  if (prompts) *prompts = out.str();
  return game;
}

common::DunmerelGame ReadDunmerel(const std::string& answer, const std::string& content,
                                  std::string* prompts = nullptr) {
  const std::string path = WriteTempFile("dunmerel game.txt", content);
  std::istringstream in(answer + "\n" + path + "\n");
  std::ostringstream out;
  common::DunmerelGame game;
  common::ReadGame(in, out, game);
  if (prompts) *prompts = out.str();
  return game;
}

TEST(PowerOfTwo, DoublesFromOne) {
  // Exponents below zero give 1, not a fraction.
  EXPECT_EQ(common::PowerOfTwo(-3), 1);
  EXPECT_EQ(common::PowerOfTwo(0), 1);
  EXPECT_EQ(common::PowerOfTwo(3), 8);
  EXPECT_EQ(common::PowerOfTwo(20), 1048576);
}

TEST(KarvosReadGame, DistributesQuotaAndWeights) {
  std::string prompts;
  const common::KarvosGame game = ReadKarvos("5\n3 2\n2\n", &prompts);
  EXPECT_EQ(prompts, "DATEIADRSSE (INKLUSIVE \".txt\"): ");
  EXPECT_EQ(game.PlayerCount, 3);
  EXPECT_EQ(game.Quota, 5);
  // Players count from 1, so the first weight after the quota is Weights[1].
  EXPECT_EQ(game.Weights[1], 3);
  EXPECT_EQ(game.Weights[2], 2);
  EXPECT_EQ(game.Weights[3], 2);
  EXPECT_NE(game.GamePath.find("karvos game.txt"), std::string::npos);  // blanks kept
}

TEST(KarvosReadGame, RefusesGamesOutsideTheLimits) {
  std::string thirtyOne = "100";
  for (int i = 0; i < 31; ++i) thirtyOne += " 1";
  // In order: no quota, a quota without weights, a negative weight, and two weights that each fit
  // int32 but add up to 4000000000, above 2147483647.
  const char* contents[] = {"", "5", "5 -1 3", "5 2000000000 2000000000"};
  for (const char* content : contents) {
    EXPECT_THROW(ReadKarvos(content), common::GameLimitError) << content;
  }
  // A quota and 31 weights make 32 numbers.
  EXPECT_THROW(ReadKarvos(thirtyOne), common::GameLimitError);
  EXPECT_EQ(ReadKarvos("5 0 2 1").PlayerCount, 3);  // weight 0 is a weight
}

TEST(DunmerelReadGame, AnswerLineSelectsTheKindOfGame) {
  struct Case { const char* answer; bool voting; };
  // Only the first character counts, and only J or j selects a voting game. An empty line or a
  // leading blank therefore means a general game.
  const Case cases[] = {{"J", true}, {"j", true}, {"ja bitte", true}, {"N", false},
                        {"n", false}, {"", false}, {" J", false}, {"x", false}};
  for (const Case& c : cases) {
    // Three numbers read either as a voting game (n = 2) or a general game (n = 2).
    const common::DunmerelGame game = ReadDunmerel(c.answer, "3 1 2");
    EXPECT_EQ(game.IsVotingGame(), c.voting) << '"' << c.answer << '"';
    EXPECT_EQ(game.PlayerCount, 2);
  }
}

TEST(DunmerelReadGame, GeneralGameWithSevenNumbers) {
  std::string prompts;
  // Seven numbers are 2^3 - 1 coalitions, hence three players, seven rows and 3 + 1 columns. The
  // first number is v(N) = 100, and the maximum of 90 is taken over the other six.
  const common::DunmerelGame game = ReadDunmerel("n", "100 0 60 80 0 90 0.5\n", &prompts);
  EXPECT_EQ(prompts, "ABSTIMMUNGSSPIEL?  (J,j / N,n) : DATEIADRESSE (INKLUSIVE \".txt\"): ");
  EXPECT_EQ(game.PlayerCount, 3);
  EXPECT_EQ(game.TableauRowCount, 7);
  EXPECT_EQ(game.TableauColumnCount, 4);
  EXPECT_EQ(game.GrandCoalitionValue, 100.0);
  EXPECT_EQ(game.MaxCoalitionValue, 90.0);
  ASSERT_EQ(game.CoalitionValues.size(), 7u);
  EXPECT_EQ(game.CoalitionValues[2], 60.0L);
  EXPECT_EQ(game.CoalitionValues[6], 0.5L);
}

TEST(DunmerelReadGame, GeneralGameWithOneNumberHasOnePlayer) {
  const common::DunmerelGame game = ReadDunmerel("N", "7");
  EXPECT_EQ(game.PlayerCount, 1);
  EXPECT_EQ(game.TableauRowCount, 1);
  EXPECT_EQ(game.TableauColumnCount, 2);
  EXPECT_EQ(game.GrandCoalitionValue, 7.0);
}

TEST(DunmerelReadGame, VotingGameValuesAreOne) {
  const common::DunmerelGame game = ReadDunmerel("j", "3 1 1 1");
  EXPECT_EQ(game.PlayerCount, 3);
  EXPECT_EQ(game.Quota, 3.0);
  EXPECT_EQ(game.Weights[3], 1.0);
  EXPECT_EQ(game.GrandCoalitionValue, 1.0);
  // The weights reach 3 only together, yet the maximum is 1 here too, so it isn't found by
  // searching the smaller coalitions as in a general game.
  EXPECT_EQ(game.MaxCoalitionValue, 1.0);
  EXPECT_EQ(game.TableauRowCount, 7);
}

TEST(DunmerelReadGame, KeepsFullPrecisionOfCoalitionValues) {
  const common::DunmerelGame game = ReadDunmerel("n", "1 0.1 0.1");
  EXPECT_EQ(game.CoalitionValues[1], 0.1L);
  // Holds only where long double is wider than double, as on x86-64 Linux; it catches a value that
  // passed through a double on its way.
  EXPECT_NE(game.CoalitionValues[1], static_cast<long double>(0.1));
}

TEST(DunmerelReadGame, RefusesGamesOutsideTheLimits) {
  std::string twentyTwo = "1";
  for (int i = 0; i < 21; ++i) twentyTwo += " 1";
  struct Case { const char* answer; std::string content; };
  // Counts of 2 and 6 are not of the form 2^n - 1, and "-1 0 0" has a valid count but a negative
  // v(N). A voting game needs at least one weight, and twentyTwo holds a quota and 21 weights, one
  // above the 20 allowed. 1e400 fits an x86 long double but not a double.
  const Case cases[] = {{"n", "1 2"},        {"n", "1 2 3 4 5 6"}, {"n", ""},
                        {"n", "-1 0 0"},     {"j", "5"},           {"j", ""},
                        {"j", twentyTwo},    {"n", "1 1e400 0"}};
  for (const Case& c : cases) {
    EXPECT_THROW(ReadDunmerel(c.answer, c.content), common::GameLimitError) << c.content;
  }
}

}  // namespace
