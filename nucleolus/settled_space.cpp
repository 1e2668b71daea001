/*
 * A coalition is settled when its members' entries sum to zero modulo kPrime in every direction,
 * as the empty one's do.
 */
#include "oracle.hpp"

namespace nucleolus {

bool SettledSpace::IsSettled(const Coalition& s) const {
  for (const std::vector<std::uint64_t>& d : Directions) {
    std::uint64_t sum = 0;
    for (int i = 0; i < Players; ++i) {
      if (!s.Has(i)) continue;
      sum += d[i];
      if (sum >= kPrime) sum -= kPrime;
    }
    if (sum != 0) return false;
  }
  return true;
}

}  // namespace nucleolus
