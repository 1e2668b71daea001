// The exact point of a fixed structure: unknowns x_1..x_n and one t_k per LP, with
//     x(N) = v(N),   x(S) + t_k = v(S)  (S fixed by LP k),   x_i = v({i})  (i at its bound),
// solved in exact rationals. The t_k are eliminated first (t_k = v(S) - x(S) for the
// first coalition of LP k), which leaves a system in x with 0/+-1 coefficients. Per capita
// the rows are x(S) + |S| t_k = v(S), and eliminating t_k leaves |F| x(S) - |S| x(F) =
// |F| v(S) - |S| v(F) for the first coalition F.
#pragma once

#include <gmpxx.h>

#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "game/exact_numbers.hpp"

namespace nucleolus {

struct ExactPoint {
  bool Solved = false;
  std::string Reason;              // why not, when not solved
  std::vector<mpq_class> Payoffs;  // x, [0..n-1]
  std::vector<mpq_class> Levels;   // t_k, one per LP
};

ExactPoint SolveExactPoint(const Game& game, const ExactVotingData* voting,
                           const FixedStructure& fixed);

}  // namespace nucleolus
