// A coalition of any number of players, as a bit set.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace nucleolus {

// Player i (0-based) is bit i % 64 of word i / 64. General games (n <= 28) use one word;
// voting games of hundreds of players use several.
struct Coalition {
  std::vector<std::uint64_t> Words;  // ceil(n / 64) words, unused high bits zero

  Coalition() = default;
  explicit Coalition(int players) : Words((players + 63) / 64, 0) {}
  static Coalition FromMask(int players, std::uint64_t mask) {
    Coalition s(players);
    s.Words[0] = mask;
    return s;
  }

  bool Has(int i) const { return (Words[i >> 6] >> (i & 63)) & 1u; }
  void Add(int i) { Words[i >> 6] |= std::uint64_t{1} << (i & 63); }
  void Remove(int i) { Words[i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }
  int Size() const {
    int size = 0;
    for (std::uint64_t w : Words) size += std::popcount(w);
    return size;
  }
  std::uint64_t Mask() const { return Words.empty() ? 0 : Words[0]; }  // n <= 64 only

  bool operator==(const Coalition&) const = default;
  auto operator<=>(const Coalition&) const = default;
};

}  // namespace nucleolus
