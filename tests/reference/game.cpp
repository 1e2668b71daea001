/*
 * Builds exact rational games as tables indexed by player bitmask, with player j at bit j - 1,
 * from numbers in memory or in a file. General games are stored in files as v(N) followed by the
 * proper coalitions in the order Walk generates. GeneralGame and GeneralGameNumbers both take that
 * order from CoalitionOrder, so each undoes the other.
 */
#include <fstream>
#include <stdexcept>

#include "reference.hpp"

namespace reference {
namespace {

// A game table has 2^n rationals, so 24 players already mean 16777216 entries.
constexpr int kMostPlayers = 24;

void CheckPlayerCount(int n) {
  if (n < 1 || n > kMostPlayers) throw std::invalid_argument("player count out of range");
}

// Depth-first preorder: a coalition comes before its extensions by higher-numbered players. For n
// = 3 the masks are 1, 3, 5, 2, 6, 4; the grand coalition 7 is reached but not stored.
void Walk(int n, Coalition s, int first, std::vector<Coalition>& order) {
  const Coalition grand = (Coalition(1) << n) - 1;
  for (int j = first; j <= n; ++j) {
    const Coalition t = s | (Coalition(1) << (j - 1));
    if (t != grand) order.push_back(t);
    Walk(n, t, j + 1, order);
  }
}

}  // namespace

Game VotingGame(const mpq_class& quota, const std::vector<mpq_class>& weights) {
  Game game;
  game.playerCount = int(weights.size());
  CheckPlayerCount(game.playerCount);
  const Coalition grand = game.Grand();
  game.values.assign(std::size_t(grand) + 1, mpq_class(0));
  std::vector<mpq_class> weightSum(std::size_t(grand) + 1, mpq_class(0));
  for (Coalition s = 1; s <= grand; ++s) {
    // Removing the lowest player leaves a smaller mask whose sum is already known: for s = 6,
    // weightSum[6] = weightSum[4] + weights[1].
    const Coalition lowest = s & (~s + 1);
    weightSum[s] = weightSum[s ^ lowest] + weights[__builtin_ctz(lowest)];
    game.values[s] = weightSum[s] >= quota ? 1 : 0;
  }
  // The grand coalition wins even when the quota exceeds the total weight. The empty one stays 0
  // even for a quota of 0, as the loop starts at 1.
  game.values[grand] = 1;
  return game;
}

Game VotingGame(long long quota, const std::vector<long long>& weights) {
  std::vector<mpq_class> exact;
  // Goes through decimal text because the GMP classes have no long long constructor.
  for (long long w : weights) exact.emplace_back(mpz_class(std::to_string(w), 10));
  return VotingGame(mpq_class(mpz_class(std::to_string(quota), 10)), exact);
}

std::vector<Coalition> CoalitionOrder(int n) {
  CheckPlayerCount(n);
  std::vector<Coalition> order;
  order.reserve((std::size_t(1) << n) - 2);
  Walk(n, 0, 1, order);
  return order;
}

Coalition CoalitionAtPosition(int n, std::size_t position) {
  const std::vector<Coalition> order = CoalitionOrder(n);
  if (position < 1 || position > order.size()) throw std::out_of_range("coalition position");
  return order[position - 1];
}

std::size_t CoalitionPosition(int n, Coalition s) {
  const std::vector<Coalition> order = CoalitionOrder(n);
  // Positions count from 1. The empty and grand coalitions are not in the order, so they end in
  // the throw.
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (order[k] == s) return k + 1;
  }
  throw std::out_of_range("not a proper coalition");
}

Game GeneralGame(const std::vector<mpq_class>& fileNumbers) {
  int n = 0;
  while (n <= kMostPlayers && (std::size_t(1) << n) - 1 < fileNumbers.size()) ++n;
  // Here n is the smallest count that could fit: 7 numbers give n = 3, while 6 also stop at 3 and
  // fail the equality. Empty input leaves n = 0.
  if (n < 1 || n > kMostPlayers || (std::size_t(1) << n) - 1 != fileNumbers.size()) {
    throw std::invalid_argument("general game: count of numbers is not 2^n - 1");
  }
  Game game;
  game.playerCount = n;
  game.values.assign(std::size_t(1) << n, mpq_class(0));
  game.values[game.Grand()] = fileNumbers[0];
  const std::vector<Coalition> order = CoalitionOrder(n);
  for (std::size_t k = 0; k < order.size(); ++k) game.values[order[k]] = fileNumbers[k + 1];
  return game;
}

std::vector<mpq_class> GeneralGameNumbers(const Game& game) {
  std::vector<mpq_class> numbers{game.Value(game.Grand())};
  for (Coalition s : CoalitionOrder(game.playerCount)) numbers.push_back(game.Value(s));
  return numbers;
}

std::vector<mpq_class> ReadNumbers(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::vector<mpq_class> numbers;
  std::string token;
  while (file >> token) {
    const std::optional<mpq_class> value = ParseDecimal(token);
    if (!value) throw std::runtime_error(path + ": not a number: " + token);
    numbers.push_back(*value);
  }
  // Extraction stops at end of file and on a read error alike; bad() tells them apart.
  if (file.bad()) throw std::runtime_error("cannot read " + path);
  return numbers;
}

Game ReadVotingGameFile(const std::string& path) {
  const std::vector<mpq_class> numbers = ReadNumbers(path);
  if (numbers.size() < 2) throw std::runtime_error(path + ": a voting game needs q and weights");
  return VotingGame(numbers[0], std::vector<mpq_class>(numbers.begin() + 1, numbers.end()));
}

Game ReadGeneralGameFile(const std::string& path) {
  const std::vector<mpq_class> numbers = ReadNumbers(path);
  try {
    return GeneralGame(numbers);
  } catch (const std::invalid_argument& e) {
    // Adds the path and matches the exception type ReadNumbers throws.
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace reference
