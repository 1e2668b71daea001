/*
 * Builds families of test games: worked examples, seeded random games, games full of ties,
 * bankruptcy games and a fixed list of voting games. A GameCase holds either a quota with weights
 * or a list of values in file order, plus expected payoffs where an answer is known beforehand.
 * General games are filled by coalition bit mask and then flattened into that list. ToGame and
 * FileText turn the same record into a Game or into input text, so both describe one game.
 */
#include "families.hpp"

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>

namespace reference::families {
namespace {

// mt19937_64's output is fixed by the standard; the modulo keeps the mapping to a
// range the same on every library, unlike the standard distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Both ends are included and low must not exceed high. For -5 to 10 the modulus is 16, giving
  // offsets 0 to 15. A draw is consumed even when low equals high, so adding, dropping or
  // reordering calls changes every later number from the same generator.
  long long Between(long long low, long long high) {
    return low + static_cast<long long>(engine_() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool Chance(int percent) { return Between(1, 100) <= percent; }

 private:
  std::mt19937_64 engine_;
};

// Goes through text because GMP's C++ classes have no constructor from long long.
mpq_class Q(long long value) { return mpq_class(mpz_class(std::to_string(value), 10)); }

GameCase Voting(std::string name, long long quota, std::vector<long long> weights,
                std::vector<mpq_class> expected = {}) {
  GameCase c;
  c.name = std::move(name);
  c.voting = true;
  c.quota = quota;
  c.weights = std::move(weights);
  c.expected = std::move(expected);
  return c;
}

// Stores the values in file order rather than by mask; `voting` is not set here, and ToGame and
// FileText choose their branch by that flag.
GameCase General(std::string name, const Game& game, std::vector<mpq_class> expected = {}) {
  GameCase c;
  c.name = std::move(name);
  c.numbers = GeneralGameNumbers(game);
  c.expected = std::move(expected);
  return c;
}

// The table is indexed by bit mask, so it has 2^n entries, with the empty coalition at index 0
// left at 0.
Game EmptyGame(int n) {
  Game game;
  game.playerCount = n;
  game.values.assign(std::size_t(1) << n, mpq_class(0));
  return game;
}

std::vector<mpq_class> Repeat(const mpq_class& value, int count) {
  return std::vector<mpq_class>(count, value);
}

// Equal losses or gains on half-claims: min(h_i, level) with the given total.
std::vector<mpq_class> EqualAwardsCapped(const std::vector<mpq_class>& caps, mpq_class amount) {
  const int n = int(caps.size());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Ascending caps make a single pass enough: once one cap exceeds the equal share, so do all
  // later ones.
  std::sort(order.begin(), order.end(), [&](int p, int q) { return caps[p] < caps[q]; });
  std::vector<mpq_class> award(n);
  for (int k = 0; k < n; ++k) {
    const int i = order[k];
    // Caps 5, 10, 15 and amount 21: the share 7 covers the cap 5, leaving 16; the next share 8 is
    // below 10, so the last two get 8 each. The amount must not exceed the sum of the caps, or the
    // excess is not handed out.
    const mpq_class share = amount / (n - k);
    if (caps[i] <= share) {
      award[i] = caps[i];
      amount -= caps[i];
    } else {
      for (int r = k; r < n; ++r) award[order[r]] = share;
      break;
    }
  }
  return award;
}

}  // namespace

int PlayerCount(const GameCase& c) {
  if (c.voting) return int(c.weights.size());
  // Finds the smallest n with 2^n - 1 values or more: 7 values give 3. A length that fits no
  // player count is rounded up here, not rejected.
  int n = 0;
  while ((std::size_t(1) << n) - 1 < c.numbers.size()) ++n;
  return n;
}

Game ToGame(const GameCase& c) {
  return c.voting ? VotingGame(c.quota, c.weights) : GeneralGame(c.numbers);
}

// A voting game is one line, the quota followed by the weights; a general game has one value a
// line in stored order. Fractional values throw, since get_str would write them as p/q.
std::string FileText(const GameCase& c) {
  std::string text;
  if (c.voting) {
    text = std::to_string(c.quota);
    for (long long w : c.weights) text += " " + std::to_string(w);
    return text + "\n";
  }
  for (const mpq_class& value : c.numbers) {
    if (value.get_den() != 1) throw std::invalid_argument("FileText: non-integer value");
    text += value.get_str() + "\n";
  }
  return text;
}

// Up to half the total claims, awards are shared equally but capped at half of each claim; beyond
// that, losses are shared the same way. With claims 100, 200, 300, an estate of 200 gives 50, 75,
// 75, and an estate of 400 gives losses 50, 75, 75 and so awards 50, 125, 225. The estate must lie
// between 0 and the total.
std::vector<mpq_class> TalmudRule(const mpq_class& estate, const std::vector<mpq_class>& claims) {
  mpq_class total = 0;
  std::vector<mpq_class> halves;
  for (const mpq_class& c : claims) {
    total += c;
    halves.push_back(c / 2);
  }
  // At exactly half the total both branches give everyone half the claim, so the tie can go either
  // way.
  if (2 * estate <= total) return EqualAwardsCapped(halves, estate);
  const std::vector<mpq_class> losses = EqualAwardsCapped(halves, total - estate);
  std::vector<mpq_class> award;
  for (std::size_t i = 0; i < claims.size(); ++i) award.push_back(claims[i] - losses[i]);
  return award;
}

std::vector<GameCase> WorkedExamples() {
  const mpq_class third(1, 3);
  std::vector<GameCase> cases;
  cases.push_back(Voting("q4_322", 4, {3, 2, 2}, Repeat(third, 3)));
  cases.push_back(Voting("q4_3211", 4, {3, 2, 1, 1},
                         {mpq_class(2, 5), mpq_class(1, 5), mpq_class(1, 5), mpq_class(1, 5)}));
  cases.push_back(Voting("q51_40_30_20_10", 51, {40, 30, 20, 10}, {third, third, third, 0}));
  {
    GameCase c;
    c.name = "general3_60_80_90";
    c.numbers = {Q(100), Q(0), Q(60), Q(80), Q(0), Q(90), Q(0)};
    // The pairs all end with excess 10: 60 - 50, 80 - 70 and 90 - 80.
    c.expected = {Q(20), Q(30), Q(50)};
    cases.push_back(c);
  }
  cases.push_back(Voting("q8_42143", 8, {4, 2, 1, 4, 3}, {third, 0, 0, third, third}));
  cases.push_back(
      Voting("q9_022507", 9, {0, 2, 2, 5, 0, 7},
             {0, mpq_class(1, 5), mpq_class(1, 5), mpq_class(1, 5), 0, mpq_class(2, 5)}));
  // Player 3 gets 0 without being powerless: 8 + 1 + 5 = 14 reaches the quota only with that
  // weight.
  cases.push_back(Voting("q14_81015", 14, {8, 10, 1, 5}, {third, third, 0, third}));
  {
    // The shares add up to 1: 6 * 5/48 + 6 * 1/16 = 30/48 + 18/48.
    std::vector<mpq_class> expected = Repeat(mpq_class(5, 48), 6);
    for (int i = 0; i < 6; ++i) expected.push_back(mpq_class(1, 16));
    cases.push_back(Voting("q60_six9_six6", 60, {9, 9, 9, 9, 9, 9, 6, 6, 6, 6, 6, 6}, expected));
  }
  {
    std::vector<long long> weights(12, 9);
    weights.push_back(2);
    weights.push_back(2);
    std::vector<mpq_class> expected = Repeat(mpq_class(1, 13), 12);
    expected.push_back(mpq_class(1, 26));
    expected.push_back(mpq_class(1, 26));
    cases.push_back(Voting("q75_twelve9_22", 75, weights, expected));
  }
  return cases;
}

std::vector<GameCase> RandomGeneralGames() {
  std::vector<GameCase> cases;
  // Number of games indexed by player count; the zeros for 0 to 2 only keep the index aligned, as
  // the loop starts at 3.
  const int perSize[] = {0, 0, 0, 10, 10, 8, 6, 4};
  for (int n = 3; n <= 7; ++n) {
    for (int k = 0; k < perSize[n]; ++k) {
      // Seeding per game keeps a game the same when the counts of other sizes change. The counts
      // stay below 100, so seeds such as 1300 and 1400 do not run into each other.
      Random random(1000 + 100 * n + k);
      Game game = EmptyGame(n);
      const int style = k % 3;
      // Stops short of the grand coalition, whose value is drawn last from a range of its own.
      for (Coalition s = 1; s < game.Grand(); ++s) {
        const int size = __builtin_popcount(s);
        if (size == 1) {
          game.values[s] = random.Chance(25) ? Q(random.Between(1, 4)) : Q(0);
        } else if (style == 0) {
          game.values[s] = Q(random.Between(0, 9));
        } else if (style == 1) {
          game.values[s] = Q(random.Between(-5, 5 * size));
        } else {
          game.values[s] = Q(random.Between(0, 12));
        }
      }
      // Style 2 keeps v(N) small, so the bounds x >= 0 take part.
      game.values[game.Grand()] =
          style == 2 ? Q(random.Between(0, 6)) : Q(random.Between(8, 10 * n));
      cases.push_back(General("general_n" + std::to_string(n) + "_" + std::to_string(k), game));
    }
  }
  return cases;
}

std::vector<GameCase> RandomVotingGames() {
  std::vector<GameCase> cases;
  const int perSize[] = {0, 0, 0, 8, 8, 8, 8, 8, 6, 4, 3};
  for (int n = 3; n <= 10; ++n) {
    for (int k = 0; k < perSize[n]; ++k) {
      Random random(5000 + 100 * n + k);
      std::vector<long long> weights(n);
      long long total = 0;
      // Odd k allows weight 0, so all weights may come out 0; such a draw is repeated because it
      // leaves no usable quota.
      do {
        total = 0;
        for (long long& w : weights) {
          w = (k % 2 == 0) ? random.Between(1, 20) : (random.Chance(15) ? 0 : random.Between(1, 9));
          total += w;
        }
      } while (total == 0);
      // A quota above half the total means that two disjoint coalitions cannot both win; a total
      // of 7 allows quotas 4 to 7.
      const long long quota = random.Between(total / 2 + 1, total);
      cases.push_back(
          Voting("voting_n" + std::to_string(n) + "_" + std::to_string(k), quota, weights));
    }
  }
  return cases;
}

std::vector<GameCase> DegenerateGames() {
  std::vector<GameCase> cases;
  // Symmetric games, v(S) a function of |S|: the nucleolus is the equal split.
  for (int n = 3; n <= 8; ++n) {
    Random random(7000 + n);
    std::vector<long long> bySize(n + 1);
    for (int size = 1; size < n; ++size) bySize[size] = random.Between(0, 4);
    bySize[n] = random.Between(0, 10);
    Game game = EmptyGame(n);
    // Here the loop includes the grand coalition, so v(N) is bySize[n], the amount that is split
    // equally.
    for (Coalition s = 1; s <= game.Grand(); ++s) game.values[s] = Q(bySize[__builtin_popcount(s)]);
    cases.push_back(
        General("symmetric_n" + std::to_string(n), game, Repeat(mpq_class(Q(bySize[n]) / n), n)));
  }
  // Majority games with equal weights.
  for (int n = 3; n <= 9; ++n) {
    cases.push_back(Voting("majority_n" + std::to_string(n), n / 2 + 1,
                           std::vector<long long>(n, 1), Repeat(mpq_class(1, n), n)));
  }
  // Random simple games and values from a tiny range: ties everywhere.
  for (int n = 4; n <= 7; ++n) {
    for (int k = 0; k < 3; ++k) {
      Random random(7100 + 10 * n + k);
      Game game = EmptyGame(n);
      for (Coalition s = 1; s < game.Grand(); ++s) {
        const int size = __builtin_popcount(s);
        // k = 0 lets only coalitions missing at most two players win, k = 1 draws from 0 to 2, and
        // k = 2 gives single players 0 and larger coalitions 1 to n.
        if (k == 0) {
          game.values[s] = (size >= n - 2 && random.Chance(90)) ? Q(1) : Q(0);
        } else if (k == 1) {
          game.values[s] = Q(random.Between(0, 2));
        } else {
          game.values[s] = size == 1 ? Q(0) : Q(random.Between(1, n));
        }
      }
      game.values[game.Grand()] = k == 0 ? Q(1) : k == 1 ? Q(random.Between(1, 3)) : Q(n);
      cases.push_back(General("ties_n" + std::to_string(n) + "_" + std::to_string(k), game));
    }
  }
  // Voting games with few distinct weights and weight-0 players.
  for (int n = 4; n <= 10; ++n) {
    Random random(7200 + n);
    std::vector<long long> weights(n);
    long long total = 0;
    for (int i = 0; i < n; ++i) {
      // The first player has weight 0, or the first two when n > 6. At least three others weigh 1
      // or 2, so the total is 3 or more and the quota below runs from a strict majority to total -
      // 1.
      weights[i] = i < (n > 6 ? 2 : 1) ? 0 : random.Between(1, 2);
      total += weights[i];
    }
    const long long quota = random.Between(total / 2 + 1, std::max(total / 2 + 1, total - 1));
    cases.push_back(Voting("tied_weights_n" + std::to_string(n), quota, weights));
  }
  return cases;
}

// The value of a coalition is what remains of the estate after outsiders are paid in full, or 0.
// The nucleolus of this game is known to equal the Talmud rule, which supplies the expected
// payoffs without solving an LP.
std::vector<GameCase> BankruptcyGames() {
  std::vector<GameCase> cases;
  for (int n = 3; n <= 7; ++n) {
    for (int k = 0; k < 3; ++k) {
      Random random(8000 + 10 * n + k);
      std::vector<mpq_class> claims(n);
      // Claims are at least 1 and n at least 3, so the total is 3 or more and the estate ranges
      // below are not empty: a total of 3 gives 1, 2 and 2 for the three values of k.
      long long total = 0;
      for (int i = 0; i < n; ++i) {
        const long long c = random.Between(1, 30);
        claims[i] = Q(c);
        total += c;
      }
      // Below, near and above half the claims: both branches of the rule.
      const long long estate = k == 0   ? random.Between(1, total / 2)
                               : k == 1 ? total / 2 + (total % 2)
                                        : random.Between(total / 2 + 1, total - 1);
      Game game = EmptyGame(n);
      for (Coalition s = 1; s <= game.Grand(); ++s) {
        mpq_class outside = 0;
        for (int i = 0; i < n; ++i) {
          if (!(s >> i & 1)) outside += claims[i];
        }
        // With estate 10 and claims 4, 5, 6, player 3 alone gets 10 - 9 = 1, while player 1 faces
        // 11 outside and gets 0. For the grand coalition nothing is outside, so v(N) is the
        // estate.
        const mpq_class left = Q(estate) - outside;
        game.values[s] = sgn(left) > 0 ? left : mpq_class(0);
      }
      cases.push_back(General("bankruptcy_n" + std::to_string(n) + "_" + std::to_string(k), game,
                              TalmudRule(Q(estate), claims)));
    }
  }
  return cases;
}

// `expected` stays empty for these games, so a caller that wants to compare payoffs has to compute
// them. The names spell out the quota and then the weights, and should change together with them.
std::vector<GameCase> FaultReportGames() {
  return {
      Voting("q36_4_6_10_8_8_9_6_1", 36, {4, 6, 10, 8, 8, 9, 6, 1}),
      Voting("q72_19_15_14_12_12_8_8_5", 72, {19, 15, 14, 12, 12, 8, 8, 5}),
      Voting("q81_20_13_13_7_10_15_10_12_4", 81, {20, 13, 13, 7, 10, 15, 10, 12, 4}),
      Voting("q8_0_2_2_1_4_1_3", 8, {0, 2, 2, 1, 4, 1, 3}),
      Voting("q26_0_7_5_8_3_2_4_7_0_6", 26, {0, 7, 5, 8, 3, 2, 4, 7, 0, 6}),
      Voting("q14_5_6_3_1_7", 14, {5, 6, 3, 1, 7}),
      Voting("q25_4_8_5_1_3_7_1_6", 25, {4, 8, 5, 1, 3, 7, 1, 6}),
      Voting("q32_10_1_1_3_3_10_4_3_1_8_2_2", 32, {10, 1, 1, 3, 3, 10, 4, 3, 1, 8, 2, 2}),
      Voting("q33_8_9_6_3_0_0_6_9_9_2_1_4", 33, {8, 9, 6, 3, 0, 0, 6, 9, 9, 2, 1, 4}),
      Voting("q60_7_7_5_7_7_5_7_5_5_5_5_7_5_7", 60, {7, 7, 5, 7, 7, 5, 7, 5, 5, 5, 5, 7, 5, 7}),
      Voting("q49_6_7_7_7_7_7_7_6_7_6_6_7_7_6", 49, {6, 7, 7, 7, 7, 7, 7, 6, 7, 6, 6, 7, 7, 6}),
      Voting("q59_9_4_8_9_8_4_8_4_8_8_4_9_8_4", 59, {9, 4, 8, 9, 8, 4, 8, 4, 8, 8, 4, 9, 8, 4}),
  };
}

}  // namespace reference::families
