// A voting game's nucleolus without the simplex, when it is the point x* = w / W
// (W = w(N)): every winning S has x*(S) >= q / W, with equality for the coalitions of
// weight exactly q. Given such coalitions S_j and weights lambda_j > 0 with
//     sum_j lambda_j 1_{S_j} = 1_N,  the S_j spanning R^n,
// every efficient x has min_j x(S_j) <= q / W (the sum at x is x(N)), so no x lowers x*'s
// largest excess 1 - q / W, and an x that matches it has x(S_j) = q / W for every j, which
// only x* does: x* is the least core's single point and (being an imputation) the
// nucleolus, with that one level. The weights come from the interior duals of the seeds
// in floating point here; the certification makes them exact (certify/proportional_cover).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "game/coalition.hpp"
#include "game/game.hpp"

namespace nucleolus {

struct ProportionalPoint {
  std::vector<Coalition> Coalitions;  // distinct, each of weight exactly q
  std::vector<double> Duals;          // one per coalition, each > 0: sum_j Duals_j 1_{S_j} ~ 1_N
  std::vector<double> Payoffs;        // w_i / W, [0..n-1]
  double Level = 0;                   // 1 - q / W
};

// The point and its float evidence from the seeds of weight q among `seeds`, or nothing
// (the game is not one of integer weights, too few seeds weigh q, two players are in the
// same seeds, or no positive duals meet 1_N).
std::optional<ProportionalPoint> FindProportionalPoint(const Game& game, const std::vector<Coalition>& seeds,
                                                        const std::function<bool()>& cancelled);

}  // namespace nucleolus
