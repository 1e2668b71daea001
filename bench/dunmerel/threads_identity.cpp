// Bit-identity of dunmerel on one thread and on several, game by game: for every game file
// under DATA_DIR/games (general) and DATA_DIR/wvg (voting) whose name matches NAME_REGEX,
// both tolerance rules, the printed Nu and LP-count lines and the pivot count on one
// thread against THREADS threads. One line per game that differs, then the counts.
//
// Usage: dunmerel_threads_identity DATA_DIR [THREADS] [NAME_REGEX] [-jN]
//        (defaults: every hardware thread, every game, 1 child process)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "read_game.hpp"
#include "solver.hpp"

namespace {

struct Figures {
  std::string output;
  int pivots = 0;
  int lps = 0;
  bool operator==(const Figures&) const = default;
};

Figures Solve(const common::DunmerelGame& game, dunmerel::ToleranceRule rule, int threads) {
  dunmerel::CoalitionTableau tableau;
  dunmerel::AllocateTableau(tableau, game.PlayerCount);
  dunmerel::SetThreadCount(tableau, threads);
  tableau.Rule = rule;
  dunmerel::BuildTableau(tableau, game);
  dunmerel::InitTableau(tableau, game);
  std::ostringstream out;
  dunmerel::RunLpSequence(tableau, out);
  return {out.str(), tableau.PivotCount, tableau.LpCount};
}

// 0 when both rules print the same on one thread and on `threads`.
int CheckGame(const std::string& path, bool voting, int threads) {
  common::DunmerelGame game;
  std::istringstream answers(std::string(voting ? "J" : "N") + "\n" + path + "\n");
  std::ostringstream prompts;
  common::ReadGame(answers, prompts, game);
  int differences = 0;
  for (dunmerel::ToleranceRule rule : {dunmerel::ToleranceRule::Sound, dunmerel::ToleranceRule::Literal}) {
    const Figures one = Solve(game, rule, 1);
    const Figures many = Solve(game, rule, threads);
    if (!(one == many)) {
      std::printf("DIFF %s rule %s: %d/%d pivots, %d/%d LPs\n", path.c_str(),
                  rule == dunmerel::ToleranceRule::Sound ? "sound" : "literal", one.pivots,
                  many.pivots, one.lps, many.lps);
      ++differences;
    }
  }
  std::fflush(stdout);
  return differences;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR [THREADS] [NAME_REGEX] [-jN]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path data = argv[1];
  int threads = dunmerel::DefaultThreadCount();
  std::regex pattern(".*");
  int jobs = 1;
  int positional = 0;
  for (int a = 2; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg.rfind("-j", 0) == 0) {
      jobs = std::max(1, std::atoi(arg.c_str() + 2));
    } else if (positional++ == 0) {
      threads = std::max(1, std::atoi(arg.c_str()));
    } else {
      pattern = std::regex(arg);
    }
  }

  std::vector<std::pair<std::string, bool>> games;
  for (const auto& [folder, voting] : {std::pair{"games", false}, std::pair{"wvg", true}}) {
    if (!std::filesystem::is_directory(data / folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(data / folder)) {
      if (std::regex_search(entry.path().filename().string(), pattern)) {
        games.emplace_back(entry.path().string(), voting);
      }
    }
  }
  std::sort(games.begin(), games.end());

  // Child k checks games k, k + jobs, ...; its exit status is the number that differ (capped).
  std::vector<pid_t> children;
  for (int k = 0; k < jobs; ++k) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      int differences = 0;
      for (std::size_t g = static_cast<std::size_t>(k); g < games.size(); g += static_cast<std::size_t>(jobs)) {
        differences += CheckGame(games[g].first, games[g].second, threads);
      }
      _exit(std::min(differences, 250));
    }
    children.push_back(child);
  }
  int differences = 0;
  bool failed = false;
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
      differences += WEXITSTATUS(status);
    } else {
      failed = true;
    }
  }
  std::printf("%zu games, both rules, 1 against %d threads: %d runs differ%s\n", games.size(),
              threads, differences, failed ? " (a child failed)" : "");
  return differences == 0 && !failed ? 0 : 1;
}
