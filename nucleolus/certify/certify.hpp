// Exact certification of a computed nucleolus: the exact point from the fixed
// coalitions, then Kohlberg's criterion on it in exact arithmetic.
#pragma once

#include <gmpxx.h>

#include <memory>
#include <string>
#include <vector>

#include "game/coalition.hpp"
#include "game/game.hpp"

namespace nucleolus {

struct TypedStructure;  // kohlberg_types.hpp

// What the LP sequence hands over: the coalitions fixed at each level, the players
// held at their lower bound, and the floating point it found.
struct FixedStructure {
  std::vector<std::vector<Coalition>> CoalitionsAtLevel;  // [level k], level 0 = least core
  std::vector<int> PlayersAtLowerBound;                   // 0-based players with x_i = v({i})
  std::vector<double> Payoffs;                            // the floating point, [0..n-1]
  bool Prenucleolus = false;                              // no lower bounds at all
  // The per-capita nucleolus: excesses (v(S) - x(S)) / |S|, rows x(S) + |S| t_k = v(S).
  bool PerCapita = false;
  // Set when the sequence ran over player types: its count vectors replace the coalitions.
  std::shared_ptr<const TypedStructure> Typed;
  // Set when the one level's coalitions (each of weight q) were taken for the proportional
  // point x = w / W without an LP: their float duals, one per coalition.
  std::vector<double> ProportionalDuals;
};

struct Certificate {
  bool Certified = false;
  std::string Reason;                // why not, when not certified; with ExactPath, why the
                                     // floating-point structure did not certify
  std::vector<mpq_class> Payoffs;    // the exact point, [0..n-1] (empty if none was found)
  std::vector<mpq_class> Levels;     // its distinct excess levels, largest first
  // The floating-point run's structure did not certify, and the point came from the LP
  // sequence in exact arithmetic.
  bool ExactPath = false;
};

// The exact point of the fixed structure, checked by Kohlberg's criterion; when that
// fails, the nucleolus by the exact LP sequence (seeded by the structure), checked alike.
Certificate Certify(const Game& game, const FixedStructure& fixed);

// Kohlberg's criterion alone, for a given exact point (the tests feed wrong points).
Certificate CheckKohlberg(const Game& game, const std::vector<mpq_class>& payoffs,
                          bool prenucleolus, bool perCapita = false);

}  // namespace nucleolus
