#include "certify/uncertified_point.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "game/exact_numbers.hpp"
#include "game/voting_rule.hpp"

namespace nucleolus {
namespace {

// Each weighted rule's exact weights, depth first: player i's column is its key.
void Leaves(const VotingRule& rule, std::vector<const VotingRule*>& out) {
  if (rule.Kind == VotingRule::Op::Weighted) {
    out.push_back(&rule);
    return;
  }
  for (const VotingRule& part : rule.Parts) Leaves(part, out);
}

}  // namespace

void KeepNucleolusShape(const Game& game, std::vector<double>& payoffs, std::vector<double>& levels) {
  std::sort(levels.begin(), levels.end(), std::greater<>());
  const int n = game.Players;
  if (game.Kind != GameKind::Voting || static_cast<int>(payoffs.size()) != n || n < 2) return;
  std::vector<std::vector<mpq_class>> keys(n);
  bool quotasPositive = true;
  if (game.Rule) {
    std::vector<const VotingRule*> leaves;
    Leaves(*game.Rule, leaves);
    for (const VotingRule* leaf : leaves) {
      if (sgn(leaf->Quota) <= 0 || static_cast<int>(leaf->Weights.size()) != n) return;
      for (int i = 0; i < n; ++i) keys[i].push_back(leaf->Weights[i]);
    }
  } else {
    const ExactVotingData exact = ExactVotingNumbers(game);
    quotasPositive = sgn(exact.Quota) > 0;
    for (int i = 0; i < n; ++i) keys[i].push_back(exact.Weights[i]);
  }
  // Players alike: the same weight in every rule, so swapping two maps the game to itself.
  std::map<std::vector<mpq_class>, std::vector<int>> classes;
  for (int i = 0; i < n; ++i) classes[keys[i]].push_back(i);
  // A class already paid alike keeps its doubles, and only a null player's payoff taken
  // back rescales the rest: an answer of the right shape stays bit for bit as it was.
  double total = 0;
  bool nullPaid = false;
  for (const auto& entry : classes) {
    const std::vector<mpq_class>& key = entry.first;
    const std::vector<int>& members = entry.second;  // a lambda may capture it (not a binding)
    const bool null = quotasPositive && std::all_of(key.begin(), key.end(), [](const mpq_class& w) { return sgn(w) == 0; });
    const bool alike = std::all_of(members.begin(), members.end(), [&](int i) { return payoffs[i] == payoffs[members[0]]; });
    double mean = payoffs[members[0]];
    if (null) {
      nullPaid = nullPaid || mean != 0 || !alike;
      mean = 0;
    } else if (!alike) {
      mean = 0;
      for (int i : members) mean += payoffs[i];
      mean /= static_cast<double>(members.size());
    }
    for (int i : members) payoffs[i] = mean;
    total += mean * static_cast<double>(members.size());
  }
  if (nullPaid && total > 0)
    for (double& x : payoffs) x /= total;
}

}  // namespace nucleolus
