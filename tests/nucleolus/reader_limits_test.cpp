// Hostile inputs, fed to the program as a user would through a shell under a memory
// limit: endless devices, huge numbers, too many numbers are refused early with a short
// message; ordinary games still read from pipes and other non-regular files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_program.hpp"

namespace {

using testsupport::ShellRun;

// Runs `script` under /bin/sh with the address space limited to 1 GB (not under the
// sanitizers, whose shadow memory alone is larger); $N is the program.
ShellRun RunLimited(const std::string& script) {
  const char* limit = std::getenv("NUCLEOLUS_SANITIZED") ? "" : "ulimit -v 1000000; ";
  const std::string command = "N=" + testsupport::ShellQuote(NUCLEOLUS_BINARY) + "; " + limit + script;
  return testsupport::RunShell("timeout -s KILL 60 /bin/sh -c " + testsupport::ShellQuote(command));
}

struct Case {
  const char* Name;
  std::string Script;
  int Status;
  const char* Message;  // part of standard error (refused) or of standard output (solved)
};

TEST(ReaderLimits, HostileInputsAreRefusedInBoundedMemory) {
  const std::string big = testsupport::WriteTempFile("big-number.txt", std::string(50'000'000, '7'));
  std::string header = "{'descr': '<i8', 'fortran_order': False, 'shape': (1,), }";
  header.resize(117, ' ');
  header += '\n';
  const std::string npy = testsupport::WriteTempFile(
      "five.npy", std::string("\x93NUMPY\x01\x00\x76\x00", 10) + header + std::string("\x05\0\0\0\0\0\0\0", 8));
  std::string huge = "{'descr': '<f8', 'fortran_order': False, 'shape': (99999999999999999999999999999,), }";
  huge.resize(117, ' ');
  huge += '\n';
  const std::string hugeShape = testsupport::WriteTempFile("huge-shape.npy", std::string("\x93NUMPY\x01\x00\x76\x00", 10) + huge);
  const std::string game = "printf '100 0 60 80 0 90 0\\n'";
  const Case cases[] = {
      {"endless device", "$N /dev/zero", 1, "/dev/zero: number 1 (\"\\x00\\x00"},
      {"50 MB number in a pipe", "head -c 50000000 /dev/zero | tr '\\0' 7 | $N -", 1,
       "-: number 1 (\"7777777777777777777777777777777777777777...\") is longer than 4096 characters"},
      {"50 MB number in a file", "$N '" + big + "'", 1, "is longer than 4096 characters"},
      {"endless weights", "yes 1 | $N --voting -", 1,
       "more than 1000001 numbers; a voting game has the quota and at most 1000000 weights"},
      {"5e7 weights", "(echo 5; yes 1 | head -n 50000000) | $N --voting /dev/stdin", 1, "more than 1000001 numbers"},
      {"endless JSON weights", "(printf '{\"quota\": 1, \"weights\": ['; yes '1,') | $N -", 1,
       "more than 1000000 weights"},
      // Past 10,000 players a game is read, and solved over its players of equal weight.
      {"100,000 players of 2 weights", "(echo 75001; yes 1 | head -n 50000; yes 2 | head -n 50000) | $N --voting -", 0,
       "x_100000 = 1.333333333e-05\n"},
      {"10,001 distinct weights", "(echo 25000000; seq 1 10001) | $N --voting -", 1,
       "more than 10000 players is solved over its players of equal weight alone, and this one has 10001 players "
       "of 10001 distinct weights (at most one per 8 players)"},
      {"endless JSON string", "(printf '{\"quota\": \"'; yes 1 | tr -d '\\n') | $N -", 1,
       "the quota: \"1111111111111111111111111111111111111111...\" is longer than 4096 characters"},
      {"many blanks then a bad token", "(head -c 1000000 /dev/zero | tr '\\0' ' '; echo x) | $N -", 1,
       "\"x\" (number 1) is not a number"},
      {"endless blanks, JSON", "yes ' ' | $N --format json -", 1, "-: more than 1048576 blank characters in a row"},
      {"endless blanks after numbers", "(echo 100 0 60; yes ' ') | $N -", 1, "blank characters in a row"},
      {"endless blanks, voting", "(echo 100 0 60; yes ' ') | $N --voting -", 1, "blank characters in a row"},
      {"28 players, no v(N)", "printf '{\"players\": 28, \"values\": {\"1\": 0, \"2,3\": 1}}' | $N -", 1,
       "no value for the grand coalition {1,2,"},
      {"huge .npy shape", "$N '" + hugeShape + "'", 1, "99999999999999999999999999999 values; a general game has at most 28"},
      {"long path", "$N /tmp/$(head -c 120000 /dev/zero | tr '\\0' a)", 1, "aaaa...: cannot open: "},
      {"1999 zeros in a decimal", "printf '0 1.%01999d1 5' 0 | $N --order binary -", 0, "x_1 = 2\nx_2 = 3\n"},
      {"text from a pipe", game + " | $N -", 0, "x_3 = 50\n"},
      {"text from /dev/stdin", game + " | $N /dev/stdin", 0, "x_3 = 50\n"},
      {"size order from a pipe", "printf '0 0 0 60 80 90 100' | $N --order size -", 0, "x_3 = 50\n"},
      {"JSON from a pipe", "printf '{\"players\": 3, \"values\": {\"1,2\": 60, \"1,3\": 80, \"2,3\": 90, \"1,2,3\": 100}}' | $N -",
       0, "x_3 = 50\n"},
      {"npy from a pipe", "cat '" + npy + "' | $N --format npy -", 0, "x_1 = 5\n"},
  };
  for (const Case& c : cases) {
    const ShellRun run = RunLimited(c.Script);
    EXPECT_EQ(run.Status, c.Status) << c.Name << ": " << run.Err;
    if (c.Status == 0) {
      EXPECT_NE(run.Out.find(c.Message), std::string::npos) << c.Name << ": " << run.Out << run.Err;
    } else {
      EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
      EXPECT_LT(run.Err.size(), 400u) << c.Name;
    }
  }
}

}  // namespace
