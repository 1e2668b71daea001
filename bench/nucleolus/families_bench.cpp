// nucleolus on six families of voting games past 30 players (voting_families.hpp), whole
// runs of the program: per family how many are certified, how often the exact path ran and
// what the certification cost; see README.md in this folder.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "timed_run.hpp"
#include "voting_families.hpp"

namespace fs = std::filesystem;
using nucleolus_bench::FamilyGame;
using nucleolus_bench::Run;
using nucleolus_bench::RunProgram;

namespace {

struct Tally {
  int Games = 0, Certified = 0, Exact = 0;
  double ExactCertifySeconds = 0, Wall = 0, Slowest = 0;
};

}  // namespace

int main(int argc, char** argv) {
  fs::path programs = fs::canonical("/proc/self/exe").parent_path();
  double timeout = 60;
  bool verbose = false;
  std::string only;
  for (int a = 1; a < argc; ++a) {
    const std::string o = argv[a];
    if (o == "--programs" && a + 1 < argc) programs = argv[++a];
    else if (o == "--timeout" && a + 1 < argc) timeout = std::stod(argv[++a]);
    else if (o == "--only" && a + 1 < argc) only = argv[++a];
    else if (o == "--games") verbose = true;
    else {
      std::fprintf(stderr, "usage: nucleolus_families_bench [--programs DIR] [--timeout S] [--only TEXT] [--games]\n");
      return 2;
    }
  }
  const fs::path program = programs / "nucleolus";
  if (!fs::exists(program)) {
    std::fprintf(stderr, "nucleolus_families_bench: %s not found (--programs DIR)\n", program.c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("nucleolus_families." + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> order;
  std::map<std::string, Tally> tallies;
  if (verbose) std::printf("| family | game | certified | exact path | certify s | wall s | reason |\n|---|---|---|---|---:|---:|---|\n");
  for (const FamilyGame& game : nucleolus_bench::AllFamilyGames()) {
    if (!only.empty() && (game.Family + " " + game.Name).find(only) == std::string::npos) continue;
    const fs::path file = dir / (game.Json ? "game.json" : "game.txt");
    std::ofstream(file) << game.Text;
    std::vector<std::string> args{program.string(), "--json", file.string()};
    if (!game.Json) args.insert(args.begin() + 1, "--voting");
    const Run run = RunProgram(args, "", timeout, dir);
    bool certified = false, exact = false;
    double certify = 0;
    std::string reason = run.TimedOut ? "timeout" : "status " + std::to_string(run.Status);
    const nlohmann::json j = nlohmann::json::parse(run.Out, nullptr, false);
    if (!j.is_discarded() && j.contains("certified")) {
      certified = j["certified"].get<bool>();
      exact = j.value("exact_path", false);
      certify = j.value("certify_seconds", 0.0);
      reason = certified ? "" : j.value("reason", "");
    }
    if (!tallies.count(game.Family)) order.push_back(game.Family);
    Tally& t = tallies[game.Family];
    ++t.Games;
    t.Certified += certified;
    t.Exact += exact;
    if (exact) t.ExactCertifySeconds += certify;
    t.Wall += run.Wall;
    t.Slowest = std::max(t.Slowest, run.Wall);
    if (verbose)
      std::printf("| %s | %s | %s | %s | %.3f | %.2f | %s |\n", game.Family.c_str(), game.Name.c_str(),
                  certified ? "yes" : "NO", exact ? "yes" : "-", certify, run.Wall, reason.substr(0, 160).c_str());
    std::fflush(stdout);
  }
  std::printf("\n| family | games | certified | exact path | its certify s | whole runs s | slowest s |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  int games = 0, certified = 0;
  for (const std::string& f : order) {
    const Tally& t = tallies[f];
    games += t.Games;
    certified += t.Certified;
    std::printf("| %s | %d | %d | %d | %.2f | %.1f | %.2f |\n", f.c_str(), t.Games, t.Certified, t.Exact,
                t.ExactCertifySeconds, t.Wall, t.Slowest);
  }
  std::printf("\ncertified within %.0f s: %d / %d\n", timeout, certified, games);
  fs::remove_all(dir);
  return 0;
}
