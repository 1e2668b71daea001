// Rows of bits over weights: bit x set when some choice of players (or counts) makes
// weight x, the subset-sum tables the seeds and the count draws walk back through.
#pragma once

#include <cstdint>

namespace nucleolus {

// row |= row << shift, the bits past the row's last word dropped. From the top word down,
// so that every word read is still the old one.
inline void OrShifted(std::uint64_t* row, std::int64_t words, std::int64_t shift) {
  const std::int64_t whole = shift / 64;
  const int bits = static_cast<int>(shift % 64);
  for (std::int64_t i = words - 1; i >= whole; --i) {
    std::uint64_t v = row[i - whole] << bits;
    if (bits != 0 && i - whole >= 1) v |= row[i - whole - 1] >> (64 - bits);
    row[i] |= v;
  }
}

}  // namespace nucleolus
