// The classic families of TU games, built as games of the library. Numbers are exact
// text as in Game::FromValues ("3", "2.5", "8/3"); players are numbered from 1. A family
// with a table of values takes at most 28 players (22 when its values are not all
// integers, and for assignment and spanning tree games, which build from a full table);
// the apex and majority games are voting rules of any size.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "nucleolus/game.hpp"

namespace nucleolus::api::families {

// v(S) = max(0, E - d(N \ S)); the nucleolus is the Talmud rule (Aumann and Maschler 1985).
NUCLEOLUS_API Game Bankruptcy(const std::string& estate, std::span<const std::string> claims);
// Runway costs c_i: the savings game v(S) = sum_{i in S} c_i - max_{i in S} c_i, or with
// cost the cost game c(S) = max_{i in S} c_i (Littlechild and Owen 1973).
NUCLEOLUS_API Game Airport(std::span<const std::string> costs, bool cost = false);
// v(S) = min(|S cap L|, |S cap R|); players beyond both lists up to `players` hold none.
NUCLEOLUS_API Game Glove(int players, std::span<const int> left, std::span<const int> right);
// v(S) = 1 when S contains every player of the carrier, else 0.
NUCLEOLUS_API Game Unanimity(int players, std::span<const int> carrier);
// Player 1 the apex; S wins when it holds the apex and another player, or all the others:
// the voting game [n - 1; n - 2, 1, ..., 1], of any size.
NUCLEOLUS_API Game Apex(int players);
// v(S) = f(|S|), bySize[k - 1] = f(k) for k = 1..n.
NUCLEOLUS_API Game Symmetric(std::span<const std::string> bySize);
// Buyers 1..m and sellers m+1..m+k; matrix row-major (m rows of k); v(S) = the largest
// total of max(0, a_bs) over the matchings of S's buyers with S's sellers.
NUCLEOLUS_API Game Assignment(int buyers, int sellers, std::span<const std::string> matrix);
// Players 1..n, the source 0; costs (n + 1) x (n + 1) row-major, symmetric, nonnegative.
// The savings game v(S) = sum_{i in S} c_0i - c(S), or with cost the cost game c(S) =
// the cost of a cheapest tree spanning S and the source.
NUCLEOLUS_API Game MinimumSpanningTree(int players, std::span<const std::string> costs, bool cost = false);
// Bird's allocation of the cost game (1976): each player pays the edge that joins it to
// the source's side in a cheapest spanning tree; exact text.
NUCLEOLUS_API std::vector<std::string> BirdAllocation(int players, std::span<const std::string> costs);
// A weighted majority game: S wins when its seats are more than share x all seats
// (share in [0, 1), e.g. "1/2"; integer seats).
NUCLEOLUS_API Game Majority(std::span<const std::string> seats, const std::string& share);

}  // namespace nucleolus::api::families
