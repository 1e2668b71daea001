// nucleolus on voting games of many distinct weights, per player (weights uniform in 1..W,
// quota two thirds or half of the total plus one), whole runs of two builds in one run: the
// program beside this bench ("after") and one given by --before (a build of main, say).
//   nucleolus_voting_scale_bench --before /path/to/old/nucleolus [--sizes 400,1000,2000]
//                                [--timeout S] [--programs DIR]
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "timed_run.hpp"
#include "uniform_voting.hpp"

namespace fs = std::filesystem;

using nucleolus_bench::Run;
using nucleolus_bench::RunProgram;

namespace {

using Case = nucleolus_bench::UniformVotingCase;

struct Outcome {
  double Wall = -1, Lp = -1, Certify = -1;
  long long Rows = -1;
  std::string Verdict;
  std::string Payoffs;  // the exact payoffs (JSON), to compare the builds
};

Outcome Time(const fs::path& program, const fs::path& file, double timeout, const fs::path& dir) {
  const Run run = RunProgram({program.string(), "--voting", "--json", file.string()}, "", timeout, dir);
  Outcome o;
  o.Wall = run.Wall;
  o.Verdict = run.TimedOut ? "timeout" : "status " + std::to_string(run.Status);
  const std::size_t open = run.Out.find('{');
  if (open == std::string::npos) return o;
  const nlohmann::json j = nlohmann::json::parse(run.Out.substr(open), nullptr, false);
  if (j.is_discarded()) return o;
  o.Lp = j.value("lp_seconds", -1.0);
  o.Certify = j.value("certify_seconds", -1.0);
  o.Rows = j.value("generated_rows", -1LL);
  if (j.contains("certified")) o.Verdict = j["certified"].get<bool>() ? "yes" : "NO";
  if (j.contains("fractions")) o.Payoffs = j["fractions"].dump();
  return o;
}

std::vector<int> List(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::stoi(item));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path programs = fs::canonical("/proc/self/exe").parent_path(), before;
  double timeout = 600;
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) {
    const std::string o = argv[a];
    if (o == "--programs" && a + 1 < argc) programs = argv[++a];
    else if (o == "--before" && a + 1 < argc) before = argv[++a];
    else if (o == "--timeout" && a + 1 < argc) timeout = std::stod(argv[++a]);
    else if (o == "--sizes" && a + 1 < argc) sizes = List(argv[++a]);
    else {
      std::fprintf(stderr,
                   "usage: nucleolus_voting_scale_bench [--before PROGRAM] [--sizes N,...] [--timeout S] [--programs DIR]\n");
      return 2;
    }
  }
  const fs::path after = programs / "nucleolus";
  const fs::path dir = fs::temp_directory_path() / ("nucleolus_voting_scale." + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::int64_t million = 1000000;
  std::vector<Case> cases{
      {400, 1000, 2, 3, 10},     {1000, 1000, 2, 3, 10},   {1000, 1000, 1, 2, 10},    {2000, 1000, 2, 3, 60},
      {2000, 1000, 1, 2, 60},    {5000, 1000, 2, 3, 600},  {5000, 1000, 1, 2, 600},   {400, million, 2, 3, 10},
      {400, million, 1, 2, 10},  {1000, million, 2, 3, 60}, {1000, million, 1, 2, 60},
  };
  if (!sizes.empty()) {
    std::vector<Case> kept;
    for (const Case& c : cases)
      for (int n : sizes)
        if (c.Players == n) kept.push_back(c);
    cases = kept;
  }
  std::printf("| n | W | quota | before wall s | after wall s | after LP s | after certify s | rows | certified | same fractions | target |\n");
  std::printf("|---:|---:|---|---:|---:|---:|---:|---:|---|---|---|\n");
  for (const Case& c : cases) {
    const fs::path file = dir / "game.txt";
    nucleolus_bench::WriteUniformVotingGame(
        file, c, 1000003u * c.Players + static_cast<std::uint64_t>(c.MaxWeight) + 7u * c.QuotaDen);
    Outcome old;
    if (!before.empty()) old = Time(before, file, timeout, dir);
    const Outcome now = Time(after, file, timeout, dir);
    const std::string beforeText = before.empty() ? "-"
                                   : old.Verdict == "yes" ? std::to_string(old.Wall).substr(0, 7)
                                                          : "> " + std::to_string(static_cast<int>(timeout)) + " (" + old.Verdict + ")";
    const std::string same = old.Payoffs.empty() || now.Payoffs.empty() ? "-" : old.Payoffs == now.Payoffs ? "yes" : "NO";
    const bool ok = now.Verdict == "yes" && now.Wall <= c.Target;
    std::printf("| %d | %s | %s | %s | %.3f | %.3f | %.3f | %lld | %s | %s | %s %d s |\n", c.Players,
                c.MaxWeight == million ? "10^6" : "1000", c.QuotaDen == 2 ? "1/2" : "2/3", beforeText.c_str(), now.Wall,
                now.Lp, now.Certify, now.Rows, now.Verdict.c_str(), same.c_str(), ok ? "<=" : "MISSED",
                static_cast<int>(c.Target));
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  return 0;
}
