// The rows of a sequence's LP as the per-player and the typed sequence both keep them: in
// the LP's row order, each with its kind, its members (a coalition, or a count vector of
// the types) and its right-hand side. A row leaves the LP and this record together.
#pragma once

#include <span>
#include <vector>

#include "sequence/lp/lp.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {

enum class RowKind {
  Grand,  // x(N) = v(N)
  Open,   // x(S) + t >= v(S), generated
  Fixed,  // x(S) = v(S) - t_k, fixed by LP k
};

template <class M>
struct RowRecord {
  M Members;              // S
  RowKind Kind = RowKind::Open;
  double Value = 0;              // the right-hand side: v(S), or v(S) - t_k when fixed (scaled)
  int SlackRounds = 0;           // consecutive solves with a slack above kDropSlack (open rows)
};

// Deletes the rows `doomed` (ascending) from the LP and from `rows`.
template <class M>
void DeleteRows(std::vector<RowRecord<M>>& rows, LpEngine& lp, const std::vector<int>& doomed) {
  if (doomed.empty()) return;
  lp.DeleteRows(doomed);
  std::vector<RowRecord<M>> kept;
  kept.reserve(rows.size() - doomed.size());
  std::size_t d = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (d < doomed.size() && doomed[d] == static_cast<int>(r)) {
      ++d;
      continue;
    }
    kept.push_back(std::move(rows[r]));
  }
  rows = std::move(kept);
}

// Open rows with a long-lasting slack leave the LP (their duals are zero) and `openRows`,
// the set of the open rows' members; the oracle brings one back if it is violated again.
template <class M, class MemberSet>
void DropSlackRows(std::vector<RowRecord<M>>& rows, MemberSet& openRows, LpEngine& lp) {
  const std::span<const double> activity = lp.RowActivities();
  std::vector<int> doomed;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    RowRecord<M>& row = rows[r];
    if (row.Kind != RowKind::Open) continue;
    if (activity[r] - row.Value > kDropSlack) {
      if (++row.SlackRounds >= kDropRounds) doomed.push_back(static_cast<int>(r));
    } else {
      row.SlackRounds = 0;
    }
  }
  for (int r : doomed) openRows.erase(rows[r].Members);
  DeleteRows(rows, lp, doomed);
}

}  // namespace nucleolus
