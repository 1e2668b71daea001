#include "concepts/concept_tables.hpp"

#include <algorithm>
#include <bit>

#include "concepts/more_concepts.hpp"
#include "concepts/power_values.hpp"
#include "game/double_decimal.hpp"
#include "game/exact_numbers.hpp"
#include "game/voting_rule.hpp"
#include "game_file.hpp"
#include "reading/game_reader.hpp"

namespace nucleolus {
namespace {

constexpr int kLowBits = 12;  // the winning table's blocks of low masks

}  // namespace

void RefuseConcept(const Game& game, const std::string& message) {
  throw GameReadError(common::EscapeForMessage(game.Source) + ": " + message);
}

void NeedPlayers(const Game& game, int limit, const std::string& what) {
  if (game.Players <= limit) return;
  RefuseConcept(game, what + " takes at most " + std::to_string(limit) + " players, not " +
                          std::to_string(game.Players));
}

std::vector<mpq_class> ExactValueTable(const Game& game, const char* what, int limit) {
  NeedPlayers(game, limit, std::string(what) + " (over every coalition's value)");
  if (game.Kind == GameKind::General && game.ExactValues.Shortest) return ShortestDecimals(game.Values);  // on every core
  const std::size_t size = std::size_t{1} << game.Players;
  std::vector<mpq_class> table(size);
  if (game.Kind == GameKind::General) {
    for (std::size_t s = 1; s < size; ++s) table[s] = ExactNumber(game.ExactValues, game.Values, s);
    return table;
  }
  const std::vector<std::uint8_t> wins = WinningTable(game);
  for (std::size_t s = 0; s < size; ++s) table[s] = wins[s];
  return table;
}

IntegerTable IntegerValueTable(const Game& game) {
  const std::vector<mpq_class> values = ExactValueTable(game, "this concept");
  IntegerTable table;
  for (const mpq_class& v : values)
    mpz_lcm(table.Denominator.get_mpz_t(), table.Denominator.get_mpz_t(), v.get_den_mpz_t());
  table.Numerators.reserve(values.size());
  for (const mpq_class& v : values)
    table.Numerators.push_back(v.get_num() * (table.Denominator / v.get_den()));
  return table;
}

bool ScaledIntegerWeights(const Game& game, std::vector<std::int64_t>& weights,
                          std::int64_t& quota) {
  return !game.Rule && IntegerVoting(game, weights, quota);
}

std::vector<std::uint8_t> WinningTable(const Game& game) {
  NeedPlayers(game, kIndexListPlayers, "listing a voting game's coalitions");
  const int n = game.Players;
  const std::size_t size = std::size_t{1} << n;
  std::vector<std::uint8_t> wins(size, 0);
  if (game.Rule) {
    const FlatRule rule(*game.Rule);
    const std::size_t block = std::min<std::size_t>(size, std::size_t{1} << 11);
    for (std::size_t first = 0; first < size; first += block)
      rule.PassBlock(first, block, wins.data() + first);
  } else {
    std::vector<std::int64_t> w;
    std::int64_t q = 0;
    if (!ScaledIntegerWeights(game, w, q))
      RefuseConcept(game, "the weights need more than 62 bits as integers");
    // A mask's weight is its low part's plus its high part's, each from a small table.
    const int low = std::min(n, kLowBits);
    std::vector<std::int64_t> lowSum(std::size_t{1} << low, 0),
        highSum(std::size_t{1} << (n - low), 0);
    for (std::size_t m = 1; m < lowSum.size(); ++m)
      lowSum[m] = lowSum[m & (m - 1)] + w[std::countr_zero(m)];
    for (std::size_t m = 1; m < highSum.size(); ++m)
      highSum[m] = highSum[m & (m - 1)] + w[low + std::countr_zero(m)];
    const std::size_t lowMask = lowSum.size() - 1;
    for (std::size_t m = 0; m < size; ++m) wins[m] = lowSum[m & lowMask] + highSum[m >> low] >= q;
  }
  wins[size - 1] = 1;
  return wins;
}

}  // namespace nucleolus
