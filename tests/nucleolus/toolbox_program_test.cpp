// The toolbox on the command line: --properties, --concept core-vertices, --plot's
// refusals, as text and JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_program.hpp"

namespace {

testsupport::ShellRun RunProgram(const std::vector<std::string>& args, const std::string& input = "") {
  static int serial = 0;
  const std::string in = testsupport::WriteTempFile("toolbox-in-" + std::to_string(++serial), input);
  std::string command = "timeout -s KILL 120 " + testsupport::ShellQuote(NUCLEOLUS_BINARY);
  for (const std::string& a : args) command += ' ' + testsupport::ShellQuote(a);
  return testsupport::RunShell(command + " < " + testsupport::ShellQuote(in));
}

const std::string kGame = std::string(EXAMPLES_DIR) + "/toolbox-game.txt";

TEST(ToolboxProgram, PropertiesAsTextAndJson) {
  const testsupport::ShellRun text = RunProgram({"--properties", kGame});
  EXPECT_EQ(text.Status, 0) << text.Err;
  EXPECT_EQ(text.Out,
            "superadditive: yes\nmonotone: yes\nconvex: yes\nessential: yes\n"
            "zero-normalised: no: v({1}) = 1 != 0\nbalanced: yes (least core value -1)\n"
            "dummies: none\nsimple: no: not a monotone game of values 0 and 1 with v(N) = 1\n");
  // The majority of three, from standard input: simple, no core; a game without
  // imputations is read, not refused.
  const testsupport::ShellRun json = RunProgram({"--json", "--properties", "--voting", "-"}, "2 1 1 1");
  EXPECT_EQ(json.Status, 0) << json.Err;
  const nlohmann::json j = nlohmann::json::parse(json.Out);
  EXPECT_EQ(j["properties"]["balanced"]["witness"], nlohmann::json::parse("[[1,2],[1,3],[2,3]]"));
  EXPECT_EQ(j["properties"]["decisive"]["holds"], true);
  EXPECT_EQ(j["properties"]["veto-players"]["players"], nlohmann::json::array());
  const testsupport::ShellRun majority = RunProgram({"--properties", "--voting", "-"}, "2 1 1 1");
  EXPECT_NE(majority.Out.find("balanced: no: least core value 1/3; largest excess at {1,2} {1,3} {2,3}\n"),
            std::string::npos)
      << majority.Out;
  const testsupport::ShellRun none = RunProgram({"--properties", "--order", "binary", "-"}, "2 2 3 2 3 3 3");
  EXPECT_EQ(none.Status, 0) << none.Err;
  EXPECT_NE(none.Out.find("essential: no: v(N) = 3 <= sum of v({i}) = 6\n"), std::string::npos) << none.Out;
}

TEST(ToolboxProgram, CoreVertices) {
  const testsupport::ShellRun text = RunProgram({"--concept", "core-vertices", kGame});
  EXPECT_EQ(text.Status, 0) << text.Err;
  EXPECT_EQ(text.Out, "concept: core-vertices\nvertices: 4\n(1, 3, 2)\n(3, 3, 0)\n(4, 0, 2)\n(4, 2, 0)\n");
  const testsupport::ShellRun empty = RunProgram({"--json", "--concept", "core-vertices", "--voting", "-"}, "2 1 1 1");
  EXPECT_EQ(empty.Out,
            "{\"file\":\"-\",\"kind\":\"voting\",\"players\":3,\"concept\":\"core-vertices\",\"core_empty\":true,"
            "\"least_core_epsilon\":\"1/3\",\"vertices\":[]}\n");
  const testsupport::ShellRun fractions = RunProgram({"--concept", "core-vertices", "--order", "binary", "-"},
                                              "0 0 0.3 0 0.5 0.6 1");
  // x3 <= 0.7, x2 <= 0.5, x1 <= 0.4 cut the triangle to a pentagon, its corners exact.
  EXPECT_EQ(fractions.Out, "concept: core-vertices\nvertices: 5\n(0, 3/10, 7/10)\n(0, 1/2, 1/2)\n"
                           "(3/10, 0, 7/10)\n(2/5, 0, 3/5)\n(2/5, 1/2, 1/10)\n");
  // Eleven players are past the enumeration: a game it cannot use, status 1.
  const testsupport::ShellRun large = RunProgram({"--concept", "core-vertices", "--voting", "-"}, "6 1 1 1 1 1 1 1 1 1 1 1");
  EXPECT_EQ(large.Status, 1);
  EXPECT_NE(large.Err.find("at most 10 players"), std::string::npos) << large.Err;
}

TEST(ToolboxProgram, UsageErrorsAndPlotRefusals) {
  EXPECT_EQ(RunProgram({"--plot", "x.gif", kGame}).Status, 2);
  EXPECT_EQ(RunProgram({"--plot", "x.png", "--plot-size", "10x10", kGame}).Status, 2);
  EXPECT_EQ(RunProgram({"--plot", "x.png", kGame, kGame}).Status, 2);
  EXPECT_EQ(RunProgram({"--properties", "--concept", "core-vertices", kGame}).Status, 2);
  const testsupport::ShellRun five = RunProgram({"--plot", "x.png", "--voting", "-"}, "3 1 1 1 1 1");
  EXPECT_EQ(five.Status, 1);
  EXPECT_NE(five.Err.find("3 or 4 players"), std::string::npos) << five.Err;
}

}  // namespace
