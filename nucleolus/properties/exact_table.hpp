// Every coalition's value exactly, over one common denominator, for the checks that go
// through all coalitions (properties, core membership, the core's vertices).
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.hpp"

namespace nucleolus::properties {

struct ExactTable {
  int Players = 0;                 // n
  mpz_class Denominator = 1;       // D > 0, the least common one
  std::vector<mpz_class> Scaled;   // D v(S) by bit mask, 2^n entries, Scaled[0] = 0
  std::uint64_t Grand() const { return (std::uint64_t{1} << Players) - 1; }
  mpq_class Value(std::uint64_t mask) const {
    mpq_class v(Scaled[mask], Denominator);
    v.canonicalize();
    return v;
  }
};

// The table of a game of at most maxPlayers; std::invalid_argument past it, naming `what`.
ExactTable MakeExactTable(const Game& game, int maxPlayers, const std::string& what);

// "{1,3}" for a mask, players numbered from 1; "{}" for the empty set.
std::string CoalitionText(std::uint64_t mask);
std::vector<int> CoalitionPlayers(std::uint64_t mask);

}  // namespace nucleolus::properties
