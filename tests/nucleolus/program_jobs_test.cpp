// Many files at once: --jobs prints what one process prints, in the same order; the file
// list from --files-from; a worker killed mid-run costs only its file; the progress line
// only on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::ShellQuote;

std::string Binary() { return ShellQuote(NUCLEOLUS_BINARY); }

// The output without its clock times, which differ from run to run.
std::string WithoutClocks(const std::string& out) {
  static const std::regex clock(
      R"re("(seconds|lp_seconds|oracle_seconds|certify_seconds)":[^,}]*)re");
  return std::regex_replace(out, clock, "\"$1\":0");
}

// Voting games (some with hard decimals), a general game and files it cannot use.
std::vector<std::string> MixedFiles() {
  std::vector<std::string> files;
  for (int k = 0; k < 24; ++k) {
    std::string game = std::to_string(10 + k) + " ";
    for (int i = 0; i < 4 + k % 9; ++i) game += std::to_string(1 + (k * 7 + i * 3) % 11) + " ";
    if (k % 5 == 0) game = "0.3000000000000000000001 0.1 0.1 0.1 0.0999999999999999999999";
    if (k % 7 == 3) game = "1 2 x";
    files.push_back(testsupport::WriteTempFile("jobs-" + std::to_string(k) + ".txt", game + "\n"));
  }
  files.push_back("/nonexistent/none.txt");
  return files;
}

std::string Joined(const std::vector<std::string>& files) {
  std::string joined;
  for (const std::string& f : files) joined += ' ' + ShellQuote(f);
  return joined;
}

TEST(ProgramJobs, SameOutputInInputOrderAsOneProcess) {
  const std::vector<std::string> files = MixedFiles();
  const std::string list = Joined(files);
  for (const std::string mode : {"--json", "--exact"}) {
    const auto one = testsupport::RunShell(Binary() + " --voting " + mode + list);
    const auto four = testsupport::RunShell(Binary() + " --voting " + mode + " --jobs 4" + list);
    EXPECT_EQ(four.Status, one.Status) << mode;
    EXPECT_EQ(one.Status, 1) << one.Err;
    EXPECT_EQ(WithoutClocks(four.Out), WithoutClocks(one.Out)) << mode;
    EXPECT_EQ(four.Err, one.Err) << mode;  // no progress line: standard error is no terminal
  }
  // The same list from standard input and from a file.
  std::string names;
  for (const std::string& f : files) names += f + "\n\n";
  const std::string listFile = testsupport::WriteTempFile("jobs-list.txt", names);
  const auto one = testsupport::RunShell(Binary() + " --voting --json" + list);
  const auto piped = testsupport::RunShell("printf %s " + ShellQuote(names) + " | " + Binary() +
                                           " --voting --json -j 3 --files-from -");
  const auto listed =
      testsupport::RunShell(Binary() + " --voting --json --files-from " + ShellQuote(listFile));
  EXPECT_EQ(WithoutClocks(piped.Out), WithoutClocks(one.Out));
  EXPECT_EQ(WithoutClocks(listed.Out), WithoutClocks(one.Out));
  EXPECT_EQ(piped.Status, 1);
}

TEST(ProgramJobs, UsageAndListErrors) {
  const struct {
    std::string Args;
    int Status;
    std::string Err;
  } cases[] = {
      {"--jobs 0 f", 2, "--jobs"},
      {"--jobs two f", 2, "--jobs"},
      {"--files-from - -", 2, "no file can be -"},
      {"--files-from /nonexistent/list", 1, "cannot read the file list"},
      {"", 2, "FILE is required"},
  };
  for (const auto& c : cases) {
    const auto run = testsupport::RunShell(Binary() + " " + c.Args + " < /dev/null");
    EXPECT_EQ(run.Status, c.Status) << c.Args;
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << c.Args << ": " << run.Err;
    EXPECT_EQ(run.Out, "") << c.Args;
  }
  // A list on standard input may not name standard input.
  const auto dash = testsupport::RunShell("echo - | " + Binary() + " --files-from -");
  EXPECT_EQ(dash.Status, 2) << dash.Err;
}

// The first worker waits on a named pipe that no one writes; killed, it costs that file,
// and the files it held besides go to the other workers.
TEST(ProgramJobs, AWorkerKilledMidRunLosesOnlyItsFile) {
  // A path in the test's temporary directory, where the pipe takes the file's place.
  const std::string fifo = testsupport::WriteTempFile("jobs-fifo", "");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> files{fifo};
  for (int k = 0; k < 12; ++k)
    files.push_back(testsupport::WriteTempFile("jobs-k" + std::to_string(k) + ".txt",
                                               std::to_string(3 + k % 3) + " 2 2 1 1 1\n"));
  // The output goes to a file, so that a worker left behind cannot hold the test's pipe.
  const std::string output = fifo + ".out";
  const std::string script =
      "timeout -s KILL 60 " + Binary() + " --voting --json -j 2" + Joined(files) + " > " +
      ShellQuote(output) + " & run=$!; first=; " +
      // The first worker forked, once there is one (a loaded machine may take a while).
      "for i in $(seq 400); do main=$(ps -o pid= --ppid $run); " +
      "[ -n \"$main\" ] && first=$(ps -o pid= --ppid $main | sort -n | head -n 1); " +
      "[ -n \"$first\" ] && break; sleep 0.05; done; kill -KILL $first; " +
      "wait $run; status=$?; cat " + ShellQuote(output) + "; exit $status";
  const auto run = testsupport::RunShell("sh -c " + ShellQuote(script));
  // Had the wrong process been killed, the one waiting on the pipe is let go.
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) {
    EXPECT_GT(write(writer, "2 1 1\n", 6), 0);
    close(writer);
  }
  std::remove(fifo.c_str());
  std::remove(output.c_str());
  EXPECT_EQ(run.Status, 5) << run.Err;
  const std::vector<std::string> rest(files.begin() + 1, files.end());
  const auto alone = testsupport::RunShell(Binary() + " --voting --json" + Joined(rest));
  const std::string died =
      "{\"file\":\"" + fifo +
      "\",\"error\":\"its worker process ended (killed by signal 9)\",\"status\":5}\n";
  EXPECT_EQ(WithoutClocks(run.Out), died + WithoutClocks(alone.Out));
}

TEST(ProgramJobs, ProgressLineOnATerminalOnly) {
  if (testsupport::RunShell("command -v script").Status != 0) GTEST_SKIP() << "no script(1)";
  std::vector<std::string> files;
  for (int k = 0; k < 5; ++k)
    files.push_back(testsupport::WriteTempFile("jobs-p" + std::to_string(k) + ".txt", "2 1 1 1\n"));
  for (const std::string jobs : {"", " -j 2"}) {
    const std::string command =
        Binary() + " --voting --json" + jobs + Joined(files) + " > /dev/null";
    // script(1) gives the program a terminal; what reaches it is script's output.
    const auto shown = testsupport::RunShell("script -qec " + ShellQuote(command) + " /dev/null");
    EXPECT_NE(shown.Out.find("5/5 games"), std::string::npos) << jobs << ": " << shown.Out;
    const auto quiet =
        testsupport::RunShell("script -qec " + ShellQuote(command + " --quiet") + " /dev/null");
    EXPECT_EQ(quiet.Out.find("games"), std::string::npos) << jobs << ": " << quiet.Out;
  }
}

}  // namespace
