#include "properties/exact_table.hpp"

#include <bit>
#include <stdexcept>

#include "game/exact_numbers.hpp"

namespace nucleolus::properties {

ExactTable MakeExactTable(const Game& game, int maxPlayers, const std::string& what) {
  const int n = game.Players;
  if (n > maxPlayers) {
    throw std::invalid_argument(what + " takes games of at most " + std::to_string(maxPlayers) +
                                " players (this one has " + std::to_string(n) + ")");
  }
  ExactVotingData voting;
  if (game.Kind == GameKind::Voting && !game.Rule) voting = ExactVotingNumbers(game);
  const std::uint64_t size = std::uint64_t{1} << n;
  std::vector<mpq_class> values(size);
  ExactTable table;
  table.Players = n;
  for (std::uint64_t mask = 1; mask < size; ++mask) {
    values[mask] = ExactValue(game, &voting, Coalition::FromMask(n, mask));
    if (values[mask].get_den() != 1) mpz_lcm(table.Denominator.get_mpz_t(), table.Denominator.get_mpz_t(),
                                             values[mask].get_den_mpz_t());
  }
  table.Scaled.resize(size);
  for (std::uint64_t mask = 1; mask < size; ++mask) {
    table.Scaled[mask] = values[mask].get_num() * (table.Denominator / values[mask].get_den());
  }
  return table;
}

std::vector<int> CoalitionPlayers(std::uint64_t mask) {
  std::vector<int> players;
  for (; mask; mask &= mask - 1) players.push_back(std::countr_zero(mask) + 1);
  return players;
}

std::string CoalitionText(std::uint64_t mask) {
  std::string text = "{";
  for (int i : CoalitionPlayers(mask)) {
    if (text.size() > 1) text += ',';
    text += std::to_string(i);
  }
  text += '}';
  return text;
}

}  // namespace nucleolus::properties
