// The vertices of the core {x : x(N) = v(N), x(S) >= v(S) - shift for every proper S},
// exactly, by the double description method: the imputation simplex (the singletons'
// constraints) cut by one coalition's constraint after another. shift = 0 is the core,
// shift = epsilon the least core's set (the epsilon-core).
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <vector>

#include "properties/exact_table.hpp"

namespace nucleolus::properties {

inline constexpr int kCoreVertexPlayers = 10;
inline constexpr std::size_t kMaxCoreVertices = 20000;  // refused past this (10! marginal vectors)

// Sorted lexicographically; empty when the set is empty. std::invalid_argument past
// kCoreVertexPlayers or kMaxCoreVertices.
std::vector<std::vector<mpq_class>> CoreVertices(const ExactTable& table, const mpq_class& shift);

}  // namespace nucleolus::properties
