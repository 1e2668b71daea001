// Arithmetic modulo the Mersenne prime p = 2^61 - 1 of the settled-space and rank tests.
#pragma once

#include <cstdint>

#include "oracles/oracle.hpp"

namespace nucleolus {

// a, b < p: the sum stays below 2^62.
inline std::uint64_t AddMod(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t s = a + b;
  return s >= SettledSpace::kPrime ? s - SettledSpace::kPrime : s;
}

// a, b < p. 2^61 = 1 mod p: the high part of the product folds onto the low 61 bits.
inline std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t p = SettledSpace::kPrime;
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  std::uint64_t r = static_cast<std::uint64_t>(product & p) + static_cast<std::uint64_t>(product >> 61);
  if (r >= p) r -= p;
  return r >= p ? r - p : r;
}

// a != 0 mod p, by Fermat.
inline std::uint64_t InverseMod(std::uint64_t a) {
  std::uint64_t r = 1;
  for (std::uint64_t e = SettledSpace::kPrime - 2; e != 0; e >>= 1, a = MulMod(a, a))
    if (e & 1) r = MulMod(r, a);
  return r;
}

}  // namespace nucleolus
