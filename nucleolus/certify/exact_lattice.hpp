// The integer vectors orthogonal to a growing set of coalition indicators, as a lattice
// basis kept small. Adding a coalition u runs Euclid's algorithm on the values z^j . u
// with integer row operations on the basis (unimodular, so it stays a basis of the same
// lattice) until one value is left nonzero; that vector goes, the rest are orthogonal to
// u. LLL reduction then keeps the entries small (the reduced-echelon basis of
// the same space grows by about 1.5 bits per coalition, beyond 64 bits at 50 players).
// u lies in the span of the coalitions added so far exactly when every z^j . u is 0.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "game/coalition.hpp"
#include "game/exact_numbers.hpp"

namespace nucleolus {

// Wide (game/exact_numbers.hpp): lattice entries, projections and costs.

enum class LatticeAdd { Independent, Dependent, Overflow };

struct OrthogonalLattice {
  int Players = 0;                                // n
  std::vector<std::vector<Wide>> Basis;  // each [0..n-1]; entries below EntryLimit()

  // Orthogonal to 1_N only.
  explicit OrthogonalLattice(int players);
  int Rank() const { return Players - static_cast<int>(Basis.size()); }  // of the span
  LatticeAdd Add(const Coalition& s);
  // Replaces the basis by these vectors (a basis over Q of the same complement serves the
  // checks as well); false, with the basis unchanged, when an entry passes EntryLimit().
  bool Assign(const std::vector<std::vector<mpz_class>>& basis);
  // Entries stay below this so that a sum over any coalition fits in 126 bits.
  Wide EntryLimit() const { return (Wide{1} << 125) / Players; }
};

// The same orthogonal complement in GMP integers, for when 128 bits overflow: a basis over
// Q (each vector divided by its content), not a lattice basis; what it proves is the same,
// a vector lies in the span exactly when every z^j vanishes on it.
struct ExactComplement {
  std::vector<std::vector<mpz_class>> Basis;  // each [0..n-1]

  explicit ExactComplement(const OrthogonalLattice& lattice);
  bool Add(const Coalition& s);  // false when s lies in the span already
};

// When the steps of Add overflowed though the complement itself may be small: `lattice`
// becomes the complement of `start`'s span and the coalitions, computed in GMP integers;
// false (lattice unchanged) when even that passes 128 bits.
bool RebuildLattice(OrthogonalLattice& lattice, const OrthogonalLattice& start, const std::vector<Coalition>& added);

}  // namespace nucleolus
