/*
 * Sizes the tableau and sets up the threads that work on it. AllocateTableau fixes the dimensions,
 * has SetThreadCount choose blocks and team, and then zeroes the entries through those same
 * blocks.
 */
#include "tableau.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <thread>

#include "row_blocks.hpp"
#include "tolerances.hpp"

namespace dunmerel {

int DefaultThreadCount() {
  if (const char* setting = std::getenv("OMP_NUM_THREADS")) {
    char* end = nullptr;
    const long count = std::strtol(setting, &end, 10);
    // "8,4" gives 8; text without a leading number, 0, negatives and counts above kMaxThreads fall
    // through to the hardware count.
    if (end != setting && count > 0 && count <= kMaxThreads) return static_cast<int>(count);
  }
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
}

void SetThreadCount(CoalitionTableau& tableau, int threads) {
  tableau.Threads = std::clamp(threads, 1, kMaxThreads);
  tableau.Blocks = tableau.Threads == 1 ? 1 : tableau.Threads * kBlocksPerThread;
  tableau.BlockResults.assign(static_cast<std::size_t>(tableau.Blocks), BlockResult{});
  // The calling thread takes tasks too: 8 threads mean 7 workers and 32 blocks.
  tableau.Team = tableau.Threads == 1 ? nullptr : std::make_shared<RowThreads>(tableau.Threads - 1);
}

void AllocateTableau(CoalitionTableau& tableau, int playerCount) {
  assert(playerCount >= 1 && playerCount <= kMaxPlayers);
  const int coalitionRows = (1 << playerCount) - 1;
  // FixColumns appends one row per player it fixes, and fixes each player at most once,
  // before the level row goes; n extra rows therefore always suffice.
  tableau.PlayerCount = playerCount;
  // For 3 players this gives 7 + 3 = 10 rows of 4 entries.
  tableau.RowCapacity = coalitionRows + playerCount;
  tableau.RowStride = playerCount + 1;
  // Must come before the fill, which needs the blocks and the team.
  SetThreadCount(tableau, playerCount >= kMinPlayersForThreads ? DefaultThreadCount() : 1);
  tableau.Tableau.resize(static_cast<std::size_t>(tableau.RowCapacity) * tableau.RowStride);
  // resize leaves new entries uninitialised, so this pass supplies the zeros, spare rows included.
  ForEachRowBlock(tableau, 1, tableau.RowCapacity, [&](int, int first, int last) {
    if (first <= last) std::fill(tableau.Row(first), tableau.Row(last + 1), 0.0L);
  });
  tableau.RowLabels.assign(static_cast<std::size_t>(tableau.RowCapacity) + 1, 0);
  tableau.ColumnLabels.assign(static_cast<std::size_t>(playerCount) + 1, 0);
  tableau.SettledRows.assign(static_cast<std::size_t>(tableau.RowCapacity) + 1, 0);
  tableau.TableauRowCount = coalitionRows;
  tableau.TableauColumnCount = playerCount + 1;
}

}  // namespace dunmerel
