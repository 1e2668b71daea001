// The null space (mod p = 2^61 - 1) of the rows fixed so far: N, the fixed coalitions,
// the players fixed at their bound. The sequence adds each fixed row to it; the oracles
// see random vectors of it through SettledSpace.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "game/coalition.hpp"
#include "oracles/mod_prime.hpp"
#include "oracles/oracle.hpp"

namespace nucleolus {

struct NullSpace {
  int Players = 0;                                // n
  std::vector<std::vector<std::uint64_t>> Basis;  // a basis of the null space, each [0..n-1]
};

// The whole space: nothing fixed yet.
NullSpace FullSpace(int players);
// Adds the row of S (or of one player); false when it was already in the row space.
bool AddRow(NullSpace& space, const Coalition& s);
bool AddPlayerRow(NullSpace& space, int player);
// True when S's row is in the span of the rows added (exact mod p, no randomness).
bool InRowSpace(const NullSpace& space, const Coalition& s);
inline int Rank(const NullSpace& space) {
  return space.Players - static_cast<int>(space.Basis.size());
}

// Replaces the directions of `settled` by `count` random combinations of the basis.
void RefreshDirections(const NullSpace& space, SettledSpace& settled, std::mt19937_64& random,
                       int count);

}  // namespace nucleolus
