#include "tableau.hpp"

#include <cassert>

#include "tolerances.hpp"

namespace dunmerel {

void AllocateTableau(CoalitionTableau& tableau, int playerCount) {
  assert(playerCount >= 1 && playerCount <= kMaxPlayers);
  const int coalitionRows = (1 << playerCount) - 1;
  // FixColumns appends one row per player it fixes, and fixes each player at most once,
  // before the level row goes; n extra rows therefore always suffice.
  tableau.PlayerCount = playerCount;
  tableau.RowCapacity = coalitionRows + playerCount;
  tableau.RowStride = playerCount + 1;
  tableau.Tableau.assign(static_cast<std::size_t>(tableau.RowCapacity) * tableau.RowStride, 0.0L);
  tableau.RowLabels.assign(static_cast<std::size_t>(tableau.RowCapacity) + 1, 0);
  tableau.ColumnLabels.assign(static_cast<std::size_t>(playerCount) + 1, 0);
  tableau.SettledRows.assign(static_cast<std::size_t>(tableau.RowCapacity) + 1, 0);
  tableau.TableauRowCount = coalitionRows;
  tableau.TableauColumnCount = playerCount + 1;
}

}  // namespace dunmerel
