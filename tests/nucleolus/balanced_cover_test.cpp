// The exact balanced cover from float duals: random 0/1 and count-vector rows with a
// known positive combination, its duals perturbed as a float method leaves them; the
// cover must meet the target exactly, be positive on a basis of full rank, and refuse
// rows short of rank or a target outside their cone.
#include "certify/balanced_cover.hpp"

#include <gtest/gtest.h>

#include <random>

#include "certify/exact_lifting.hpp"

namespace nucleolus {
namespace {

using Rows = std::vector<std::vector<Wide>>;

std::optional<BalancedCover> Cover(const Rows& rows, const std::vector<mpz_class>& target,
                                   const std::vector<double>& duals, std::string& reason) {
  const int n = static_cast<int>(target.size());
  return ExactBalancedCover(
      n, rows.size(), [&](std::size_t i, std::vector<Wide>& out) { out = rows[i]; }, target, duals, reason);
}

void ExpectExactCover(const Rows& rows, const std::vector<mpz_class>& target, const BalancedCover& cover) {
  const int n = static_cast<int>(target.size());
  ASSERT_EQ(cover.Weights.size(), rows.size());
  std::vector<mpq_class> sum(n, mpq_class(0));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_GE(sgn(cover.Weights[r]), 0) << "row " << r;
    for (int j = 0; j < n; ++j) sum[j] += cover.Weights[r] * mpq_class(WideToMpz(rows[r][j]));
  }
  for (int j = 0; j < n; ++j) EXPECT_EQ(sum[j], mpq_class(target[j])) << "column " << j;
  ASSERT_EQ(cover.Basis.size(), static_cast<std::size_t>(n));
  LiftingSolver rank(n);
  for (std::size_t r : cover.Basis) {
    EXPECT_GT(sgn(cover.Weights[r]), 0) << "basis row " << r;
    rank.Offer(rows[r]);
  }
  EXPECT_EQ(rank.Rank(), n);
}

struct Case {
  int n;
  int rowsPerColumn;
  int largestEntry;   // 1: coalitions; more: count vectors
  double noise;       // relative error of the float duals
  double smallestDual;
};

TEST(BalancedCover, MeetsTheTargetExactlyFromPerturbedDuals) {
  const Case cases[] = {
      {1, 3, 1, 1e-12, 0.5}, {6, 3, 1, 1e-9, 0.1}, {40, 4, 1, 1e-10, 0.01},
      {120, 4, 1, 1e-11, 1e-3}, {25, 3, 50, 1e-10, 0.05}, {60, 2, 1, 0, 1e-6},
  };
  for (const Case& c : cases) {
    std::mt19937_64 rng(1000 + c.n);
    std::uniform_int_distribution<int> entry(0, c.largestEntry);
    std::uniform_real_distribution<double> unit(0, 1);
    Rows rows(static_cast<std::size_t>(c.n * c.rowsPerColumn), std::vector<Wide>(c.n));
    // A known positive combination in integers (weights of widely different sizes, as
    // interior duals come out); the duals are its float neighbourhood.
    std::vector<long> exact(rows.size());
    std::vector<double> duals(rows.size());
    std::vector<mpz_class> goal(c.n, mpz_class(0));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (Wide& e : rows[r]) e = entry(rng);
      rows[r][r % c.n] = 1;  // no empty row
      exact[r] = std::max(1L, std::lround(std::ldexp(c.smallestDual + unit(rng) * unit(rng), 30)));
      for (int j = 0; j < c.n; ++j) goal[j] += exact[r] * static_cast<long>(rows[r][j]);
      duals[r] = static_cast<double>(exact[r]) * (1 + c.noise * (2 * unit(rng) - 1));
    }
    std::string reason;
    const std::optional<BalancedCover> cover = Cover(rows, goal, duals, reason);
    ASSERT_TRUE(cover) << "n = " << c.n << ": " << reason;
    ExpectExactCover(rows, goal, *cover);
  }
}

TEST(BalancedCover, RefusesWhatIsNotACover) {
  std::string reason;
  // Columns 0 and 1 always equal: rank short of 3.
  const Rows twins = {{1, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 0, 1}};
  EXPECT_FALSE(Cover(twins, {2, 2, 2}, {1, 1, 1, 1}, reason));
  EXPECT_NE(reason.find("rank 2 of 3"), std::string::npos) << reason;
  // (2, -1) lies outside the cone of rows with nonnegative entries: a basis weight must
  // come out negative.
  const Rows rows = {{1, 0}, {0, 1}, {1, 1}};
  reason.clear();
  EXPECT_FALSE(Cover(rows, {2, -1}, {1, 0.5, 0.5}, reason));
  EXPECT_NE(reason.find("not positive"), std::string::npos) << reason;
  // Duals that are no help: none positive, or not finite.
  EXPECT_FALSE(Cover(rows, {1, 1}, {0, 0, 0}, reason));
  EXPECT_FALSE(Cover(rows, {1, 1}, {1, std::nan(""), 1}, reason));
  // The same rows with a target inside the cone are a cover.
  const std::optional<BalancedCover> cover = Cover(rows, {3, 2}, {1, 0, 2}, reason);
  ASSERT_TRUE(cover) << reason;
  ExpectExactCover(rows, {3, 2}, *cover);
}

}  // namespace
}  // namespace nucleolus
