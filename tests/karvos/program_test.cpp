// The built karvos as a user runs it: a path typed at the prompt, the Enter key, the
// whole console output compared with an expected file (clock lines masked).
#include <gtest/gtest.h>

#include <string>

#include "run_program.hpp"

namespace {

// Both prefixes end in a slash, which the placeholders repeat, so a masked path keeps its file
// name intact.
const std::string kGames = std::string(TEST_SOURCE_DIR) + "/karvos/games/";
const std::string kExamples = std::string(EXAMPLES_DIR) + "/";

// In the cases below, status 0 goes with a solved game, 1 with a file that is missing or has a bad
// token, and 2 with numbers that were read but rejected.
struct ProgramCase {
  const char* name;  // also the expected file, expected/<name>.txt
  std::string gameFile;
  int exitStatus;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in failures instead of a
// dump of the object's bytes.
void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

// The search resumes behind the inserted text, so a replacement containing the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class KarvosProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(KarvosProgram, PrintsTheExpectedOutput) {
  const ProgramCase& c = GetParam();
  // The first newline ends the typed path; the second is the Enter key.
  const auto run = testsupport::RunProgram(KARVOS_BINARY, c.gameFile + "\n\n");
  // A wrong status does not stop the test, so the output is still compared and shows what the
  // program said.
  EXPECT_EQ(run.exitStatus, c.exitStatus);
  // Paths differ from one checkout to the next.
  std::string output = Replace(Replace(run.output, kGames, "<GAMES>/"), kExamples, "<EXAMPLES>/");
  // Clock lines change from run to run, so the expected files must hold them in masked form, just
  // as they hold the placeholders instead of real directories.
  output = testsupport::MaskClockLines(output);
  const std::string expected =
      testsupport::ReadTextFile(std::string(TEST_SOURCE_DIR) + "/karvos/expected/" + c.name + ".txt");
  EXPECT_EQ(output, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Games, KarvosProgram,
    ::testing::Values(ProgramCase{"veto", kExamples + "karvos-veto.txt", 0},
                      ProgramCase{"overview", kExamples + "karvos-4-3-2-2.txt", 0},
                      ProgramCase{"seven-players", kExamples + "karvos-seven-players.txt", 0},
                      ProgramCase{"tied-levels", kGames + "tied-levels.txt", 0},
                      ProgramCase{"council-1958", kGames + "council-1958.txt", 0},
                      ProgramCase{"six-players", kGames + "six-players.txt", 0},
                      ProgramCase{"ten-players", kGames + "ten-players.txt", 0},
                      ProgramCase{"missing-file", kGames + "no-such-game.txt", 1},
                      ProgramCase{"bad-token", kGames + "bad-token.txt", 1},
                      ProgramCase{"too-many", kGames + "too-many.txt", 2},
                      ProgramCase{"too-few", kGames + "too-few.txt", 2},
                      ProgramCase{"negative-weight", kGames + "negative-weight.txt", 2},
                      ProgramCase{"overflowing-total", kGames + "overflowing-total.txt", 2},
                      ProgramCase{"oversized-table", kGames + "oversized-table.txt", 2},
                      ProgramCase{"zero-quota", kGames + "zero-quota.txt", 2},
                      // Player 4's payoff is a negative round-off residue; it prints as zero.
                      ProgramCase{"round-off-zero", kGames + "round-off-zero.txt", 0}),
    [](const auto& info) {
      // GoogleTest allows no hyphens in parameter names, so "seven-players" runs as seven_players
      // while its expected file keeps the hyphen. Names must stay distinct after this change.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

}  // namespace
