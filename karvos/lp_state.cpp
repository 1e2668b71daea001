/*
 * Grows the storage behind the LP rows, the square work matrix and the knapsack tables, and
 * rotates the weights for a restart. Growth can move the memory, so row pointers must be taken
 * after the ensuring call, as InitLpRows does.
 */
#include "lp_state.hpp"

#include <algorithm>

namespace karvos {

void ExtendedRows::EnsureRows(int lastRow) {
  const std::size_t needed = (static_cast<std::size_t>(lastRow) + 1) * kRowStride;
  if (needed <= cells_.size()) return;
  cells_.resize(std::max(needed, cells_.size() * 2), 0.0L);
}

void ExtendedSquare::EnsureOrder(int order) {
  const std::size_t needed = static_cast<std::size_t>(order) + 1;
  if (needed <= stride_) return;
  // A new stride moves every row, so the old contents could not be read back anyway.
  stride_ = std::max(needed, stride_ * 2);
  cells_.assign(stride_ * stride_, 0.0L);
}

void KnapsackTableStore::Resize(int rows, int columns) {
  const std::size_t needed = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  // Kept cells are not cleared and still hold the previous table's numbers.
  if (needed > cells_.size()) cells_.resize(needed);
  rows_ = rows;
  columns_ = columns;
}

void RotateWeightsForRestart(LpState& state) {
  const int n = state.PlayerCount;
  // Weights 5, 3, 2 become 3, 2, 5; WriteNucleolus uses RestartCount to undo the shift.
  std::rotate(state.Weights.begin() + 1, state.Weights.begin() + 2, state.Weights.begin() + n + 1);
  state.RestartRequested = true;
  state.RestartCount += 1;
}

void EnsureRowCapacity(LpState& state, int lastRow) {
  state.ConstraintRows.EnsureRows(lastRow);
  if (state.RightHandSides.size() < static_cast<std::size_t>(lastRow) + 1) {
    state.RightHandSides.resize(std::max<std::size_t>(lastRow + 1, state.RightHandSides.size() * 2), 0.0L);
  }
}

}  // namespace karvos
