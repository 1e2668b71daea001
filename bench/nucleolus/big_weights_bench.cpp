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

#include "timed_run.hpp"
#include "uniform_voting.hpp"

namespace fs = std::filesystem;

using nucleolus_bench::Run;
using nucleolus_bench::RunProgram;

namespace {

using Case = nucleolus_bench::UniformVotingCase;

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
      nucleolus_bench::WriteUniformVotingGame(file, c, 1000003u * c.Players + static_cast<std::uint64_t>(c.MaxWeight) + 7u * c.QuotaDen + 104729u * instance);
      const Run run = RunProgram({program.string(), "--voting", "--json", file.string()}, "", timeout, dir);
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
