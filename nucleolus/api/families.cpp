// The families' value functions made into games: integer values go in as doubles (exact
// below 2^53), others as exact fractions.
#include "nucleolus/families.hpp"

#include <cmath>
#include <stdexcept>

#include "api/exact_text.hpp"
#include "families/families.hpp"

namespace nucleolus::api::families {
namespace {

namespace core = nucleolus::families;

// Values given as fractions are held as text while the game is built.
constexpr int kMaxFractionPlayers = 22;
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

mpq_class Number(const std::string& text, const char* what, std::size_t k) {
  mpq_class value;
  if (ParseExact(text, value) != TextFault::None) {
    throw GameError(std::string(what) + " " + std::to_string(k + 1) + " (\"" + text + "\") is not a number");
  }
  return value;
}

std::vector<mpq_class> Numbers(std::span<const std::string> texts, const char* what) {
  std::vector<mpq_class> values;
  for (std::size_t k = 0; k < texts.size(); ++k) values.push_back(Number(texts[k], what, k));
  return values;
}

std::vector<int> ZeroBased(std::span<const int> players) {
  std::vector<int> result;
  for (int i : players) result.push_back(i - 1);
  return result;
}

template <typename Make>
core::ValueFunction Checked(Make make) {
  try {
    return make();
  } catch (const std::invalid_argument& e) {
    throw GameError(e.what());
  }
}

Game Tabled(const core::ValueFunction& f) {
  const std::uint64_t count = (std::uint64_t{1} << f.Players) - 1;
  std::vector<double> doubles;
  doubles.reserve(count);
  for (std::uint64_t mask = 1; mask <= count; ++mask) {
    const mpq_class v = f.Value(mask);
    if (v.get_den() != 1 || std::fabs(v.get_d()) >= kExactIntegerLimit) break;
    doubles.push_back(v.get_d());
  }
  if (doubles.size() == count) return Game::FromValues(std::span<const double>(doubles), Order::Binary);
  std::vector<double>().swap(doubles);
  if (f.Players > kMaxFractionPlayers) {
    throw GameError(std::to_string(f.Players) + " players: a game of values that are not all integers is built for at most " +
                    std::to_string(kMaxFractionPlayers));
  }
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::uint64_t mask = 1; mask <= count; ++mask) texts.push_back(f.Value(mask).get_str());
  return Game::FromValues(std::span<const std::string>(texts), Order::Binary);
}

}  // namespace

Game Bankruptcy(const std::string& estate, std::span<const std::string> claims) {
  const mpq_class e = Number(estate, "the estate", 0);
  const std::vector<mpq_class> d = Numbers(claims, "claim");
  return Tabled(Checked([&] { return core::Bankruptcy(e, d); }));
}

Game Airport(std::span<const std::string> costs, bool cost) {
  const std::vector<mpq_class> c = Numbers(costs, "cost");
  return Tabled(Checked([&] { return core::Airport(c, cost); }));
}

Game Glove(int players, std::span<const int> left, std::span<const int> right) {
  return Tabled(Checked([&] { return core::Glove(players, ZeroBased(left), ZeroBased(right)); }));
}

Game Unanimity(int players, std::span<const int> carrier) {
  return Tabled(Checked([&] { return core::Unanimity(players, ZeroBased(carrier)); }));
}

// The apex game is the weighted majority [n - 1; n - 2, 1, ..., 1]: as a voting rule it
// takes any number of players and the voting oracle.
Game Apex(int players) {
  if (players < 3) throw GameError("an apex game has at least 3 players");
  std::vector<std::string> weights(static_cast<std::size_t>(players), "1");
  weights[0] = std::to_string(players - 2);
  return Game::FromVotingRule(std::to_string(players - 1), std::span<const std::string>(weights));
}

Game Symmetric(std::span<const std::string> bySize) {
  const std::vector<mpq_class> f = Numbers(bySize, "value");
  return Tabled(Checked([&] { return core::Symmetric(f); }));
}

Game Assignment(int buyers, int sellers, std::span<const std::string> matrix) {
  const std::vector<mpq_class> a = Numbers(matrix, "entry");
  return Tabled(Checked([&] { return core::Assignment(buyers, sellers, a); }));
}

Game MinimumSpanningTree(int players, std::span<const std::string> costs, bool cost) {
  const std::vector<mpq_class> c = Numbers(costs, "cost");
  return Tabled(Checked([&] { return core::MinimumSpanningTree(players, c, cost); }));
}

std::vector<std::string> BirdAllocation(int players, std::span<const std::string> costs) {
  const std::vector<mpq_class> c = Numbers(costs, "cost");
  std::vector<mpq_class> pays;
  try {
    pays = core::BirdAllocation(players, c);
  } catch (const std::invalid_argument& e) {
    throw GameError(e.what());
  }
  std::vector<std::string> texts;
  for (const mpq_class& p : pays) texts.push_back(p.get_str());
  return texts;
}

Game Majority(std::span<const std::string> seats, const std::string& share) {
  std::vector<mpz_class> s;
  for (std::size_t k = 0; k < seats.size(); ++k) {
    const mpq_class q = Number(seats[k], "seat count", k);
    if (q.get_den() != 1) throw GameError("seat count " + std::to_string(k + 1) + " (" + seats[k] + ") is not an integer");
    s.push_back(q.get_num());
  }
  if (s.empty()) throw GameError("a majority game has at least one party");
  mpz_class quota;
  try {
    quota = core::MajorityQuota(s, Number(share, "the share", 0));
  } catch (const std::invalid_argument& e) {
    throw GameError(e.what());
  }
  std::vector<std::string> weights;
  for (const mpz_class& w : s) weights.push_back(w.get_str());
  return Game::FromVotingRule(quota.get_str(), std::span<const std::string>(weights));
}

}  // namespace nucleolus::api::families
