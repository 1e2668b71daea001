#include "families/families.hpp"

#include <algorithm>
#include <bit>
#include <memory>
#include <stdexcept>
#include <string>

namespace nucleolus::families {
namespace {

// Past this the table of a game would not fit a general game (as a game file's).
constexpr int kMaxPlayers = 28;
// Assignment and spanning tree games keep a table of every coalition while they build.
constexpr int kMaxTablePlayers = 22;

void CheckPlayers(int players, int limit = kMaxPlayers) {
  if (players < 1) throw std::invalid_argument("a game has at least one player");
  if (players > limit) {
    throw std::invalid_argument(std::to_string(players) + " players; this family's table takes at most " +
                                std::to_string(limit));
  }
}

void CheckPlayer(int player, int players) {
  if (player < 0 || player >= players) {
    throw std::invalid_argument("player " + std::to_string(player + 1) + " is not one of 1.." +
                                std::to_string(players));
  }
}

std::uint64_t MaskOf(const std::vector<int>& members, int players) {
  std::uint64_t mask = 0;
  for (int i : members) {
    CheckPlayer(i, players);
    mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// Sums (or maxima) over a coalition's members from two tables of half the players each,
// so that v(S) takes two look-ups at any size.
struct SplitTables {
  int LowBits = 0;
  std::vector<mpq_class> Low, High;

  template <typename Combine>
  SplitTables(const std::vector<mpq_class>& items, const mpq_class& none, Combine combine) {
    const int n = static_cast<int>(items.size());
    LowBits = n / 2;
    Low.assign(std::size_t{1} << LowBits, none);
    High.assign(std::size_t{1} << (n - LowBits), none);
    for (std::uint64_t m = 1; m < Low.size(); ++m) {
      const int i = std::countr_zero(m);
      Low[m] = combine(Low[m & (m - 1)], items[i]);
    }
    for (std::uint64_t m = 1; m < High.size(); ++m) {
      const int i = std::countr_zero(m);
      High[m] = combine(High[m & (m - 1)], items[LowBits + i]);
    }
  }
  const mpq_class& LowOf(std::uint64_t mask) const { return Low[mask & ((1ULL << LowBits) - 1)]; }
  const mpq_class& HighOf(std::uint64_t mask) const { return High[mask >> LowBits]; }
};

mpq_class Sum(const mpq_class& a, const mpq_class& b) { return a + b; }
mpq_class Larger(const mpq_class& a, const mpq_class& b) { return a < b ? b : a; }

void CheckNonnegative(const std::vector<mpq_class>& items, const char* what) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (sgn(items[i]) < 0) {
      throw std::invalid_argument(std::string(what) + " " + std::to_string(i + 1) + " (" +
                                  items[i].get_str() + ") is negative");
    }
  }
}

}  // namespace

ValueFunction Bankruptcy(const mpq_class& estate, const std::vector<mpq_class>& claims) {
  const int n = static_cast<int>(claims.size());
  CheckPlayers(n);
  CheckNonnegative(claims, "claim");
  if (sgn(estate) < 0) throw std::invalid_argument("the estate (" + estate.get_str() + ") is negative");
  mpq_class total = 0;
  for (const mpq_class& d : claims) total += d;
  auto sums = std::make_shared<SplitTables>(claims, mpq_class(0), Sum);
  // v(S) = max(0, E - total + d(S)).
  const mpq_class base = estate - total;
  return {n, [sums, base](std::uint64_t mask) {
            mpq_class v = base + sums->LowOf(mask) + sums->HighOf(mask);
            return sgn(v) < 0 ? mpq_class(0) : v;
          }};
}

ValueFunction Airport(const std::vector<mpq_class>& costs, bool cost) {
  const int n = static_cast<int>(costs.size());
  CheckPlayers(n);
  CheckNonnegative(costs, "cost");
  auto sums = std::make_shared<SplitTables>(costs, mpq_class(0), Sum);
  auto maxima = std::make_shared<SplitTables>(costs, mpq_class(0), Larger);
  return {n, [sums, maxima, cost](std::uint64_t mask) {
            const mpq_class c = Larger(maxima->LowOf(mask), maxima->HighOf(mask));
            if (cost) return c;
            return mpq_class(sums->LowOf(mask) + sums->HighOf(mask) - c);
          }};
}

ValueFunction Glove(int players, const std::vector<int>& left, const std::vector<int>& right) {
  CheckPlayers(players);
  const std::uint64_t l = MaskOf(left, players);
  const std::uint64_t r = MaskOf(right, players);
  if (l & r) {
    throw std::invalid_argument("player " + std::to_string(std::countr_zero(l & r) + 1) +
                                " holds a left and a right glove");
  }
  return {players, [l, r](std::uint64_t mask) {
            return mpq_class(std::min(std::popcount(mask & l), std::popcount(mask & r)));
          }};
}

ValueFunction Unanimity(int players, const std::vector<int>& carrier) {
  CheckPlayers(players);
  const std::uint64_t t = MaskOf(carrier, players);
  if (t == 0) throw std::invalid_argument("the carrier of a unanimity game names no player");
  return {players, [t](std::uint64_t mask) { return mpq_class((mask & t) == t ? 1 : 0); }};
}

ValueFunction Symmetric(const std::vector<mpq_class>& bySize) {
  const int n = static_cast<int>(bySize.size());
  CheckPlayers(n);
  auto f = std::make_shared<std::vector<mpq_class>>(bySize);
  return {n, [f](std::uint64_t mask) { return (*f)[std::popcount(mask) - 1]; }};
}

ValueFunction Assignment(int buyers, int sellers, const std::vector<mpq_class>& matrix) {
  if (buyers < 1 || sellers < 1) throw std::invalid_argument("an assignment game has buyers and sellers");
  if (matrix.size() != static_cast<std::size_t>(buyers) * static_cast<std::size_t>(sellers))
    throw std::invalid_argument("the matrix has not buyers x sellers entries");
  const int n = buyers + sellers;
  CheckPlayers(n, kMaxTablePlayers);
  // v(S) by the lowest buyer b of S: unmatched, or matched with one of S's sellers.
  auto table = std::make_shared<std::vector<mpq_class>>(std::size_t{1} << n);
  const std::uint64_t buyerMask = (std::uint64_t{1} << buyers) - 1;
  for (std::uint64_t mask = 1; mask < table->size(); ++mask) {
    const std::uint64_t inBuyers = mask & buyerMask;
    if (inBuyers == 0) continue;
    const int b = std::countr_zero(inBuyers);
    const std::uint64_t rest = mask & ~(std::uint64_t{1} << b);
    mpq_class best = (*table)[rest];
    for (std::uint64_t s = rest & ~buyerMask; s; s &= s - 1) {
      const int seller = std::countr_zero(s) - buyers;
      const mpq_class& a = matrix[static_cast<std::size_t>(b) * sellers + seller];
      if (sgn(a) <= 0) continue;
      mpq_class v = a + (*table)[rest & ~(s & -s)];
      if (v > best) best = v;
    }
    (*table)[mask] = best;
  }
  return {n, [table](std::uint64_t mask) { return (*table)[mask]; }};
}

namespace {

void CheckCostMatrix(int players, const std::vector<mpq_class>& costs) {
  CheckPlayers(players, kMaxTablePlayers);
  const std::size_t m = static_cast<std::size_t>(players) + 1;
  if (costs.size() != m * m) throw std::invalid_argument("the cost matrix is not (n + 1) x (n + 1), the source first");
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < m; ++j) {
      if (costs[i * m + j] != costs[j * m + i])
        throw std::invalid_argument("the cost matrix is not symmetric at (" + std::to_string(i) + ", " +
                                    std::to_string(j) + ")");
      if (sgn(costs[i * m + j]) < 0) throw std::invalid_argument("a cost is negative");
    }
}

// Prim's tree over the source and the members of mask: its cost, and each member's
// parent (0 the source, i the player i), when asked.
mpq_class TreeCost(int players, const std::vector<mpq_class>& costs, std::uint64_t mask,
                   std::vector<int>* parent) {
  const std::size_t m = static_cast<std::size_t>(players) + 1;
  std::vector<int> nodes = {0};
  for (std::uint64_t s = mask; s; s &= s - 1) nodes.push_back(std::countr_zero(s) + 1);
  const std::size_t k = nodes.size();
  std::vector<bool> inTree(k, false);
  std::vector<mpq_class> best(k);
  std::vector<int> from(k, 0);
  inTree[0] = true;
  for (std::size_t j = 1; j < k; ++j) best[j] = costs[static_cast<std::size_t>(nodes[j])];
  mpq_class total = 0;
  for (std::size_t step = 1; step < k; ++step) {
    std::size_t next = 0;
    for (std::size_t j = 1; j < k; ++j)
      if (!inTree[j] && (next == 0 || best[j] < best[next])) next = j;
    inTree[next] = true;
    total += best[next];
    if (parent) (*parent)[nodes[next] - 1] = nodes[from[next]];
    for (std::size_t j = 1; j < k; ++j) {
      const mpq_class& c = costs[static_cast<std::size_t>(nodes[next]) * m + static_cast<std::size_t>(nodes[j])];
      if (!inTree[j] && c < best[j]) {
        best[j] = c;
        from[j] = static_cast<int>(next);
      }
    }
  }
  return total;
}

}  // namespace

ValueFunction MinimumSpanningTree(int players, const std::vector<mpq_class>& costs, bool cost) {
  CheckCostMatrix(players, costs);
  auto table = std::make_shared<std::vector<mpq_class>>(std::size_t{1} << players);
  for (std::uint64_t mask = 1; mask < table->size(); ++mask) {
    mpq_class c = TreeCost(players, costs, mask, nullptr);
    if (!cost) {
      mpq_class alone = 0;
      for (std::uint64_t s = mask; s; s &= s - 1) alone += costs[static_cast<std::size_t>(std::countr_zero(s) + 1)];
      c = alone - c;
    }
    (*table)[mask] = c;
  }
  return {players, [table](std::uint64_t mask) { return (*table)[mask]; }};
}

std::vector<mpq_class> BirdAllocation(int players, const std::vector<mpq_class>& costs) {
  CheckCostMatrix(players, costs);
  std::vector<int> parent(static_cast<std::size_t>(players), 0);
  TreeCost(players, costs, (std::uint64_t{1} << players) - 1, &parent);
  const std::size_t m = static_cast<std::size_t>(players) + 1;
  std::vector<mpq_class> pays;
  for (int i = 1; i <= players; ++i)
    pays.push_back(costs[static_cast<std::size_t>(parent[static_cast<std::size_t>(i - 1)]) * m + static_cast<std::size_t>(i)]);
  return pays;
}

mpz_class MajorityQuota(const std::vector<mpz_class>& seats, const mpq_class& share) {
  if (sgn(share) < 0 || share >= 1) throw std::invalid_argument("the share is not in [0, 1)");
  mpz_class total = 0;
  for (const mpz_class& s : seats) {
    if (sgn(s) < 0) throw std::invalid_argument("a seat count is negative");
    total += s;
  }
  const mpq_class needed = share * total;
  mpz_class quota;
  mpz_fdiv_q(quota.get_mpz_t(), needed.get_num_mpz_t(), needed.get_den_mpz_t());
  return quota + 1;
}

}  // namespace nucleolus::families
