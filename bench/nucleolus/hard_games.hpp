// Games whose numbers are hard for floating point, as game-file text in bit order
// (v({1}), v({2}), v({1,2}), ..., v(N)): levels closer than an LP tolerance, values far
// apart, long decimals. Fixed seeds; shared by the exact path's tests and its bench.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace hard_games {

struct HardGame {
  std::string Name;
  std::string Text;
  int Players = 0;
};

inline std::string Digits(std::mt19937_64& random, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + random() % 10));
  return s;
}

// Players run through lowest..highest, game by game.
inline int PlayersOf(int game, int lowest, int highest) { return lowest + game % (highest - lowest + 1); }

// v(S) = |S| + k 10^-e, k in 0..99; the singletons get k = 0, so that imputations exist.
inline std::vector<HardGame> NearTies(int e, int count, int lowest = 4, int highest = 7) {
  std::mt19937_64 random(1000 + e);
  std::vector<HardGame> games;
  for (int g = 0; g < count; ++g) {
    const int n = PlayersOf(g, lowest, highest);
    HardGame game{"near ties e=" + std::to_string(e) + " #" + std::to_string(g), "", n};
    const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
    for (std::uint64_t s = 1; s <= grand; ++s) {
      const long long k = std::popcount(s) == 1 ? 0 : static_cast<long long>(random() % 100);
      const std::string digits = std::to_string(k);
      game.Text.append(std::to_string(std::popcount(s))).append(".");
      game.Text.append(static_cast<std::size_t>(e) - digits.size(), '0').append(digits).append(" ");
    }
    games.push_back(game);
  }
  return games;
}

// Values of three digits between 1e-6 and 1e8 in magnitude; v(N) = 1e10, so that
// imputations exist.
inline std::vector<HardGame> WideMagnitudes(int count, int lowest = 3, int highest = 6) {
  std::mt19937_64 random(77);
  std::vector<HardGame> games;
  for (int g = 0; g < count; ++g) {
    const int n = PlayersOf(g, lowest, highest);
    HardGame game{"wide magnitudes #" + std::to_string(g), "", n};
    const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
    for (std::uint64_t s = 1; s < grand; ++s) {
      const int exponent = static_cast<int>(random() % 15) - 6;
      game.Text.append(std::to_string(1 + random() % 9)).append(".").append(Digits(random, 2));
      game.Text.append("e").append(std::to_string(exponent)).append(" ");
    }
    game.Text += "1e10";
    games.push_back(game);
  }
  return games;
}

// Values of 14 significant digits from 1 to 1000; v(N) is prefixed by 9999.
inline std::vector<HardGame> LongDecimals(int count, int lowest = 3, int highest = 6) {
  std::mt19937_64 random(14);
  std::vector<HardGame> games;
  for (int g = 0; g < count; ++g) {
    const int n = PlayersOf(g, lowest, highest);
    HardGame game{"long decimals #" + std::to_string(g), "", n};
    const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
    for (std::uint64_t s = 1; s <= grand; ++s) {
      const int whole = 1 + static_cast<int>(random() % 3);
      if (s == grand) game.Text.append("9999");
      game.Text.append(std::to_string(1 + random() % 9)).append(Digits(random, whole - 1));
      game.Text.append(".").append(Digits(random, 14 - whole)).append(" ");
    }
    games.push_back(game);
  }
  return games;
}

}  // namespace hard_games
