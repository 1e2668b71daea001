/*
 * Runs the determinant routine on small matrices whose results are known and compared exactly,
 * covering row exchanges, unusable pivots and singular input. Each matrix is first copied into the
 * solver's 1-based row storage.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lp_state.hpp"
#include "solver.hpp"
#include "tolerances.hpp"

namespace karvos {
namespace {

// Element (i, j) of the 0-based matrix lands at [i + 1][j + 1]; the rows must be reserved before
// they are written.
ExtendedRows Rows(const std::vector<std::vector<long double>>& matrix) {
  ExtendedRows rows;
  rows.EnsureRows(static_cast<int>(matrix.size()));
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    for (std::size_t j = 0; j < matrix[i].size(); ++j) rows[static_cast<int>(i) + 1][j + 1] = matrix[i][j];
  }
  return rows;
}

TEST(ComputeDeterminant, Cases) {
  struct Case {
    const char* name;
    std::vector<std::vector<long double>> matrix;
    double expected;
  };
  const Case cases[] = {
      {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0},
      {"row exchange flips the sign", {{0, 1}, {1, 0}}, -1.0},
      {"zero in the last diagonal place", {{1, 1}, {1, 1}}, 0.0},
      {"no pivot in column 2", {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}, 1e-14},
      {"single element", {{0.5L}}, 0.5},
      {"pivot of exactly the tolerance is not usable", {{kTolerance, 1}, {1, 0}}, -1.0},
      {"row exchange in a 3 x 3", {{0, 1, 0}, {2, 0, 0}, {3, 0, 1}}, -2.0},
  };
  for (const Case& c : cases) {
    const ExtendedRows rows = Rows(c.matrix);
    EXPECT_EQ(ComputeDeterminant(static_cast<int>(c.matrix.size()), rows), c.expected) << c.name;
    // Elimination must not be done in place: the caller's rows have to come back as they went in.
    for (std::size_t i = 0; i < c.matrix.size(); ++i) {
      for (std::size_t j = 0; j < c.matrix.size(); ++j) {
        EXPECT_EQ(rows[static_cast<int>(i) + 1][j + 1], c.matrix[i][j]) << c.name << ": input changed";
      }
    }
  }
  // The singular result lies below the tolerance, so the caller's test classes it singular.
  EXPECT_LT(static_cast<long double>(kSingularDeterminant), kTolerance);
}

}  // namespace
}  // namespace karvos
