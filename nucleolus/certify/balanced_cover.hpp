// Kohlberg's condition for a single point, in exact arithmetic from a float hint: rows a_r
// (a coalition's indicator, or a count vector of players by type) with weights
// lambda_r >= 0 such that  sum_r lambda_r a_r = target  and the rows of positive weight
// span every column. Interior duals from a float method satisfy the sum only to rounding;
// this keeps the weights of all rows but a basis B as they are (rounded to a common power
// of two), and solves for B's weights exactly by lifting. Where the float duals are
// interior, B's exact weights differ from theirs by rounding only, so they stay positive.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "certify/exact_lattice.hpp"

namespace nucleolus {

struct BalancedCover {
  std::vector<mpq_class> Weights;   // one per row, >= 0
  std::vector<std::size_t> Basis;   // rows of full rank, each of weight > 0
};

// The exact cover, or nothing with `reason` set: the rows' rank is short of `columns`,
// a basis weight comes out <= 0, or the factors would pass their memory bound.
// row(i, out) writes row i (columns entries) into out; duals holds one float per row.
std::optional<BalancedCover> ExactBalancedCover(
    int columns, std::size_t count, const std::function<void(std::size_t, std::vector<Wide>&)>& row,
    const std::vector<mpz_class>& target, std::span<const double> duals, std::string& reason);

}  // namespace nucleolus
