// The LP sequence of a voting game over player types: one payoff y_t per type (the
// nucleolus pays symmetric players equally, see oracles/voting_types.hpp) and one row per
// count vector,
//     minimise t  subject to  c.y + t >= v(c) (generated),  c.y + t_j = v(c) (fixed by LP j),
//                             m.y = 1,  y_t >= v({i}) for i of type t,
// with the fixing rules of solver.hpp. The LPs have T + 1 columns however many players
// there are; the answer comes out one payoff per player.
#pragma once

#include <optional>
#include <string>

#include "oracles/voting_types.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {

// The types when the typed path pays for this game: a voting game of nonnegative weights
// of at least 40 players, at most an eighth as many types as players (or at most 8 types),
// and count tables within kTypedMaxTableCells (see typed_sequence.cpp).
std::optional<PlayerTypes> TypesWorthUsing(const Game& game);

// The types whenever the typed path can take the game, whether or not it pays: some
// players share a weight, and the count tables fit or the count vectors can be listed.
std::optional<PlayerTypes> TypesThatFit(const Game& game);

// Why TypesWorthUsing turns this game down, in words for a user: a voting game past
// kMaxPerPlayerVotingPlayers players is solved over its types or not at all.
std::string WhyNotTyped(const Game& game);

// The point w / W, proved by a cover of count vectors of weight Q, for a game of few types
// that TypesWorthUsing turns down for its count tables alone: one reachability table of
// (T + 1)(Q + 1) bits suffices (oracles/quota_counts.hpp). Nothing when there is no cover.
std::optional<Result> SolveProportionalPastTables(const Game& game, const Options& options);

// The sequence over the types; it tries the point w / W and its cover first. result.Fixed.Typed carries what the certification needs.
Result SolveTyped(const Game& game, const Options& options, const PlayerTypes& types);

}  // namespace nucleolus
