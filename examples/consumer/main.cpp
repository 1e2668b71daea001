#include <cstdio>
#include <nucleolus/nucleolus.hpp>
#include <vector>

int main() {
  namespace api = nucleolus::api;
  const std::vector<double> weights = {4, 3, 2, 2};  // quota 6
  const api::Solution s = api::Solve(api::Game::FromVotingRule(6, weights));
  for (std::size_t i = 0; i < s.Payoffs.size(); ++i)
    std::printf("x_%zu = %s\n", i + 1, s.Fractions[i].c_str());
  return s.Certified ? 0 : 3;
}
