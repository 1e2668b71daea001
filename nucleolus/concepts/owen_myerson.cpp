// The Owen value of a game with a coalition structure and the Myerson value of a game on
// a graph, exact, over every coalition's value at one denominator. Owen's formula weighs
// player i's marginal contribution to Q u T (Q a union of other blocks, T a part of i's
// own block) by r!(m-1-r)!/m! * t!(b-1-t)!/b!; the Myerson value is the Shapley value (the
// Owen value of singletons) of the graph-restricted game, v summed over the components.
#include <bit>
#include <cassert>

#include "concepts/concept_tables.hpp"
#include "concepts/more_concepts.hpp"

namespace nucleolus {
namespace {

using Mask = std::uint64_t;

mpz_class Factorial(int k) {
  mpz_class f;
  mpz_fac_ui(f.get_mpz_t(), static_cast<unsigned long>(k));
  return f;
}

// The Owen value of the integer table over the blocks (bit masks partitioning N).
std::vector<mpq_class> OwenOfTable(const IntegerTable& table, int n,
                                   const std::vector<Mask>& blocks) {
  const int m = static_cast<int>(blocks.size());
  std::vector<mpq_class> values(n);
  mpz_class marginal;
  for (int k = 0; k < m; ++k) {
    const int b = std::popcount(blocks[k]);
    std::vector<Mask> others;
    for (int l = 0; l < m; ++l)
      if (l != k) others.push_back(blocks[l]);
    // Unions of the other blocks by subset, built from the subset without its lowest bit.
    std::vector<Mask> unions(std::size_t{1} << (m - 1), 0);
    for (std::size_t r = 1; r < unions.size(); ++r)
      unions[r] = unions[r & (r - 1)] | others[std::countr_zero(r)];
    for (Mask bits = blocks[k]; bits; bits &= bits - 1) {
      const int i = std::countr_zero(bits);
      const Mask player = Mask{1} << i;
      const Mask rest = blocks[k] & ~player;
      std::vector<mpz_class> sums(static_cast<std::size_t>(m) * b, 0);  // [r][t]
      for (std::size_t r = 0; r < unions.size(); ++r) {
        const int rs = std::popcount(r);
        const Mask q = unions[r];
        for (Mask t = 0;; t = (t - rest) & rest) {
          const Mask s = q | t;
          mpz_sub(marginal.get_mpz_t(), table.Numerators[s | player].get_mpz_t(),
                  table.Numerators[s].get_mpz_t());
          sums[static_cast<std::size_t>(rs) * b + std::popcount(t)] += marginal;
          if (t == rest) break;
        }
      }
      mpz_class total = 0;
      for (int r = 0; r < m; ++r)
        for (int t = 0; t < b; ++t)
          if (sgn(sums[static_cast<std::size_t>(r) * b + t]) != 0)
            total += sums[static_cast<std::size_t>(r) * b + t] * Factorial(r) *
                     Factorial(m - 1 - r) * Factorial(t) * Factorial(b - 1 - t);
      values[i] = mpq_class(total, Factorial(m) * Factorial(b) * table.Denominator);
      values[i].canonicalize();
    }
  }
  return values;
}

}  // namespace

ConceptPoint OwenValue(const Game& game, const std::vector<std::vector<int>>& blocks) {
  NeedPlayers(game, kExactTablePlayers, "the Owen value");
  const IntegerTable table = IntegerValueTable(game);
  std::vector<Mask> masks;
  Mask covered = 0;
  for (const std::vector<int>& block : blocks) {
    Mask mask = 0;
    for (int i : block) mask |= Mask{1} << i;
    assert((mask & covered) == 0);
    covered |= mask;
    masks.push_back(mask);
  }
  assert(covered == (Mask{1} << game.Players) - 1);
  ConceptPoint p;
  p.Values = OwenOfTable(table, game.Players, masks);
  p.Method = "value table";
  return p;
}

ConceptPoint MyersonValue(const Game& game, const std::vector<std::pair<int, int>>& edges) {
  NeedPlayers(game, kExactTablePlayers, "the Myerson value");
  const int n = game.Players;
  const IntegerTable table = IntegerValueTable(game);
  std::vector<Mask> neighbours(n, 0);
  for (const auto& [a, b] : edges) {
    neighbours[a] |= Mask{1} << b;
    neighbours[b] |= Mask{1} << a;
  }
  // v^g(S): v summed over the components of S in the graph.
  IntegerTable restricted;
  restricted.Denominator = table.Denominator;
  restricted.Numerators.assign(table.Numerators.size(), 0);
  for (Mask s = 1; s < table.Numerators.size(); ++s) {
    Mask left = s;
    while (left) {
      Mask component = left & (~left + 1), frontier = component;
      while (frontier) {
        Mask reached = 0;
        for (Mask bits = frontier; bits; bits &= bits - 1)
          reached |= neighbours[std::countr_zero(bits)];
        frontier = reached & s & ~component;
        component |= frontier;
      }
      restricted.Numerators[s] += table.Numerators[component];
      left &= ~component;
    }
  }
  std::vector<Mask> singletons;
  for (int i = 0; i < n; ++i) singletons.push_back(Mask{1} << i);
  ConceptPoint p;
  p.Values = OwenOfTable(restricted, n, singletons);
  p.Method = "value table";
  return p;
}

}  // namespace nucleolus
