// The searches of a one-rule voting game answered by meeting in the middle: the players
// split into two halves A and B, each half's 2^(n/2) subsets listed with their exact weight
// and scaled payoff, and every question answered for each subset a of A by a range query
// over B's subsets (sorted by weight, a Fenwick tree over their payoffs' ranks). Its work
// grows as 2^(n/2) whatever the payoffs, where the branch and bound's LP bound no longer
// prunes (payoffs nearly proportional to the weights); its memory too, so it refuses a
// game whose lists would pass kMeetInMiddleBytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "certify/kohlberg.hpp"

namespace nucleolus {

// The lists' memory at most: the machine is shared, and past it (50 players, 3.6 GB) a
// search takes minutes where refusing takes seconds.
inline constexpr std::size_t kMeetInMiddleBytes = std::size_t{3} << 30;
// A level's coalitions listed once for all its cost questions when there are at most this
// many; past it, each question sweeps instead.
inline constexpr std::size_t kMeetInMiddleListed = std::size_t{1} << 22;

// The bytes the lists and trees of an n-player search take, each value of `valueBytes`.
std::size_t MeetInMiddleBytes(int n, std::size_t valueBytes = sizeof(std::int64_t));

// The search over players of weights `weight` (by player, >= 0, sum < 2^62), payoffs X (by
// player, D + sum |X_i| < 2^62) and quota Q > 0; nullptr when its memory would pass
// kMeetInMiddleBytes. A cost vector with sum |c_i| >= 2^126 makes a search throw
// SearchGaveUp. listUpTo: the coalitions a level's list holds at most (0: every question
// sweeps).
std::unique_ptr<CoalitionSearch> MakeMeetInMiddleSearch(const std::vector<std::int64_t>& weight,
                                                        const std::vector<std::int64_t>& X, std::int64_t quota,
                                                        std::int64_t D, std::size_t listUpTo = kMeetInMiddleListed);

// The same in integers T of any width (__int128, mpz_class), each value taking about
// valueBytes (GMP's limbs too): weights >= 0, quota > 0, any D and X.
template <class T>
std::unique_ptr<CoalitionSearchOf<T>> MakeMeetInMiddleSearchOf(const std::vector<T>& weight, const std::vector<T>& X,
                                                                const T& quota, const T& D, std::size_t valueBytes,
                                                                std::size_t listUpTo = kMeetInMiddleListed);

}  // namespace nucleolus
