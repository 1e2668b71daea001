// An exact revised simplex (integer basis inverse, see exact_lp.cpp) for the one LP the
// Kohlberg check needs: given integer vectors g and a_r in Z^m, is there pi >= 0 with
//     g + sum_r pi_r a_r = 0 ?
// It minimises |g + sum pi_r a_r|_1 in standard form
//     sum_r pi_r a_r - s+ + s- = -g,   pi, s+, s- >= 0,   minimise sum(s+ + s-),
// starting from the slack basis. Columns come from a pool and, when the pool prices out,
// from an optional oracle (column generation). Dantzig's rule, Bland's after a run of
// degenerate pivots, so it cannot cycle.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "certify/exact_lattice.hpp"

namespace nucleolus {

using IntColumn = std::vector<Wide>;  // [0..m-1]

// Given duals scaled to integers (a positive multiple of y), returns a column a with
// duals . a > 0, as large as it can find, or nullopt when no column has one.
using ColumnOracle = std::function<std::optional<IntColumn>(const std::vector<mpz_class>& duals)>;

enum class ConeOutcome { Reached, NotReached, Failed };

struct ConeResult {
  ConeOutcome Outcome = ConeOutcome::Failed;
  std::string Reason;  // when Failed
  int Pivots = 0;
  int OracleCalls = 0;
};

// g must be a sum of pool columns (each at most once).
ConeResult ZeroInCone(int m, const std::vector<mpz_class>& g, std::vector<IntColumn> pool,
                      const ColumnOracle* oracle);

}  // namespace nucleolus
