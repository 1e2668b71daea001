// A result that cannot be written must not pass for a run that went well.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "console.hpp"
#include "run_program.hpp"

namespace {

TEST(RunGuarded, AFailedOutputIsReportedOnTheErrorStream) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = common::RunGuarded(out, err, [&] {
    out << "Nu[1] = 1.00000000\n";
    out.setstate(std::ios::badbit);  // as a full disk leaves it
    return 0;
  });
  EXPECT_EQ(status, common::kOutputFailureStatus);
  EXPECT_EQ(err.str(), "FEHLER: DIE AUSGABE DES PROGRAMMS KONNTE NICHT GESCHRIEBEN WERDEN.\n");

  std::ostringstream fine;
  EXPECT_EQ(common::RunGuarded(fine, err, [] { return 2; }), 2);
}

// Both programs with standard output on a full device: the message goes to standard error.
TEST(Programs, StandardOutputOnAFullDevice) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case { const char* binary; const char* answers; };
  const std::string karvosGame = std::string(EXAMPLES_DIR) + "/karvos-4-3-2-2.txt";
  const std::string dunmerelGame = std::string(EXAMPLES_DIR) + "/dunmerel-general.txt";
  const Case cases[] = {{KARVOS_BINARY, ""}, {DUNMEREL_BINARY, "N\n"}};
  for (const Case& c : cases) {
    const std::string game = c.binary == std::string(KARVOS_BINARY) ? karvosGame : dunmerelGame;
    const std::string input = testsupport::WriteTempFile("answers.txt", c.answers + game + "\n\n");
    const std::string errors = testsupport::WriteTempFile("errors.txt", "");
    const std::string command =
        std::string("'") + c.binary + "' < '" + input + "' > /dev/full 2> '" + errors + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.binary;
    EXPECT_EQ(WEXITSTATUS(status), common::kOutputFailureStatus) << c.binary;
    EXPECT_EQ(testsupport::ReadTextFile(errors),
              "FEHLER: DIE AUSGABE DES PROGRAMMS KONNTE NICHT GESCHRIEBEN WERDEN.\n")
        << c.binary;
  }
}

}  // namespace
