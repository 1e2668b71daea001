// Count vectors of weight exactly the quota, drawn at random: the coalitions every winning
// one weighs at least, so at the point proportional to the weights they are the ones of
// least payoff (see certify/proportional_types.hpp for what they prove there).
//
// A table of the weights reachable by each suffix of types (types in a shuffled order,
// 0 <= c_t <= m_t), one bit per (suffix, weight) up to the quota (or up to W - Q where that
// is smaller, the draws then being the complements), lets every draw walk
// from the first type to the last without a dead end: each c_t is taken nearest to a
// binomial draw of mean m_t times the weight still to place over the weight still
// available, among the counts from which the rest can still make the quota exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "oracles/voting_types.hpp"

namespace nucleolus {

// The reachability tables at most, in bits (512 MiB).
inline constexpr std::int64_t kMaxQuotaTableBits = std::int64_t{1} << 32;

// Bits one reachability table of these types needs: (types + 1) (min(Q, W - Q) + 1).
std::int64_t QuotaTableBits(const PlayerTypes& types);

// Up to `perTable` distinct proper count vectors of weight exactly the quota from each of
// `tables` tables (each over its own order of the types), all distinct, in the order drawn;
// empty when none exists, nothing when a table would pass kMaxQuotaTableBits.
std::optional<std::vector<Counts>> DrawQuotaCounts(const PlayerTypes& types, int tables, int perTable,
                                                   std::uint64_t seed);

}  // namespace nucleolus
