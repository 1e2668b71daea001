#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "format.hpp"
#include "row_blocks.hpp"
#include "solver.hpp"
#include "tolerances.hpp"

namespace dunmerel {
namespace {

bool IsSettledRow(const CoalitionTableau& tableau, int i) {
  if (tableau.RowLabels[i] <= tableau.PlayerCount) return false;
  const long double* row = tableau.Row(i);
  for (int c = 2; c <= tableau.TableauColumnCount; ++c) {
    if (!IsSettledEntry(row[c - 1])) return false;
  }
  return true;
}

void WriteNucleolus(const CoalitionTableau& tableau, std::ostream& out) {
  const int n = tableau.PlayerCount;
  // A player still a column variable at the end sits at 0.
  std::vector<long double> payoffs(static_cast<std::size_t>(n) + 1, 0.0L);
  for (int i = 1; i <= tableau.TableauRowCount; ++i) {
    const int label = tableau.RowLabels[i];
    if (label >= 1 && label <= n) payoffs[label] = tableau.T(i, 1);
  }
  for (int j = 1; j <= n; ++j) {
    out << "Nu[";
    common::WriteInt(out, j, 0);
    out << "] = ";
    common::WriteReal(out, payoffs[j], 8, 8);
    out << '\n';
  }
  out << "ANZAHL LP                       : ";
  common::WriteInt(out, tableau.LpCount, 0);
  out << " \n";
}

// Rows 2..R that are settled go to SettledRows[1..m], numbered as they will be once row
// 1 is gone; returns m. Each block first lists its rows in its own stretch of
// SettledRows (a block has no more settled rows than rows), then the lists close up.
int ListSettledRows(CoalitionTableau& tableau) {
  std::vector<int>& settled = tableau.SettledRows;
  ForEachRowBlock(tableau, 2, tableau.TableauRowCount, [&](int b, int first, int last) {
    int count = 0;
    for (int i = first; i <= last; ++i) {
      if (IsSettledRow(tableau, i)) settled[static_cast<std::size_t>(first - 1 + count++)] = i - 1;
    }
    tableau.BlockResults[static_cast<std::size_t>(b)].Count = count;
  });
  int m = 0;
  for (int b = 0; b < tableau.Blocks; ++b) {
    const int first = BlockRows(2, tableau.TableauRowCount, tableau.Blocks, b).First;
    const int count = tableau.BlockResults[static_cast<std::size_t>(b)].Count;
    std::copy_n(settled.begin() + (first - 1), count, settled.begin() + (m + 1));
    m += count;
  }
  return m;
}

// Deletes row 1 and the rows listed in SettledRows[1..settledCount]; the others keep
// their order, as if each had been removed on its own with RemoveRow. One thread moves the
// runs of kept rows between them: a row's new place can lie in the rows of the block before
// its own, so blocks moved side by side could overwrite rows not yet moved.
void RemoveLevelAndSettledRows(CoalitionTableau& tableau, int settledCount) {
  const std::size_t rowBytes = static_cast<std::size_t>(tableau.RowStride) * sizeof(long double);
  int write = 1;
  int from = 2;  // first row of the next run of kept rows
  for (int t = 1; t <= settledCount + 1; ++t) {
    const int end = t <= settledCount ? tableau.SettledRows[t] + 1 : tableau.TableauRowCount + 1;
    const int count = end - from;
    if (count > 0) {
      std::memmove(tableau.Row(write), tableau.Row(from), count * rowBytes);
      std::memmove(&tableau.RowLabels[write], &tableau.RowLabels[from], count * sizeof(int));
      write += count;
    }
    from = end + 1;
  }
  tableau.TableauRowCount = write - 1;
}

}  // namespace

void FixColumns(CoalitionTableau& tableau) {
  const int n = tableau.PlayerCount;
  const int columns = tableau.TableauColumnCount;
  const long double* objective = tableau.Row(1);
  const Tolerances tolerances = tableau.CoefficientTolerances();
  for (int c = 2; c <= columns; ++c) {
    const int label = tableau.ColumnLabels[c - 1];
    if (!IsFixedAtZero(objective[c - 1], tolerances) || label < 1 || label > n) continue;
    assert(tableau.TableauRowCount < tableau.RowCapacity);
    tableau.TableauRowCount += 1;
    const int appended = tableau.TableauRowCount;
    tableau.RowLabels[appended] = label;
    std::fill_n(tableau.Row(appended), columns, 0.0L);
    tableau.ColumnLabels[c - 1] = 0;
  }

  int keep[kMaxPlayers + 1];
  int kept = 0;
  for (int c = 2; c <= columns; ++c) {
    if (!IsFixedAtZero(tableau.T(1, c), tolerances)) keep[++kept] = c;
  }
  if (kept > 0) {
    ForEachRowBlock(tableau, 1, tableau.TableauRowCount, [&](int, int first, int last) {
      for (int i = first; i <= last; ++i) {
        long double* row = tableau.Row(i);
        for (int m = 1; m <= kept; ++m) row[m] = row[keep[m] - 1];
      }
    });
    for (int m = 1; m <= kept; ++m) tableau.ColumnLabels[m] = tableau.ColumnLabels[keep[m] - 1];
  }
  tableau.TableauColumnCount = kept + 1;
  for (int k = kept + 1; k <= n; ++k) tableau.ColumnLabels[k] = 0;
}

void PrepareNextLp(CoalitionTableau& tableau, std::ostream& out) {
  const int n = tableau.PlayerCount;
  // Row 1, the level row, leaves the problem; it is removed together with the settled
  // rows, in one pass.
  const int settled = ListSettledRows(tableau);
  if (tableau.TableauRowCount - 1 + (tableau.TableauColumnCount - 1) - settled <= n) {
    RemoveRow(tableau, 1);
    WriteNucleolus(tableau, out);
    tableau.Finished = true;
    return;
  }
  RemoveLevelAndSettledRows(tableau, settled);
  AddLevelColumn(tableau);
  tableau.FirstPivot = true;
}

void AddLevelColumn(CoalitionTableau& tableau) {
  const int n = tableau.PlayerCount;
  // At an optimum some objective entry is positive, so FixColumns has made room.
  assert(tableau.TableauColumnCount < tableau.RowStride);
  tableau.TableauColumnCount += 1;
  const int columns = tableau.TableauColumnCount;
  const int* labels = tableau.ColumnLabels.data();
  // Each row's sum is its own, taken over the columns in increasing order.
  ForEachRowBlock(tableau, 1, tableau.TableauRowCount, [&](int, int first, int last) {
    for (int i = first; i <= last; ++i) {
      long double* row = tableau.Row(i);
      for (int c = columns; c >= 3; --c) row[c - 1] = row[c - 2];
      long double level = tableau.RowLabels[i] > n ? 1.0L : 0.0L;
      for (int k = 1; k <= columns - 2; ++k) {
        if (labels[k] > n) level += row[k + 1];
      }
      row[1] = level;
    }
  });

  int compacted[kMaxPlayers + 2] = {};
  int place = 1;
  for (int k = 1; k <= n; ++k) {
    if (tableau.ColumnLabels[k] != 0) compacted[++place] = tableau.ColumnLabels[k];
  }
  compacted[1] = n + 1;
  std::copy_n(compacted + 1, n, tableau.ColumnLabels.begin() + 1);
}

// Whole stored rows move; entries beyond column C are never read before being written.
void RemoveRow(CoalitionTableau& tableau, int k) {
  const int moved = tableau.TableauRowCount - k;
  if (moved > 0) {
    std::memmove(tableau.Row(k), tableau.Row(k + 1),
                 static_cast<std::size_t>(moved) * tableau.RowStride * sizeof(long double));
    std::memmove(&tableau.RowLabels[k], &tableau.RowLabels[k + 1],
                 static_cast<std::size_t>(moved) * sizeof(int));
  }
  tableau.TableauRowCount -= 1;
}

}  // namespace dunmerel
