// What the new concepts' files share: refusals naming the game, the table of exact values,
// a voting game's table of winning coalitions, and its weights as integers.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.hpp"

namespace nucleolus {

[[noreturn]] void RefuseConcept(const Game& game, const std::string& message);
// Refuses past `limit` players, saying what needs them.
void NeedPlayers(const Game& game, int limit, const std::string& what);

// Every coalition's exact value at one denominator: v(S) = Numerators[S] / Denominator.
struct IntegerTable {
  std::vector<mpz_class> Numerators;  // by bit mask, 2^n entries
  mpz_class Denominator = 1;
};
IntegerTable IntegerValueTable(const Game& game);

// Voting game: 1 where S wins, by bit mask (v(N) = 1), up to kIndexListPlayers players.
std::vector<std::uint8_t> WinningTable(const Game& game);

// A weighted voting game's weights and quota as integers with the same winning coalitions
// (the common denominator, then the common divisor). False for several rules or past 62 bits.
bool ScaledIntegerWeights(const Game& game, std::vector<std::int64_t>& weights,
                          std::int64_t& quota);

}  // namespace nucleolus
