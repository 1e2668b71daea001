#include <cassert>

#include "solver.hpp"

namespace dunmerel {
namespace {

struct TableauBuild {
  CoalitionTableau& tableau;
  const common::DunmerelGame& game;
  PlayerSet grandCoalition;
  int r = 0;  // coalitions written so far; coalition r has row r + 1
};

void AddCoalitionRow(TableauBuild& build, PlayerSet members) {
  if (members == build.grandCoalition) return;
  const common::DunmerelGame& game = build.game;
  const int n = game.PlayerCount;
  build.r += 1;
  long double* row = build.tableau.Row(build.r + 1);

  long double value;
  if (game.IsVotingGame()) {
    double weight = 0.0;
    for (int j = 1; j <= n; ++j) {
      if (members & (PlayerSet{1} << j)) weight += game.Weights[j];
    }
    value = weight >= game.Quota ? 1.0 : 0.0;
  } else {
    value = game.CoalitionValues[static_cast<std::size_t>(build.r)];
  }

  const long double maxValue = game.MaxCoalitionValue;
  if (!(members & (PlayerSet{1} << n))) {
    row[0] = maxValue - value;
    for (int j = 1; j < n; ++j) {
      if (members & (PlayerSet{1} << j)) row[j + 1] = -1.0L;
    }
  } else {
    row[0] = (maxValue + static_cast<long double>(game.GrandCoalitionValue)) - value;
    for (int j = 1; j < n; ++j) {
      if (!(members & (PlayerSet{1} << j))) row[j + 1] = 1.0L;
    }
  }
}

}  // namespace

// The rows rely on the tableau being zero-filled: only the non-zero entries are written.
void BuildTableau(CoalitionTableau& tableau, const common::DunmerelGame& game) {
  const int n = game.PlayerCount;
  TableauBuild build{tableau, game, ((PlayerSet{1} << (n + 1)) - 1) & ~PlayerSet{1}};
  auto visit = [&build](PlayerSet members) { AddCoalitionRow(build, members); };
  EnumerateCoalitions(n, 1, PlayerSet{0}, visit);
  assert(build.r == (1 << n) - 2);
}

void InitTableau(CoalitionTableau& tableau, const common::DunmerelGame& game) {
  const int n = game.PlayerCount;
  const int rows = tableau.TableauRowCount;
  for (int i = 2; i <= rows; ++i) tableau.T(i, 2) = 1.0L;
  tableau.T(1, 1) = game.GrandCoalitionValue;
  for (int c = 3; c <= n + 1; ++c) tableau.T(1, c) = 1.0L;
  tableau.RowLabels[1] = n;
  for (int i = 2; i <= rows; ++i) tableau.RowLabels[static_cast<std::size_t>(i)] = n + i;
  tableau.ColumnLabels[1] = n + 1;
  for (int k = 2; k <= n; ++k) tableau.ColumnLabels[static_cast<std::size_t>(k)] = k - 1;
}

std::vector<PlayerSet> CoalitionOrder(int n) {
  const PlayerSet grandCoalition = ((PlayerSet{1} << (n + 1)) - 1) & ~PlayerSet{1};
  std::vector<PlayerSet> order;
  auto visit = [&](PlayerSet members) {
    if (members != grandCoalition) order.push_back(members);
  };
  EnumerateCoalitions(n, 1, PlayerSet{0}, visit);
  return order;
}

}  // namespace dunmerel
