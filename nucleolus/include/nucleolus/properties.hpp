// Exact properties of a game with witnesses, its core's membership test and vertices,
// the least core's set, and the exact table of values.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "nucleolus/game.hpp"

namespace nucleolus::api {

// The players the exact checks take: the properties (superadditivity looks at 3^n pairs
// of coalitions: half a second at 16), the core test, the core's vertices.
inline constexpr int kPropertyPlayers = 16;
inline constexpr int kCoreTestPlayers = 20;
inline constexpr int kCoreVertexPlayers = 10;

using Members = std::vector<int>;  // a coalition's players, from 1, increasing
using ExactPoint = std::vector<std::string>;  // x_1..x_n, exact ("p/q" or "p")

struct Property {
  std::string Name;     // as the list below names it
  bool Holds = false;   // the veto players and dummies: there are some
  std::vector<Members> Witness;  // the coalitions that break it, when it fails
  std::string Detail;   // the broken inequality with its exact numbers, or what it rests on
  std::vector<int> Players;        // veto-players and dummies: who they are
};

// In this order: superadditive, monotone, convex, essential, zero-normalised, balanced
// (core nonempty; when not, the witness is the coalitions of largest excess at the least
// core's point, which carry a balanced collection, and Detail its value), dummies
// (v(S u i) = v(S) + v({i}) for every S), simple (0/1 values, v(N) = 1, monotone); for a
// simple game also proper, strong, decisive, veto-players. Throws GameError past
// kPropertyPlayers.
NUCLEOLUS_API std::vector<Property> Properties(const Game& game);

struct CoreMembership {
  bool InCore = false;
  bool Efficient = false;   // x(N) = v(N)
  std::string Sum;          // x(N)
  Members MostViolated;     // a proper coalition of largest excess v(S) - x(S) (none for n = 1)
  std::string Excess;       // that excess; in the core when Efficient and Excess <= 0
};
// x as exact text (n numbers). Throws GameError for a wrong count or past kCoreTestPlayers.
NUCLEOLUS_API CoreMembership InCore(const Game& game, std::span<const std::string> x);

// The core's vertices, exact, sorted; empty when the core is empty. Throws GameError
// past kCoreVertexPlayers or when there are more than 20000 of them (which takes up to
// half a minute to find).
NUCLEOLUS_API std::vector<ExactPoint> CoreVertices(const Game& game);

// The least core {x : x(N) = v(N), x(S) >= v(S) - Epsilon for every proper S}, with
// Epsilon the least such number (<= 0 when the core is nonempty), and its vertices.
struct LeastCoreSet {
  std::string Epsilon;
  std::vector<ExactPoint> Vertices;
};
NUCLEOLUS_API LeastCoreSet LeastCore(const Game& game);

// v(S) of every nonempty coalition, exact, in `order` (at most 28 players).
NUCLEOLUS_API std::vector<std::string> ExactValues(const Game& game, Order order = Order::Binary);

}  // namespace nucleolus::api
