#include <cassert>

#include "row_blocks.hpp"
#include "solver.hpp"

namespace dunmerel {
namespace {

PlayerSet GrandCoalition(int n) { return ((PlayerSet{1} << (n + 1)) - 1) & ~PlayerSet{1}; }

// The coalition at place `place` (from 0) of the enumeration order, the grand coalition
// included. From a coalition whose largest member is k, the enumeration visits for each
// j = k + 1..n the coalition with j added and then the 2^(n - j) - 1 that extend it.
PlayerSet EnumeratedCoalition(int n, long long place) {
  PlayerSet members = 0;
  int largest = 0;
  while (true) {
    for (int j = largest + 1; j <= n; ++j) {
      const long long visits = 1LL << (n - j);
      if (place < visits) {
        members |= PlayerSet{1} << j;
        if (place == 0) return members;
        place -= 1;
        largest = j;
        break;
      }
      place -= visits;
    }
  }
}

// The coalition after `members` in the enumeration order; 0 after the last one.
PlayerSet NextEnumeratedCoalition(int n, PlayerSet members) {
  const int largest = 31 - __builtin_clz(members);
  if (largest < n) return members | (PlayerSet{1} << (largest + 1));
  members &= ~(PlayerSet{1} << n);
  if (members == 0) return 0;
  const int below = 31 - __builtin_clz(members);
  return (members & ~(PlayerSet{1} << below)) | (PlayerSet{1} << (below + 1));
}

// Writes the row of coalition place r (from 1), which is row r + 1.
void AddCoalitionRow(CoalitionTableau& tableau, const common::DunmerelGame& game, int r,
                     PlayerSet members) {
  const int n = game.PlayerCount;
  long double* row = tableau.Row(r + 1);

  long double value;
  if (game.IsVotingGame()) {
    double weight = 0.0;
    for (int j = 1; j <= n; ++j) {
      if (members & (PlayerSet{1} << j)) weight += game.Weights[j];
    }
    value = game.Written.Wins(members, weight, game.Quota) ? 1.0 : 0.0;
  } else {
    value = game.CoalitionValues[static_cast<std::size_t>(r)];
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
// Each block of rows finds its first coalition from its place and walks on from there.
void BuildTableau(CoalitionTableau& tableau, const common::DunmerelGame& game) {
  const int n = game.PlayerCount;
  const PlayerSet grandCoalition = GrandCoalition(n);
  const int coalitions = (1 << n) - 2;
  ForEachRowBlock(tableau, 1, coalitions, [&](int, int first, int last) {
    if (first > last) return;
    // The grand coalition is the n-th coalition visited and has no row.
    PlayerSet members = EnumeratedCoalition(n, first - 1 < n - 1 ? first - 1 : first);
    for (int r = first; r <= last; ++r) {
      AddCoalitionRow(tableau, game, r, members);
      members = NextEnumeratedCoalition(n, members);
      if (members == grandCoalition) members = NextEnumeratedCoalition(n, members);
    }
  });
}

void InitTableau(CoalitionTableau& tableau, const common::DunmerelGame& game) {
  const int n = game.PlayerCount;
  ForEachRowBlock(tableau, 2, tableau.TableauRowCount, [&](int, int first, int last) {
    for (int i = first; i <= last; ++i) {
      tableau.T(i, 2) = 1.0L;
      tableau.RowLabels[static_cast<std::size_t>(i)] = n + i;
    }
  });
  tableau.T(1, 1) = game.GrandCoalitionValue;
  for (int c = 3; c <= n + 1; ++c) tableau.T(1, c) = 1.0L;
  tableau.RowLabels[1] = n;
  tableau.ColumnLabels[1] = n + 1;
  for (int k = 2; k <= n; ++k) tableau.ColumnLabels[static_cast<std::size_t>(k)] = k - 1;
}

std::vector<PlayerSet> CoalitionOrder(int n) {
  const PlayerSet grandCoalition = GrandCoalition(n);
  std::vector<PlayerSet> order;
  auto visit = [&](PlayerSet members) {
    if (members != grandCoalition) order.push_back(members);
  };
  EnumerateCoalitions(n, 1, PlayerSet{0}, visit);
  return order;
}

}  // namespace dunmerel
