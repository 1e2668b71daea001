// Splitting a loop over tableau rows into blocks of consecutive rows, shared by threads.
#pragma once

#include "row_threads.hpp"
#include "tableau.hpp"

namespace dunmerel {

struct RowRange {
  int First;  // first row of the block
  int Last;   // last row; Last < First for an empty block
};

// Block b of `blocks` nearly equal blocks of rows first..last, in row order.
inline RowRange BlockRows(int first, int last, int blocks, int b) {
  const long long span = static_cast<long long>(last) - first + 1;
  return {first + static_cast<int>(span * b / blocks),
          first + static_cast<int>(span * (b + 1) / blocks) - 1};
}

// body(b, first, last) for every block b = 0..tableau.Blocks-1 of rows first..last, on the
// tableau's threads. The blocks depend on the tableau's block count alone, never on which
// thread takes which block, so per-block results merged in block order are reproducible.
template <class Body>
void ForEachRowBlock(const CoalitionTableau& tableau, int first, int last, const Body& body) {
  if (tableau.Blocks <= 1 || !tableau.Team) {
    for (int b = 0; b < tableau.Blocks; ++b) {
      const RowRange range = BlockRows(first, last, tableau.Blocks, b);
      body(b, range.First, range.Last);
    }
    return;
  }
  struct Pass {
    const Body* body;
    int first, last, blocks;
  } pass{&body, first, last, tableau.Blocks};
  tableau.Team->Run(
      tableau.Blocks,
      [](const void* context, int b) {
        const Pass& p = *static_cast<const Pass*>(context);
        const RowRange range = BlockRows(p.first, p.last, p.blocks, b);
        (*p.body)(b, range.First, range.Last);
      },
      &pass);
}

}  // namespace dunmerel
