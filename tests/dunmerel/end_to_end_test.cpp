#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "run_program.hpp"

namespace {

struct Dialogue {
  const char* name;
  const char* answer;    // first input line
  const char* game;      // file content; nullptr: the path below is used as is
  const char* path;      // used when game is nullptr
  int exitStatus;
};

void PrintTo(const Dialogue& d, std::ostream* out) { *out << d.name; }

class EndToEndTest : public ::testing::TestWithParam<Dialogue> {};

// The expected outputs hold @PATH@ where the game's path appears.
TEST_P(EndToEndTest, WholeOutputMatches) {
  const Dialogue& d = GetParam();
  const std::string path = d.game ? testsupport::WriteTempFile(std::string(d.name) + ".txt", d.game)
                                  : std::string(d.path);
  const testsupport::ProgramRun run =
      testsupport::RunProgram(DUNMEREL_BINARY, std::string(d.answer) + "\n" + path + "\n\n");
  const std::string expected = testsupport::ReplaceAll(
      testsupport::ReadTextFile(std::string(TEST_SOURCE_DIR) + "/dunmerel/expected/" + d.name + ".txt"),
      "@PATH@", path);
  EXPECT_EQ(testsupport::MaskClockLines(run.output), expected);
  EXPECT_EQ(run.exitStatus, d.exitStatus);
}

const std::string kExamples = EXAMPLES_DIR;
const std::string kVotingExample = kExamples + "/dunmerel-voting.txt";
const std::string kGeneralExample = kExamples + "/dunmerel-general.txt";
const std::string kVetoExample = kExamples + "/dunmerel-veto.txt";

INSTANTIATE_TEST_SUITE_P(
    Dunmerel, EndToEndTest,
    ::testing::Values(
        Dialogue{"voting", "J", nullptr, kVotingExample.c_str(), 0},
        Dialogue{"voting_answer_line_with_more", "ja bitte", nullptr, kVotingExample.c_str(), 0},
        Dialogue{"voting_dropped_player", "j", "51\n40\n30\n20\n10\n", nullptr, 0},
        Dialogue{"voting_veto", "J", nullptr, kVetoExample.c_str(), 0},
        Dialogue{"general", "N", nullptr, kGeneralExample.c_str(), 0},
        Dialogue{"general_empty_answer", "", nullptr, kGeneralExample.c_str(), 0},
        Dialogue{"general_one_player_no_bound", "N", "5\n", nullptr, 0},
        Dialogue{"missing_file", "N", nullptr, "/nonexistent-dunmerel-dir/game.txt", 1},
        Dialogue{"bad_token", "N", "100 0 60 8O 0 90 0\n", nullptr, 1},
        Dialogue{"general_wrong_count", "N", "100 0 60 80\n", nullptr, 2},
        Dialogue{"voting_too_few_numbers", "J", "4\n", nullptr, 2},
        Dialogue{"voting_too_many_numbers", "J",
                 "21 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", nullptr, 2},
        Dialogue{"general_negative_grand_value", "N", "-1 0 0\n", nullptr, 2},
        // {3} wins alone, yet without the check player 1 passes for the only veto player.
        Dialogue{"voting_negative_weight", "J", "1  2 -1 1\n", nullptr, 2},
        // Below zero as written, though it reads as -0; -0.0 itself is a weight of zero.
        Dialogue{"voting_negative_weight_below_the_range", "J", "1  2 -1e-5000 -0.0 1\n", nullptr, 2},
        // Symmetric, so 1/3 each; v(N) = 1 vanishes next to -1e20 in long double.
        Dialogue{"general_values_drown_grand_value", "N", "1  -1e20 -1e20 -1e20 -1e20 -1e20 -1e20\n",
                 nullptr, 2},
        // The same game at the largest scale that keeps the printed digits.
        Dialogue{"general_large_values_within_the_digits", "N",
                 "1e10  -1e10 -1e10 -1e10 -1e10 -1e10 -1e10\n", nullptr, 0},
        // Player 4's payoff comes out as a negative round-off residue.
        Dialogue{"voting_round_off_payoff", "J", "8 3 1 2 0 5 2\n", nullptr, 0},
        Dialogue{"number_out_of_range", "N", "1 1e5000 0\n", nullptr, 2},
        // 6.2 + 3.0 + 3.6 sums to 12.799999999999999 in double: {1,2,3} holds the quota as
        // written and wins, so player 4 is no veto player.
        Dialogue{"voting_decimal_sum_at_the_quota", "J", "12.8\n6.2 3.0 3.6 7\n", nullptr, 0},
        // {1,2} holds 0.1 + 0.2 = 0.30000000000000004 > 0.3 in double, yet loses as written.
        Dialogue{"voting_decimal_sum_above_the_quota", "J", "0.30000000000000001 0.1 0.2 0.3\n",
                 nullptr, 0}),
    [](const ::testing::TestParamInfo<Dialogue>& info) { return std::string(info.param.name); });

// A voting game of decimal weights is the same game as its copy scaled to integers, whose
// double sums are exact: the two runs must print the same, counters included. The quotas
// are sums of some of the weights, so many coalitions hold the quota exactly.
TEST(DecimalWeights, RunAsTheirIntegerCopy) {
  std::mt19937 random(2027);
  for (int game = 0; game < 60; ++game) {
    const int n = 2 + static_cast<int>(random() % 8);
    const int decimals = 1 + static_cast<int>(random() % 3);
    const long long scale = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    std::vector<long long> weights(static_cast<std::size_t>(n));
    long long quota = 0;
    for (long long& w : weights) {
      w = static_cast<long long>(random() % static_cast<unsigned>(10 * scale + 1));
      if (random() % 2) quota += w;
    }
    if (quota == 0) quota = weights[0] + 1;
    const auto written = [&](long long units) {
      char text[48];
      std::snprintf(text, sizeof text, "%lld.%0*lld", units / scale, decimals, units % scale);
      return std::string(text);
    };
    std::string decimal = written(quota), integer = std::to_string(quota);
    for (long long w : weights) {
      decimal.append(1, ' ').append(written(w));
      integer.append(1, ' ').append(std::to_string(w));
    }
    const std::string decimalPath = testsupport::WriteTempFile("decimal_weights.txt", decimal + "\n");
    const std::string decimalRun = testsupport::MaskClockLines(
        testsupport::RunProgram(DUNMEREL_BINARY, "J\n" + decimalPath + "\n\n").output);
    const std::string integerPath = testsupport::WriteTempFile("integer_weights.txt", integer + "\n");
    const std::string integerRun = testsupport::MaskClockLines(
        testsupport::RunProgram(DUNMEREL_BINARY, "J\n" + integerPath + "\n\n").output);
    EXPECT_EQ(testsupport::ReplaceAll(decimalRun, decimalPath, integerPath), integerRun) << decimal;
  }
}

}  // namespace
