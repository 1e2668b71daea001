// The dual cover of a game, whose prenucleolus restricted to the original players is the
// modiclus: its excesses at a point (x, x) are the excess differences e(S) - e(T) of the game
// (v*(T) - x(T) = -e(N \ T) when x(N) = v(N)), so the LP sequence and the certification of
// the prenucleolus serve it unchanged.
#include <algorithm>

#include "concepts/concept_tables.hpp"
#include "concepts/more_concepts.hpp"

namespace nucleolus {

std::vector<mpq_class> DualCoverValues(const Game& game) {
  const int n = game.Players;
  NeedPlayers(game, kModiclusPlayers,
              "the modiclus (the prenucleolus of a dual cover of 2n players)");
  const std::vector<mpq_class> v = ExactValueTable(game, "the modiclus", kModiclusPlayers);
  const std::uint64_t size = std::uint64_t{1} << n, grand = size - 1;
  std::vector<mpq_class> dual(size);  // v*(T) = v(N) - v(N \ T)
  for (std::uint64_t t = 0; t < size; ++t) dual[t] = v[grand] - v[grand & ~t];
  std::vector<mpq_class> cover(size * size);
  for (std::uint64_t t = 0; t < size; ++t)
    for (std::uint64_t s = 0; s < size; ++s)
      cover[s | (t << n)] = std::max(v[s] + dual[t], dual[s] + v[t]);
  return cover;
}

}  // namespace nucleolus
