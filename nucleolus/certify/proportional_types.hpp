// The point proportional to the weights, y_t = w_t / W, proved the nucleolus of a voting
// game over types without the LP sequence. Every winning coalition weighs at least Q, so
// at y its payoff is at least Q / W, with equality exactly for the count vectors of weight
// Q. Given such count vectors c_r and exact lambda_r > 0 with  sum_r lambda_r c_r = m  whose
// c_r span R^T: for any efficient symmetric y', sum_r lambda_r c_r.y' = m.y' = 1, so some
// c_r.y' <= Q / W, and y' reaches y's least excess 1 - Q / W only with every c_r.y' = Q / W,
// which the span makes y' = y. The least core over symmetric payoffs is that one point,
// over all payoffs its value is the same (averaging over the permutations inside types
// never lowers the least payoff of a coalition), and the nucleolus is symmetric and in the
// least core: it is y, with the one level 1 - Q / W. For the nucleolus (not the
// prenucleolus) y must be an imputation: every weight below Q, so that v({i}) = 0.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "oracles/voting_types.hpp"

namespace nucleolus {

struct ProportionalCover {
  std::vector<Counts> Rows;          // count vectors of weight Q, each of weight > 0 below
  std::vector<mpq_class> Weights;    // [row] lambda_r > 0, sum_r lambda_r Rows[r] = m
};

// The exact cover from the count vectors and float duals nearly satisfying the sum, or
// nothing with `reason` set (a count vector not of weight Q, a weight of Q or more where
// the nucleolus needs an imputation, the rank short of T, or a basis weight <= 0).
std::optional<ProportionalCover> ProportionalCoverOf(const PlayerTypes& types, const std::vector<Counts>& counts,
                                                     std::span<const double> duals, bool prenucleolus,
                                                     std::string& reason);

// Whether rows and weights prove y = w / W, each condition above checked exactly.
bool ProportionalCoverHolds(const PlayerTypes& types, const std::vector<Counts>& rows,
                            const std::vector<mpq_class>& weights, bool prenucleolus, std::string& reason);

// The certified point w / W, one payoff per player, and its level 1 - Q / W.
Certificate ProportionalCertificate(const PlayerTypes& types);

}  // namespace nucleolus
