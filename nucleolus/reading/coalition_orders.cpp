// The three orders in which a text or .npy file lists the coalition values.
#include <bit>

#include "reading/reader_parts.hpp"

namespace nucleolus {
namespace {

// After step j, b equals C(n-k+j, j), so each division comes out exact: Binomial(5, 2) goes 1, 4,
// 10. Multiplying after dividing would lose remainders.
std::uint64_t Binomial(int n, int k) {
  if (k < 0 || k > n) return 0;
  std::uint64_t b = 1;
  for (int j = 1; j <= k; ++j) b = b * static_cast<std::uint64_t>(n - k + j) / static_cast<std::uint64_t>(j);
  return b;
}

// A shift by 64 is undefined, hence the separate case.
std::uint64_t Low(int bits) { return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1; }

}  // namespace

std::uint64_t NextLexCoalition(std::uint64_t mask, int players) {
  // A list is followed by its extension with the next player. Once it ends in player n, that
  // member goes and the one before moves up. For n = 3: {1}, {1,2}, {1,3}, {2}, {2,3}, {3}, then
  // 0; the loop repeats to step over {1,2,3}.
  const std::uint64_t grand = Low(players);
  do {
    const int last = 63 - std::countl_zero(mask);
    if (last < players - 1) {
      mask |= std::uint64_t{1} << (last + 1);
    } else {
      mask &= ~(std::uint64_t{1} << last);
      if (mask == 0) return 0;
      const int previous = 63 - std::countl_zero(mask);
      mask &= ~(std::uint64_t{1} << previous);
      mask |= std::uint64_t{1} << (previous + 1);
    }
  } while (mask == grand);
  return mask;
}

std::uint64_t LexCoalitionAt(std::uint64_t place, int players) {
  // The grand coalition would be n-th in the full order, so later places shift by one. For n = 3,
  // place 3 becomes q = 4: player 1 is taken (q = 3), player 2's two lists are skipped (q = 1),
  // player 3 is taken, giving {1,3}.
  std::uint64_t q = place < static_cast<std::uint64_t>(players) ? place : place + 1;
  std::uint64_t mask = 0;
  for (int j = 0;; ++j) {
    const std::uint64_t subtree = std::uint64_t{1} << (players - 1 - j);  // lists that begin with j here
    if (q <= subtree) {
      mask |= std::uint64_t{1} << j;
      if (--q == 0) return mask;
    } else {
      q -= subtree;
    }
  }
}

std::uint64_t NextSizeCoalition(std::uint64_t mask, int players) {
  const int size = std::popcount(mask);
  // The members n, n-1, ... at the top cannot move up.
  int top = 0;
  while (top < players && ((mask >> (players - 1 - top)) & 1)) ++top;
  // With every member at the top, this size is exhausted and the next begins with its lowest
  // members.
  if (top == size) return size == players ? 0 : Low(size + 1);
  mask &= ~(Low(top) << (players - top));
  // The highest member that can still move goes up by one and the stuck ones follow directly: for
  // n = 5, {1,4,5} becomes {2,3,4}.
  const int moved = 63 - std::countl_zero(mask);
  mask &= ~(std::uint64_t{1} << moved);
  return mask | Low(top + 1) << (moved + 1);
}

std::uint64_t SizeCoalitionAt(std::uint64_t place, int players) {
  int size = 1;
  // For n = 4, place 6 has rank 5. The four single players leave rank 1 among the pairs; {1,2} is
  // passed over, giving {1,3}.
  std::uint64_t rank = place - 1;
  while (rank >= Binomial(players, size)) rank -= Binomial(players, size++);
  // The rank-th list of `size` members in lexicographic order.
  std::uint64_t mask = 0;
  int member = 0;
  for (int slot = 0; slot < size; ++slot) {
    while (true) {
      const std::uint64_t after = Binomial(players - 1 - member, size - 1 - slot);  // lists that go on from here
      if (rank < after) break;
      rank -= after;
      ++member;
    }
    mask |= std::uint64_t{1} << member++;
  }
  return mask;
}

namespace reading {

std::uint64_t CoalitionAtPlace(ValueOrder order, std::uint64_t place, int players) {
  switch (order) {
    case ValueOrder::Binary: return place;
    case ValueOrder::Size: return SizeCoalitionAt(place, players);
    case ValueOrder::Lex: break;
  }
  // The file puts v(N) first, so the other places are one behind.
  return place == 1 ? Low(players) : LexCoalitionAt(place - 1, players);
}

std::uint64_t CoalitionAfterSlow(ValueOrder order, std::uint64_t mask, int players) {
  switch (order) {
    case ValueOrder::Binary: return mask + 1;
    case ValueOrder::Size: return NextSizeCoalition(mask, players);
    case ValueOrder::Lex: break;
  }
  return mask == Low(players) ? 1 : NextLexCoalition(mask, players);
}

}  // namespace reading
}  // namespace nucleolus
