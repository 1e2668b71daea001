// Small games built by hand, laid out as the reading step would lay them out.
#pragma once

#include <algorithm>
#include <vector>

#include "read_game.hpp"
#include "solver.hpp"

namespace dunmerel::testing {

inline common::DunmerelGame VotingGame(double quota, const std::vector<double>& weights) {
  common::DunmerelGame game;
  game.GameKindAnswer = 'J';
  game.PlayerCount = static_cast<int>(weights.size());
  game.Quota = quota;
  std::copy(weights.begin(), weights.end(), game.Weights.begin() + 1);
  game.GrandCoalitionValue = 1.0;
  game.MaxCoalitionValue = 1.0;
  game.TableauRowCount = (1 << game.PlayerCount) - 1;
  game.TableauColumnCount = game.PlayerCount + 1;
  return game;
}

// numbers: v(N), then the proper coalitions in CoalitionOrder (2^n - 1 numbers).
inline common::DunmerelGame GeneralGame(const std::vector<long double>& numbers) {
  common::DunmerelGame game;
  game.GameKindAnswer = 'N';
  int n = 1;
  while ((std::size_t{1} << n) - 1 < numbers.size()) ++n;
  game.PlayerCount = n;
  game.GrandCoalitionValue = static_cast<double>(numbers[0]);
  game.CoalitionValues.assign(numbers.begin(), numbers.end());
  game.CoalitionValues[0] = 0.0L;
  if (numbers.size() > 1) {
    game.MaxCoalitionValue = static_cast<double>(*std::max_element(numbers.begin() + 1, numbers.end()));
  }
  game.TableauRowCount = (1 << n) - 1;
  game.TableauColumnCount = n + 1;
  return game;
}

// Allocated, built and initialised: the tableau of the first LP.
inline CoalitionTableau PreparedTableau(const common::DunmerelGame& game) {
  CoalitionTableau tableau;
  AllocateTableau(tableau, game.PlayerCount);
  BuildTableau(tableau, game);
  InitTableau(tableau, game);
  return tableau;
}

// Place (0-based) of a coalition in CoalitionOrder; its tableau row is place + 2.
inline int RowOf(int n, std::vector<int> members) {
  PlayerSet set = 0;
  for (int j : members) set |= PlayerSet{1} << j;
  const std::vector<PlayerSet> order = CoalitionOrder(n);
  return static_cast<int>(std::find(order.begin(), order.end(), set) - order.begin()) + 2;
}

}  // namespace dunmerel::testing
