// Solves a small voting game and a small general game through the installed library.
#include <cstdio>
#include <nucleolus/nucleolus.hpp>
#include <string>
#include <vector>

namespace api = nucleolus::api;

static void Print(const char* name, const api::Solution& s) {
  std::printf("%s:", name);
  for (std::size_t i = 0; i < s.Payoffs.size(); ++i)
    std::printf(" x_%zu = %s (%.10g)", i + 1, s.Fractions[i].c_str(), s.Payoffs[i]);
  std::printf(", %d LPs, %s\n", s.Lps, s.Certified ? "certified" : s.Reason.c_str());
}

int main() {
  try {
    const std::vector<double> weights = {4, 3, 2, 2};
    Print("voting 6; 4 3 2 2", api::Solve(api::Game::FromVotingRule(6, weights)));
    // v({1}), v({2}), v({1,2}), v({3}), v({1,3}), v({2,3}), v(N), exactly.
    const std::vector<std::string> values = {"0", "0", "0.5", "0", "1/3", "0.25", "1"};
    const api::Solution s = api::Solve(api::Game::FromValues(std::span<const std::string>(values)));
    Print("general", s);
    return s.Certified ? 0 : 3;
  } catch (const api::Error& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
}
