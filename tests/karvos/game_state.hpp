// Tiny hand-made games for driving the solver's operations one at a time.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "lp_state.hpp"

namespace karvos::testing {

inline std::unique_ptr<LpState> MakeState(int quota, std::initializer_list<int> weights) {
  auto state = std::make_unique<LpState>();
  state->Quota = quota;
  int i = 0;
  for (int w : weights) state->Weights[++i] = w;
  state->PlayerCount = i;
  return state;
}

struct EqualityRow {
  std::vector<int> members;  // 1-based players
  long double value;
};

// Replaces the LP rows by open rows (member lists, 1-based players) followed by equality
// rows with their right-hand sides.
inline void SetRows(LpState& state, const std::vector<std::vector<int>>& open,
                    const std::vector<EqualityRow>& equalities) {
  const int n = state.PlayerCount;
  state.ColumnCount = n + 1;
  state.LeRowCount = 0;
  state.GeRowCount = static_cast<int>(open.size());
  state.EqRowCount = static_cast<int>(equalities.size());
  state.RowCount = state.GeRowCount + state.EqRowCount;
  EnsureRowCapacity(state, state.RowCount + 2);
  for (int j = 1; j <= n; ++j) state.CostRow[j] = 0.0L;
  state.CostRow[n + 1] = -1.0L;
  int r = 0;
  auto fill = [&](const std::vector<int>& members, long double e, long double rhs) {
    ++r;
    for (int j = 1; j <= n + 1; ++j) state.ConstraintRows[r][j] = 0.0L;
    for (int player : members) state.ConstraintRows[r][player] = 1.0L;
    state.ConstraintRows[r][n + 1] = e;
    state.RightHandSides[r] = rhs;
  };
  for (const auto& members : open) fill(members, -1.0L, 0.0L);
  for (const auto& row : equalities) fill(row.members, 0.0L, row.value);
}

}  // namespace karvos::testing
