// The oracle of a voting game with integer weights: the coalitions of largest excess from
// a dynamic programme over weights, listed in order by a best-first search on its table.
#pragma once

#include <cstdint>
#include <memory>

#include "game.hpp"
#include "oracle.hpp"

namespace nucleolus {

// Table cells (doubles) of both weight tables together, at most; a game past this is
// left to the enumeration (few players) or refused.
inline constexpr std::int64_t kVotingMaxTableCells = std::int64_t{128} << 20;  // 1 GiB

// A query passes over at most this many candidates that it cannot report (settled ones,
// and the empty and the grand coalition), then returns what it has found and counts the
// query in OracleCounters::CutShort.
inline constexpr std::int64_t kVotingMaxPassedOver = 50000;

// Players whose payoffs differ by at most this much (and agree in weight and in every
// settled direction) are treated as one class, so that ties among them are enumerated
// once per count instead of once per subset.
inline constexpr double kVotingPayoffClassTolerance = 1e-13;

// Cells the weight tables of this game need, or -1 when the weights do not suit them.
std::int64_t VotingTableCells(const Game& game);

// Requires game.IntegerWeights and VotingTableCells(game) within kVotingMaxTableCells.
std::unique_ptr<Oracle> MakeWeightDpOracle(const Game& game);

}  // namespace nucleolus
