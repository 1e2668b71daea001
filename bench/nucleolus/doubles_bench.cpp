// General games of generic doubles against the same values rounded to 6 decimals: the
// whole run of `nucleolus --json game.npy` (wall and peak RSS, the median of --repeat runs)
// of each program named, the two games alternated, and whether every program printed the
// same certified fractions. v(S) = |S| (1 + u), u uniform in [0, 1), v(N) = 2n. See README.md.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "npy_file.hpp"
#include "timed_run.hpp"

namespace fs = std::filesystem;
using nucleolus_bench::Run;
using nucleolus_bench::RunProgram;
using nucleolus_bench::SplitList;
using nucleolus_bench::WriteNpy;

namespace {

std::vector<double> Doubles(int n) {
  const std::uint64_t count = std::uint64_t{1} << n;
  std::mt19937_64 random(5u + n);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> v(count, 0.0);
  for (std::uint64_t s = 1; s < count; ++s) v[s] = std::popcount(s) * (1 + u(random));
  v[count - 1] = 2.0 * n;  // above the players' own values, so that imputations exist
  return v;
}

std::vector<double> Rounded(std::vector<double> v) {
  for (double& x : v) x = std::round(x * 1e6) / 1e6;
  return v;
}

// The "fractions" of a --json line, or "" when it has none (not certified).
std::string Fractions(const std::string& out) {
  const std::size_t at = out.find("\"fractions\":");
  if (at == std::string::npos || out.find("\"certified\":true") == std::string::npos) return "";
  return out.substr(at, out.find(']', at) - at);
}

struct Row {
  std::vector<Run> Runs;
  Run Median() {
    std::sort(Runs.begin(), Runs.end(), [](const Run& a, const Run& b) { return a.Wall < b.Wall; });
    return Runs[Runs.size() / 2];
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> programs;
  std::string sizes = "22,24,26";
  int repeat = 3;
  double timeout = 600;
  for (int a = 1; a < argc; ++a) {
    const std::string o = argv[a];
    const bool value = a + 1 < argc;
    if (o == "--program" && value) programs.push_back(argv[++a]);
    else if (o == "--sizes" && value) sizes = argv[++a];
    else if (o == "--repeat" && value) repeat = std::max(1, std::atoi(argv[++a]));
    else if (o == "--timeout" && value) timeout = std::atof(argv[++a]);
    else {
      std::fprintf(stderr, "usage: nucleolus_doubles_bench [--program PATH]... [--sizes 22,24,26] [--repeat K] [--timeout S]\n");
      return 2;
    }
  }
  if (programs.empty()) programs.push_back((fs::path(argv[0]).parent_path() / "nucleolus").string());
  const fs::path scratch = fs::temp_directory_path() / ("nucleolus-doubles-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const fs::path doubles = scratch / "doubles.npy", rounded = scratch / "rounded.npy";

  std::printf("| n | program | doubles | rounded to 6 decimals | time ratio | memory ratio | same fractions |\n"
              "|---:|---|---:|---:|---:|---:|---|\n");
  for (const std::string& size : SplitList(sizes)) {
    const int n = std::atoi(size.c_str());
    {
      const std::vector<double> v = Doubles(n);
      WriteNpy(doubles, v);
      WriteNpy(rounded, Rounded(v));
    }
    std::vector<Row> d(programs.size()), r(programs.size());
    std::vector<std::string> fractions(programs.size());
    for (int k = 0; k < repeat; ++k) {
      for (std::size_t p = 0; p < programs.size(); ++p) {
        d[p].Runs.push_back(RunProgram({programs[p], "--json", doubles.string()}, "", timeout, scratch));
        fractions[p] = Fractions(d[p].Runs.back().Out);
        r[p].Runs.push_back(RunProgram({programs[p], "--json", rounded.string()}, "", timeout, scratch));
      }
    }
    for (std::size_t p = 0; p < programs.size(); ++p) {
      const Run a = d[p].Median(), b = r[p].Median();
      const bool same = !fractions[p].empty() && fractions[p] == fractions[0];
      std::printf("| %d | %s | %.2f s, %ld MB%s | %.2f s, %ld MB%s | %.2f | %.2f | %s |\n", n, programs[p].c_str(),
                  a.Wall, a.MaxRssKb / 1024, a.Status ? " (failed)" : "", b.Wall, b.MaxRssKb / 1024,
                  b.Status ? " (failed)" : "", a.Wall / b.Wall,
                  static_cast<double>(a.MaxRssKb) / static_cast<double>(std::max(1L, b.MaxRssKb)),
                  same ? "yes" : "NO");
      std::fflush(stdout);
    }
  }
  fs::remove_all(scratch);
  return 0;
}
