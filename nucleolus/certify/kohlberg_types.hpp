// The certification of a voting game solved over player types (oracles/voting_types.hpp).
//
// Kohlberg's criterion on the count vectors. Let G be the group of permutations inside
// each type; x constant on types is G-invariant, and so are B_d and Z. If weights
// lambda > 0 on B_d and mu >= 0 on Z balance B_d (sum lambda_S 1_S + sum mu_i e_i = C 1_N),
// their average over G does too and is constant on each orbit: lambda_S = L_c / N_c for the
// N_c = prod_t binom(m_t, c_t) coalitions of count vector c, mu_i = M_t / m_t. Player i of
// type t then receives (1 / m_t) sum_c L_c c_t + M_t / m_t, since c_t / m_t of the
// coalitions of count c contain i. So B_d is balanced iff there are L_c > 0 on the count
// vectors of B_d and M_t >= 0 on the types at their bound with
//     sum_c L_c c + sum_t M_t e_t = C m,        m = (m_t) the type sizes,
// and the converse (orbit weights from L, M) is immediate. This is the criterion of
// kohlberg.hpp with R^T for R^n and m for 1_N, checked level by level the same way: with
// V = span(m, count vectors above d), the count vectors T of level d outside V need
// L_c >= 1 with sum_T L_c c + sum_Z M_t e_t in V, one exact cone test after projecting on
// an integer basis of V's orthogonal complement. Once V is R^T every later level passes.
// The count vectors are listed exactly, by decreasing excess, with the tables of
// count_search.hpp in 128-bit integers; where they tie in numbers past listing (a point
// proportional to the weights ties every minimal winning weight), a dynamic programming
// over (type, weight) finds the cheapest tied count vector under any integer cost, which
// is all the level test needs (as in kohlberg_voting.cpp per player).
#pragma once

#include <vector>

#include "certify/certify.hpp"
#include "oracles/voting_types.hpp"

namespace nucleolus {

struct TypedStructure {
  PlayerTypes Types;
  std::vector<std::vector<Counts>> CountsAtLevel;  // [LP k] the count vectors it fixed
  std::vector<int> TypesAtLowerBound;              // types fixed at x_i = v({i})
  // When set, the point is w / W proved without LPs (certify/proportional_types.hpp):
  // one weight lambda > 0 per count vector of CountsAtLevel[0], the one level.
  std::vector<mpq_class> ProportionalWeights;
};

// The exact point of the fixed count vectors, checked by the criterion above; the
// payoffs come out one per player.
Certificate CertifyTyped(const Game& game, const TypedStructure& typed, bool prenucleolus);

// The same criterion with no listing of ties (column generation over a dynamic programming
// of count vectors), the check CertifyTyped turns to when the ties are too many to list.
Certificate CertifyTypedByCounting(const Game& game, const TypedStructure& typed, bool prenucleolus);

// The listing check with its tables in doubles and each count vector's excess exact, as it
// runs where the 128-bit tables do not fit (the denominator past 100 bits, or the tables past
// 2 GiB), on any game within the tables: for tests where both run.
Certificate CertifyTypedRounded(const Game& game, const TypedStructure& typed, bool prenucleolus);

// The exact point over types alone (one payoff per type), or empty with a reason.
std::vector<mpq_class> TypedExactPoint(const TypedStructure& typed, std::string& reason,
                                       std::vector<mpq_class>* levels = nullptr);

}  // namespace nucleolus
