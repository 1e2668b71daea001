// Runs a program as a child process, for the benches that time whole runs: its wall time,
// exit status and peak resident set (from wait4), standard output and error, killed past
// a timeout.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace nucleolus_bench {

namespace fs = std::filesystem;

struct Run {
  double Wall = 0;      // seconds
  int Status = -1;      // exit status, or -signal
  bool TimedOut = false;
  long MaxRssKb = 0;    // the child's peak resident set
  std::string Out, Err;
};

// The items of a comma-separated option ("16,18,20"), empty ones left out.
inline std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while (at <= list.size()) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    if (comma > at) items.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return items;
}

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline Run RunProgram(const std::vector<std::string>& argv, const std::string& input, double timeout,
               const fs::path& scratch) {
  const fs::path in = scratch / "stdin.txt", out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  std::ofstream(in) << input;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    run.Err = "fork failed";
    return run;
  }
  if (pid == 0) {
    const int fdIn = open(in.c_str(), O_RDONLY);
    const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(126);
    dup2(fdIn, 0);
    dup2(fdOut, 1);
    dup2(fdErr, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) break;
    if (elapsed > timeout && !run.TimedOut) {
      kill(pid, SIGKILL);
      run.TimedOut = true;
    }
    // Fine steps first, so that short runs are timed to a fraction of a millisecond.
    std::this_thread::sleep_for(std::chrono::microseconds(elapsed < 0.2 ? 50 : 2000));
  }
  run.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.MaxRssKb = usage.ru_maxrss;
  run.Out = ReadAll(out);
  run.Err = ReadAll(err);
  return run;
}

}  // namespace nucleolus_bench
