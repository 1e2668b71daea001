// The nucleolus by the lexicographic LP sequence in exact rationals, for the games whose
// levels lie closer than the floating-point sequence can tell apart.
//
// With the fixed rows (x(N) = v(N), the coalitions fixed at earlier levels, the players
// held at their bound) written x = x0 + Z y (Z an integer basis of their null space),
// LP k is  minimise t  subject to  a_S . y + t >= v(S) - x0(S)  (a_S = Z^T 1_S != 0, the
// unsettled coalitions) and  Z_i . y >= v({i}) - x0_i.  It is solved as its dual,
//     maximise  sum_S (v(S) - x0(S)) lambda_S + sum_i (v({i}) - x0_i) mu_i
//     subject to  sum_S lambda_S a_S + sum_i mu_i Z_i = 0,  sum_S lambda_S = 1,
// m + 1 rows, by an exact revised simplex whose columns come from an exact pass over all
// coalitions: the reduced cost of S is e(S) - t at the primal point the simplex
// multipliers give, so pricing is the most-violated-coalition oracle. A coalition of
// positive lambda (a player of positive mu) is tight in every optimum and is fixed. Each
// LP raises the rank by at least one (the lambdas sum to 1). The point is certified by
// Kohlberg's criterion afterwards, so the pass's random test for "settled" (exact when it
// says unsettled) can only cost time, never a wrong answer.
//
// Per capita (hint.PerCapita) S's row is a_S . y + |S| t >= v(S) - x0(S): the dual's
// normalisation is sum_S |S| lambda_S = 1, a tight S is fixed at v(S) - |S| t_k, and
// pricing takes the largest (v(S) - x(S)) / |S| above t.
#pragma once

#include <gmpxx.h>

#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "game/exact_numbers.hpp"
#include "game/game.hpp"

namespace nucleolus {

struct ExactSequence {
  bool Solved = false;
  std::string Reason;              // why not, when not solved
  std::vector<mpq_class> Payoffs;  // the nucleolus, [0..n-1]
  std::vector<mpq_class> Levels;   // t_k of each LP
  int Lps = 0;
  long long Pivots = 0;
  long long Passes = 0;            // passes over all coalitions
};

// hint: what the floating-point run fixed, which seeds the LPs' columns (any content is
// safe). General games of up to 30 players, voting games of any size (past 30 players
// priced by the exact search over the players, not per capita).
ExactSequence SolveExactSequence(const Game& game, const ExactVotingData* voting,
                                 const FixedStructure& hint);

}  // namespace nucleolus
