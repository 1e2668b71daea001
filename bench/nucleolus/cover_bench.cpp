// The exact balanced cover alone (certify/balanced_cover.hpp) on random coalition rows:
// 4n rows of n players, each player in a row with chance 1/2, a known positive
// combination as the target and its duals perturbed by 1e-10, as interior duals come out.
// Prints the seconds per n; most of it is the lifting (factors mod p, then the digits).
//
//   build/nucleolus_cover_bench [n ...]        (default 1000 2000 3000)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "certify/balanced_cover.hpp"

using namespace nucleolus;

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {1000, 2000, 3000};
  std::printf("| n | rows | seconds | cover |\n|---:|---:|---:|---|\n");
  for (int n : sizes) {
    if (n < 1) return 2;
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::vector<Wide>> rows(4 * static_cast<std::size_t>(n), std::vector<Wide>(n));
    std::vector<double> duals(rows.size());
    std::vector<mpz_class> target(n, mpz_class(0));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (Wide& e : rows[r]) e = static_cast<Wide>(random() & 1);
      const long weight = std::lround(std::ldexp(1e-3 + unit(random) * unit(random), 30));
      for (int j = 0; j < n; ++j)
        if (rows[r][j] != 0) target[j] += weight;
      duals[r] = static_cast<double>(weight) * (1 + 1e-10 * (2 * unit(random) - 1));
    }
    std::string reason;
    const auto start = std::chrono::steady_clock::now();
    const std::optional<BalancedCover> cover = ExactBalancedCover(
        n, rows.size(), [&](std::size_t i, std::vector<Wide>& out) { out = rows[i]; }, target, duals, reason);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("| %d | %zu | %.2f | %s |\n", n, rows.size(), seconds, cover ? "found" : reason.c_str());
    std::fflush(stdout);
  }
}
