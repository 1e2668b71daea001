// The classic families of TU games as value functions v(S) of a coalition's bit mask
// (bit i is player i + 1), exact. Each checks its data and throws std::invalid_argument
// with the message a user reads.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace nucleolus::families {

// v(S) for masks 1 .. 2^n - 1 of a game of `Players`.
struct ValueFunction {
  int Players = 0;
  std::function<mpq_class(std::uint64_t)> Value;
};

// v(S) = max(0, E - d(N \ S)): what S is left once the others' claims are met.
ValueFunction Bankruptcy(const mpq_class& estate, const std::vector<mpq_class>& claims);
// Cost game c(S) = max_{i in S} c_i; savings game v(S) = sum_{i in S} c_i - c(S).
ValueFunction Airport(const std::vector<mpq_class>& costs, bool cost);
// v(S) = min(|S cap L|, |S cap R|); left and right hold 0-based players.
ValueFunction Glove(int players, const std::vector<int>& left, const std::vector<int>& right);
// v(S) = 1 when S contains the carrier T (0-based players), else 0.
ValueFunction Unanimity(int players, const std::vector<int>& carrier);
// v(S) = f(|S|), bySize[k - 1] = f(k).
ValueFunction Symmetric(const std::vector<mpq_class>& bySize);
// Buyers 1..m, sellers m+1..m+k; v(S) = the largest total of max(0, a_bs) over the
// matchings of S's buyers with S's sellers. matrix row-major, m rows of k.
ValueFunction Assignment(int buyers, int sellers, const std::vector<mpq_class>& matrix);
// Players 1..n and the source 0; costs row-major (n + 1) x (n + 1), symmetric. Cost game
// c(S) = the cheapest tree spanning S and the source; savings v(S) = sum c_0i - c(S).
ValueFunction MinimumSpanningTree(int players, const std::vector<mpq_class>& costs, bool cost);

// Bird's allocation: each player pays the edge towards the source on its path in one
// cheapest spanning tree of all players (a core point of the cost game).
std::vector<mpq_class> BirdAllocation(int players, const std::vector<mpq_class>& costs);

// The quota of a majority: the least integer seat count above share x total (share in
// [0, 1)); the seats are integers.
mpz_class MajorityQuota(const std::vector<mpz_class>& seats, const mpq_class& share);

}  // namespace nucleolus::families
