// The oracle of a voting game with weights of any size: a best-first branch and bound over
// the players, whose work depends on the players and the payoffs, not on the weights.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/game.hpp"
#include "oracles/oracle.hpp"

namespace nucleolus {

// True when the exact weights scale to integers the search can take (>= 0, quota > 0,
// sums within 62 bits): decimals and fractions too.
bool BranchBoundSuits(const Game& game);

// Every subset of the lightest players, as exact completions where a search over the players
// by decreasing weight reaches them: list b holds the 2^b subsets of bits 0..b-1 by
// increasing weight, so the players from a weight boundary on are one list, and the least
// cost that reaches (or stays within) a weight is a running minimum at one binary search.
// Built by merging, list b + 1 = list b and list b with bit b added.
struct LightSubsets {
  int Bits = 0;                      // L
  std::vector<int> Player;           // [bit] lightest first
  std::vector<std::int64_t> Weight;  // the lists one after another; list b from 2^b - 1
  std::vector<std::uint32_t> Mask;
  std::size_t Start(int b) const { return (std::size_t{1} << b) - 1; }
  std::size_t Size(int b) const { return std::size_t{1} << b; }
};

// Up to `most` lightest players, stopping short of splitting players of equal weight.
LightSubsets MakeLightSubsets(const std::vector<std::int64_t>& weight, int most);

// Requires BranchBoundSuits(game). The game must outlive the oracle. lightPlayers: at most
// this many lightest players get exact tables (-1: the default).
std::unique_ptr<Oracle> MakeBranchBoundOracle(const Game& game, int lightPlayers = -1);

}  // namespace nucleolus
