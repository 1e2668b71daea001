#include <algorithm>
#include <cassert>
#include <vector>

#include "format.hpp"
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

// Deletes rows[1..count] (increasing) in one pass; the same rows end where removing them
// one at a time with RemoveRow would put them.
void RemoveRows(CoalitionTableau& tableau, const std::vector<int>& rows, int count) {
  if (count == 0) return;
  const int columns = tableau.TableauColumnCount;
  int write = rows[1];
  int next = 1;
  for (int read = rows[1]; read <= tableau.TableauRowCount; ++read) {
    if (next <= count && read == rows[next]) {
      ++next;
      continue;
    }
    std::copy_n(tableau.Row(read), columns, tableau.Row(write));
    tableau.RowLabels[write] = tableau.RowLabels[read];
    ++write;
  }
  tableau.TableauRowCount -= count;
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
    for (int i = 1; i <= tableau.TableauRowCount; ++i) {
      long double* row = tableau.Row(i);
      for (int m = 1; m <= kept; ++m) row[m] = row[keep[m] - 1];
    }
    for (int m = 1; m <= kept; ++m) tableau.ColumnLabels[m] = tableau.ColumnLabels[keep[m] - 1];
  }
  tableau.TableauColumnCount = kept + 1;
  for (int k = kept + 1; k <= n; ++k) tableau.ColumnLabels[k] = 0;
}

void PrepareNextLp(CoalitionTableau& tableau, std::ostream& out) {
  const int n = tableau.PlayerCount;
  RemoveRow(tableau, 1);

  int settled = 0;
  for (int i = 1; i <= tableau.TableauRowCount; ++i) {
    if (IsSettledRow(tableau, i)) tableau.SettledRows[++settled] = i;
  }
  if (tableau.TableauRowCount + (tableau.TableauColumnCount - 1) - settled <= n) {
    WriteNucleolus(tableau, out);
    tableau.Finished = true;
    return;
  }
  RemoveRows(tableau, tableau.SettledRows, settled);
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
  for (int i = 1; i <= tableau.TableauRowCount; ++i) {
    long double* row = tableau.Row(i);
    for (int c = columns; c >= 3; --c) row[c - 1] = row[c - 2];
    long double level = tableau.RowLabels[i] > n ? 1.0L : 0.0L;
    for (int k = 1; k <= columns - 2; ++k) {
      if (labels[k] > n) level += row[k + 1];
    }
    row[1] = level;
  }

  int compacted[kMaxPlayers + 2] = {};
  int place = 1;
  for (int k = 1; k <= n; ++k) {
    if (tableau.ColumnLabels[k] != 0) compacted[++place] = tableau.ColumnLabels[k];
  }
  compacted[1] = n + 1;
  std::copy_n(compacted + 1, n, tableau.ColumnLabels.begin() + 1);
}

void RemoveRow(CoalitionTableau& tableau, int k) {
  const int columns = tableau.TableauColumnCount;
  for (int i = k; i < tableau.TableauRowCount; ++i) {
    std::copy_n(tableau.Row(i + 1), columns, tableau.Row(i));
    tableau.RowLabels[i] = tableau.RowLabels[i + 1];
  }
  tableau.TableauRowCount -= 1;
}

}  // namespace dunmerel
