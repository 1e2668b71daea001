// nucleolus on voting games with large weights; see README.md in this folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Case {
  int Players;
  std::int64_t MaxWeight;
  int QuotaNum, QuotaDen;  // quota = floor(total * num / den) + 1
  double Target;           // seconds the whole run should take, 0: none
};

struct Run {
  double Wall = 0;
  int Status = -1;
  bool TimedOut = false;
  long MaxRssKb = 0;
  std::string Out, Err;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// As nucleolus_bench: the child's wall time and peak RSS from wait4.
Run RunProgram(const std::vector<std::string>& argv, double timeout, const fs::path& scratch) {
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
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
    const int fdIn = open("/dev/null", O_RDONLY);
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
    std::this_thread::sleep_for(std::chrono::microseconds(elapsed < 0.2 ? 50 : 2000));
  }
  run.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.MaxRssKb = usage.ru_maxrss;
  run.Out = ReadAll(out);
  run.Err = ReadAll(err);
  return run;
}

// Weights uniform in [1, maxWeight]; writes the game and returns its quota.
std::int64_t WriteGame(const fs::path& file, const Case& c, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::int64_t> weight(1, c.MaxWeight);
  std::vector<std::int64_t> w(c.Players);
  std::int64_t total = 0;
  for (std::int64_t& x : w) total += (x = weight(rng));
  const std::int64_t quota = static_cast<std::int64_t>(static_cast<__int128>(total) * c.QuotaNum / c.QuotaDen) + 1;
  std::ofstream out(file);
  out << quota << "\n";
  for (std::int64_t x : w) out << x << "\n";
  return quota;
}

std::string WeightText(std::int64_t w) {
  if (w == std::int64_t{1} << 31) return "2^31";
  std::int64_t p = 1;
  for (int e = 0; e <= 18; ++e, p *= 10)
    if (p == w) return "10^" + std::to_string(e);
  return std::to_string(w);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path programs = fs::canonical("/proc/self/exe").parent_path();
  double timeout = 600;
  int instances = 1;
  for (int a = 1; a < argc; ++a) {
    const std::string o = argv[a];
    if (o == "--programs" && a + 1 < argc) programs = argv[++a];
    else if (o == "--timeout" && a + 1 < argc) timeout = std::stod(argv[++a]);
    else if (o == "--instances" && a + 1 < argc) instances = std::max(1, std::stoi(argv[++a]));
    else {
      std::fprintf(stderr, "usage: nucleolus_big_weights_bench [--programs DIR] [--instances K] [--timeout S]\n");
      return 2;
    }
  }
  const fs::path program = programs / "nucleolus";
  if (!fs::exists(program)) {
    std::fprintf(stderr, "nucleolus_big_weights_bench: %s not found (--programs DIR)\n", program.c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("nucleolus_big_weights." + std::to_string(getpid()));
  fs::create_directories(dir);

  const std::int64_t million = 1000000, two31 = std::int64_t{1} << 31;
  const std::vector<Case> cases{
      {30, million, 1, 2, 0},  {30, million, 2, 3, 0},  {50, million, 1, 2, 10}, {50, million, 2, 3, 10},
      {100, million, 1, 2, 60}, {100, million, 2, 3, 60}, {30, two31, 1, 2, 1},    {30, two31, 2, 3, 1},
  };
  std::printf("| n | W | quota | solve s | certify s | wall s | peak RSS MB | certified | target |\n");
  std::printf("|---:|---:|---|---:|---:|---:|---:|---|---|\n");
  int met = 0, targets = 0;
  for (const Case& c : cases) {
    for (int instance = 1; instance <= instances; ++instance) {
      const fs::path file = dir / "game.txt";
      WriteGame(file, c, 1000003u * c.Players + static_cast<std::uint64_t>(c.MaxWeight) + 7u * c.QuotaDen + 104729u * instance);
      const Run run = RunProgram({program.string(), "--voting", "--json", file.string()}, timeout, dir);
      double solve = -1, certify = -1;
      std::string certified = run.TimedOut ? "timeout" : "status " + std::to_string(run.Status);
      const std::size_t open = run.Out.find('{');
      if (open != std::string::npos) {
        const nlohmann::json j = nlohmann::json::parse(run.Out.substr(open), nullptr, false);
        if (!j.is_discarded()) {
          solve = j.value("seconds", -1.0);
          certify = j.value("certify_seconds", -1.0);
          if (j.contains("certified")) certified = j["certified"].get<bool>() ? "yes" : "NO";
        }
      }
      std::string verdict = "-";
      if (c.Target > 0) {
        ++targets;
        const bool ok = certified == "yes" && run.Wall <= c.Target;
        met += ok;
        verdict = (ok ? "<= " : "MISSED ") + std::to_string(static_cast<int>(c.Target)) + " s";
      }
      std::printf("| %d | %s | %s | %.3f | %.3f | %.3f | %.0f | %s | %s |\n", c.Players, WeightText(c.MaxWeight).c_str(),
                  c.QuotaDen == 2 ? "half + 1" : "two thirds + 1", solve, certify, run.Wall, run.MaxRssKb / 1024.0,
                  certified.c_str(), verdict.c_str());
      std::fflush(stdout);
    }
  }
  std::printf("\ntargets met (certified, whole run): %d / %d\n", met, targets);
  fs::remove_all(dir);
  return 0;
}
