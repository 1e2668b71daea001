// Settled spaces for the oracle tests, built apart from the solver's own: random vectors
// mod p of the null space of some fixed rows, by plain Gauss-Jordan elimination.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "oracles/oracle.hpp"

namespace nucleolus::testing_mod_p {

constexpr std::uint64_t kP = SettledSpace::kPrime;

inline std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % kP);
}
inline std::uint64_t SubMod(std::uint64_t a, std::uint64_t b) {
  return a >= b ? a - b : a + kP - b;
}
inline std::uint64_t InverseMod(std::uint64_t a) {
  std::uint64_t result = 1;
  for (std::uint64_t e = kP - 2; e != 0; e >>= 1, a = MulMod(a, a))
    if (e & 1) result = MulMod(result, a);
  return result;
}

// The 0/1 row of a coalition.
inline std::vector<std::uint64_t> Incidence(int n, std::uint64_t mask) {
  std::vector<std::uint64_t> row(n);
  for (int i = 0; i < n; ++i) row[i] = mask >> i & 1;
  return row;
}

// `count` random vectors mod p orthogonal to every row, as the solver keeps them for its
// fixed rows; when the rows have rank n, zero vectors (every coalition settled).
inline SettledSpace NullSpace(int n, std::vector<std::vector<std::uint64_t>> rows, int count,
                              std::mt19937_64& rng) {
  std::vector<int> pivotOf(n, -1);
  std::size_t rank = 0;
  for (int c = 0; c < n && rank < rows.size(); ++c) {
    std::size_t p = rank;
    while (p < rows.size() && rows[p][c] == 0) ++p;
    if (p == rows.size()) continue;
    std::swap(rows[p], rows[rank]);
    const std::uint64_t inv = InverseMod(rows[rank][c]);
    for (std::uint64_t& v : rows[rank]) v = MulMod(v, inv);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == rank || rows[r][c] == 0) continue;
      const std::uint64_t f = rows[r][c];
      for (int j = 0; j < n; ++j) rows[r][j] = SubMod(rows[r][j], MulMod(f, rows[rank][j]));
    }
    pivotOf[c] = static_cast<int>(rank++);
  }
  SettledSpace space;
  space.Players = n;
  std::uniform_int_distribution<std::uint64_t> any(0, kP - 1);
  for (int d = 0; d < count; ++d) {
    std::vector<std::uint64_t> v(n, 0);
    for (int c = 0; c < n; ++c)
      if (pivotOf[c] < 0) v[c] = any(rng);
    for (int c = 0; c < n; ++c) {
      if (pivotOf[c] < 0) continue;
      std::uint64_t s = 0;
      for (int j = 0; j < n; ++j)
        if (pivotOf[j] < 0) s = (s + MulMod(rows[pivotOf[c]][j], v[j])) % kP;
      v[c] = SubMod(0, s);
    }
    space.Directions.push_back(v);
  }
  return space;
}

// The same for coalitions given as masks.
inline SettledSpace NullSpace(int n, const std::vector<std::uint64_t>& masks, int count,
                              std::mt19937_64& rng) {
  std::vector<std::vector<std::uint64_t>> rows;
  for (std::uint64_t m : masks) rows.push_back(Incidence(n, m));
  return NullSpace(n, std::move(rows), count, rng);
}

}  // namespace nucleolus::testing_mod_p
