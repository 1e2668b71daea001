// The whole program on every thread count: for each game type and size, the wall time of
// `nucleolus --order binary game.npy` with OMP_NUM_THREADS = 1, 2, 4, 8, 15 and unset (the
// default team), and the default's time over the best of the others. Trivial games (the
// zero game, an additive one) get their own rows, with the peak RSS. See README.md.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "published_games.hpp"
#include "npy_file.hpp"
#include "timed_run.hpp"

namespace fs = std::filesystem;
using nucleolus_bench::Run;
using nucleolus_bench::RunProgram;
using nucleolus_bench::SplitList;
using nucleolus_bench::WriteNpy;

namespace {

// The game of a row: the data set's types 1-4, "convex" (v(S) = w(S)^2 for integer
// weights 1..9), "doubles" (type 1 plus a 17-digit fraction below 1), "zero", "additive".
std::vector<double> Game(const std::string& type, int n) {
  const std::uint64_t count = std::uint64_t{1} << n;
  std::mt19937_64 random(1000u + n);
  if (type.size() == 1) return nucleolus_bench::GeneralGame(type[0] - '0', n, 1000u * n + 7);
  std::vector<double> v(count, 0.0);
  if (type == "doubles") {
    v = nucleolus_bench::GeneralGame(1, n, 1000u * n + 7);
    std::uniform_real_distribution<double> part(0, 1);
    for (std::uint64_t s = 1; s + 1 < count; ++s)
      if (std::popcount(s) > 1) v[s] += part(random);
  } else if (type == "convex" || type == "additive") {
    std::vector<double> w(n);
    for (double& x : w) x = static_cast<double>(1 + random() % 9);
    for (std::uint64_t s = 1; s < count; ++s) {
      const int low = std::countr_zero(s);
      v[s] = v[s & (s - 1)] + w[low];  // w(S)
    }
    if (type == "convex")
      for (double& x : v) x *= x;
  }
  return v;
}

// The median wall of `repeat` runs (the same thread setting), and its peak RSS.
Run Timed(const std::vector<std::string>& argv, const char* threads, int repeat, double timeout, const fs::path& scratch) {
  std::vector<Run> runs;
  for (int r = 0; r < repeat; ++r) {
    if (threads) setenv("OMP_NUM_THREADS", threads, 1);
    else unsetenv("OMP_NUM_THREADS");
    runs.push_back(RunProgram(argv, "", timeout, scratch));
  }
  unsetenv("OMP_NUM_THREADS");
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.Wall < b.Wall; });
  return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  fs::path programs = fs::path(argv[0]).parent_path();
  std::string sizes = "16,18,20,22,24", types = "1,2,3,4,convex,doubles", trivial = "zero,additive";
  std::string trivialSizes = "22";
  int repeat = 3;
  double timeout = 300;
  for (int a = 1; a < argc; ++a) {
    const std::string o = argv[a];
    const bool value = a + 1 < argc;
    if (o == "--programs" && value) programs = argv[++a];
    else if (o == "--sizes" && value) sizes = argv[++a];
    else if (o == "--types" && value) types = argv[++a];
    else if (o == "--trivial" && value) trivial = argv[++a];
    else if (o == "--trivial-sizes" && value) trivialSizes = argv[++a];
    else if (o == "--repeat" && value) repeat = std::max(1, std::atoi(argv[++a]));
    else if (o == "--timeout" && value) timeout = std::atof(argv[++a]);
    else {
      std::fprintf(stderr,
                   "usage: nucleolus_threads_bench [--programs DIR] [--sizes 16,18,...] [--types 1,2,3,4,convex,doubles]\n"
                   "       [--trivial zero,additive] [--trivial-sizes 22] [--repeat K] [--timeout S]\n");
      return 2;
    }
  }
  const fs::path scratch = fs::temp_directory_path() / ("nucleolus-threads-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const std::string program = (programs / "nucleolus").string();
  const char* counts[] = {"1", "2", "4", "8", "15"};

  std::printf("| type | n | 1 | 2 | 4 | 8 | 15 | default | default / best |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const std::string& type : SplitList(types)) {
    for (const std::string& size : SplitList(sizes)) {
      const int n = std::atoi(size.c_str());
      const fs::path file = scratch / "game.npy";
      WriteNpy(file, Game(type, n));
      const std::vector<std::string> args{program, "--order", "binary", file.string()};
      std::printf("| %s | %d |", type.c_str(), n);
      double best = 1e300;
      bool failed = false;
      for (const char* t : counts) {
        const Run run = Timed(args, t, repeat, timeout, scratch);
        failed |= run.Status != 0;
        best = std::min(best, run.Wall);
        std::printf(" %.3f |", run.Wall);
      }
      const Run byDefault = Timed(args, nullptr, repeat, timeout, scratch);
      failed |= byDefault.Status != 0;
      std::printf(" %.3f | %.2f%s |\n", byDefault.Wall, byDefault.Wall / best, failed ? " (a run failed)" : "");
      std::fflush(stdout);
    }
  }
  std::printf("\n| trivial game | n | wall | RSS | status |\n|---|---:|---:|---:|---:|\n");
  for (const std::string& type : SplitList(trivial)) {
    for (const std::string& size : SplitList(trivialSizes)) {
      const int n = std::atoi(size.c_str());
      const fs::path file = scratch / "game.npy";
      WriteNpy(file, Game(type, n));
      const Run run = Timed({program, "--order", "binary", file.string()}, nullptr, repeat, timeout, scratch);
      std::printf("| %s | %d | %.3f s | %ld MB | %d |\n", type.c_str(), n, run.Wall, run.MaxRssKb / 1024, run.Status);
      std::fflush(stdout);
    }
  }
  fs::remove_all(scratch);
  return 0;
}
