// The lifting solver against a plain rational elimination: random square systems, direct
// and transposed, small and huge entries and right-hand sides, ill-conditioned ones with
// large denominators, and the rows it must refuse.
#include "certify/exact_lifting.hpp"

#include <gtest/gtest.h>

#include <random>

namespace nucleolus {
namespace {

using Matrix = std::vector<std::vector<Wide>>;

// x with A x = b by Gauss-Jordan over mpq; empty when A is singular.
std::vector<mpq_class> Reference(const Matrix& a, const std::vector<mpz_class>& b) {
  const int n = static_cast<int>(a.size());
  std::vector<std::vector<mpq_class>> m(n, std::vector<mpq_class>(n + 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m[i][j] = mpq_class(WideToMpz(a[i][j]));
    m[i][n] = mpq_class(b[i]);
  }
  for (int c = 0; c < n; ++c) {
    int p = c;
    while (p < n && sgn(m[p][c]) == 0) ++p;
    if (p == n) return {};
    std::swap(m[p], m[c]);
    for (int i = 0; i < n; ++i) {
      if (i == c || sgn(m[i][c]) == 0) continue;
      const mpq_class f = m[i][c] / m[c][c];
      for (int j = c; j <= n; ++j) m[i][j] -= f * m[c][j];
    }
  }
  std::vector<mpq_class> x(n);
  for (int i = 0; i < n; ++i) x[i] = m[i][n] / m[i][i];
  return x;
}

Matrix Transposed(const Matrix& a) {
  Matrix t(a[0].size(), std::vector<Wide>(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < a[i].size(); ++j) t[j][i] = a[i][j];
  return t;
}

std::vector<mpq_class> Fractions(const ExactSolution& x) {
  std::vector<mpq_class> out;
  for (const mpz_class& num : x.Numerators) {
    out.emplace_back(num, x.Denominator);
    out.back().canonicalize();
  }
  return out;
}

struct Case {
  const char* Name;
  int N;
  Wide Base;       // entries Base + uniform in [0, Spread]
  int Spread;
  int RhsBits;     // right-hand sides near 2^RhsBits / k
};

TEST(ExactLifting, SolvesRandomSystemsBothWays) {
  const Case cases[] = {
      {"one unknown", 1, -5, 10, 10},
      {"coalition rows", 30, 0, 1, 4},
      {"signed small", 25, -3, 6, 100},
      {"huge right-hand sides", 12, -1, 2, 400},
      {"entries past the 126-bit products", 8, Wide{1} << 100, 5, 20},
      // More digits than twice the unknowns: each digit from S's inverse mod p.
      {"many digits per unknown", 40, 0, 1, 4000},
  };
  std::mt19937_64 random(12345);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int trial = 0; trial < 5; ++trial) {
      std::uniform_int_distribution<int> pick(0, c.Spread);
      Matrix a(c.N, std::vector<Wide>(c.N));
      for (auto& row : a)
        for (Wide& e : row) e = c.Base + pick(random);
      std::vector<mpz_class> b(c.N);
      for (mpz_class& e : b)
        e = (mpz_class(1) << c.RhsBits) / (1 + static_cast<long>(random() % 1000)) - static_cast<long>(random() % 7);
      const std::vector<mpq_class> direct = Reference(a, b);
      if (direct.empty()) continue;  // singular draw
      LiftingSolver solver(c.N);
      for (const auto& row : a) ASSERT_TRUE(solver.Offer(row));
      const std::optional<ExactSolution> x = solver.Solve(b, false);
      ASSERT_TRUE(x.has_value());
      EXPECT_EQ(Fractions(*x), direct);
      const std::optional<ExactSolution> xt = solver.Solve(b, true);
      ASSERT_TRUE(xt.has_value());
      EXPECT_EQ(Fractions(*xt), Reference(Transposed(a), b));
    }
  }
}

// Coalition rows of 60 players: denominators of about det S, far past 64 bits, which
// the lifting reaches through its checkpoints.
TEST(ExactLifting, LargeDeterminantsNeedManyDigits) {
  const int n = 60;
  std::mt19937_64 random(99);
  Matrix a(n, std::vector<Wide>(n));
  for (auto& row : a)
    for (Wide& e : row) e = static_cast<Wide>(random() & 1);
  std::vector<mpz_class> b(n, mpz_class(0));
  b[0] = 1;
  const std::vector<mpq_class> reference = Reference(a, b);
  ASSERT_FALSE(reference.empty());
  LiftingSolver solver(n);
  for (const auto& row : a) ASSERT_TRUE(solver.Offer(row));
  const std::optional<ExactSolution> x = solver.Solve(b, false);
  ASSERT_TRUE(x.has_value());
  EXPECT_EQ(Fractions(*x), reference);
  EXPECT_GT(mpz_sizeinbase(x->Denominator.get_mpz_t(), 2), 64u);
}

TEST(ExactLifting, KeepsOnlyIndependentRows) {
  LiftingSolver solver(3);
  EXPECT_TRUE(solver.Offer({1, 1, 0}));
  EXPECT_TRUE(solver.Offer({0, 1, 1}));
  EXPECT_FALSE(solver.Offer({1, 2, 1}));   // their sum
  EXPECT_FALSE(solver.Offer({0, 0, 0}));
  EXPECT_EQ(solver.Rank(), 2);
  EXPECT_FALSE(solver.Solve({1, 1}, false).has_value());  // not square yet
  EXPECT_TRUE(solver.Offer({1, 0, 1}));
  EXPECT_FALSE(solver.Offer({5, 6, 7}));   // full: nothing more is kept
  const std::optional<ExactSolution> x = solver.Solve({2, 3, 4}, false);
  ASSERT_TRUE(x.has_value());
  EXPECT_EQ(Fractions(*x), (std::vector<mpq_class>{mpq_class(3, 2), mpq_class(1, 2), mpq_class(5, 2)}));
}

// The determined system of many rows: every row must hold, and a row the prime cannot see
// (a multiple of 2^31 - 1) leaves the rank short, so the caller's elimination decides.
TEST(ExactLifting, DeterminedSystemsCheckEveryRow) {
  const std::vector<std::vector<Wide>> rows = {{1, 1, 0}, {0, 1, 1}, {1, 2, 1}, {1, 0, 1}, {2, 1, 1}};
  const auto row = [&](std::size_t i, std::vector<Wide>& out) { out = rows[i]; };
  // x = (1/2, 1/3, 1/4): every right-hand side consistent.
  std::vector<mpq_class> rhs = {mpq_class(5, 6), mpq_class(7, 12), mpq_class(17, 12), mpq_class(3, 4),
                                mpq_class(19, 12)};
  const std::optional<std::vector<mpq_class>> x = SolveDeterminedSystem(3, rows.size(), row, rhs);
  ASSERT_TRUE(x.has_value());
  EXPECT_EQ(*x, (std::vector<mpq_class>{mpq_class(1, 2), mpq_class(1, 3), mpq_class(1, 4)}));
  rhs.back() += mpq_class(1, 1000000);  // the last row, never kept, contradicts the rest
  EXPECT_FALSE(SolveDeterminedSystem(3, rows.size(), row, rhs).has_value());

  const Wide p = 2147483647;
  const std::vector<std::vector<Wide>> blind = {{p, 0}, {0, 1}};
  const auto blindRow = [&](std::size_t i, std::vector<Wide>& out) { out = blind[i]; };
  EXPECT_FALSE(SolveDeterminedSystem(2, blind.size(), blindRow, {mpq_class(1), mpq_class(1)}).has_value());
  LiftingSolver solver(2);
  EXPECT_FALSE(solver.Offer(blind[0]));
  EXPECT_TRUE(solver.Offer(blind[1]));
}

}  // namespace
}  // namespace nucleolus
