// Six families of voting games past 30 players, each the text of a game file (a quota and
// weights, or JSON rules): what a new user tries first. The bench runs them all, the tests
// a few of the fast ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace nucleolus_bench {

struct FamilyGame {
  std::string Family;
  std::string Name;
  bool Json = false;  // rules, as JSON; else the text of --voting
  std::string Text;
};

inline std::string WeightsText(std::int64_t quota, const std::vector<std::int64_t>& w) {
  std::string s = std::to_string(quota) + "\n";
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i) s += ' ';
    s += std::to_string(w[i]);
  }
  return s + "\n";
}

inline std::string JsonWeights(const std::vector<std::int64_t>& w) {
  std::string s = "[";
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(w[i]);
  }
  return s + "]";
}

inline std::int64_t Sum(const std::vector<std::int64_t>& w) {
  std::int64_t s = 0;
  for (std::int64_t x : w) s += x;
  return s;
}

// Even weights 2..100 and the tail 1 1 0, the quota half the even part: many coalitions
// hold the quota exactly.
inline FamilyGame EvenTail(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::int64_t> w;
  for (int i = 0; i < n - 3; ++i) w.push_back(2 * static_cast<std::int64_t>(1 + rng() % 50));
  const std::int64_t quota = Sum(w) / 2;
  w.insert(w.end(), {1, 1, 0});
  return {"even weights, tie-making tail", "n=" + std::to_string(n), false, WeightsText(quota, w)};
}

// 2 to 4 types of weights between 10^6 and 2^40, the quota about half the total.
inline FamilyGame BigTypes(int n, int types, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::int64_t> typeWeight;
  for (int t = 0; t < types; ++t) {
    const int digits = 6 + static_cast<int>(rng() % 6);  // 10^6 .. 10^11 < 2^40
    std::int64_t base = 1;
    for (int d = 0; d < digits; ++d) base *= 10;
    typeWeight.push_back(base * (1 + static_cast<std::int64_t>(rng() % 5)) + 3 + static_cast<std::int64_t>(rng() % 97));
  }
  std::vector<std::int64_t> w;
  for (int i = 0; i < n; ++i) w.push_back(typeWeight[i * types / n]);
  const std::int64_t quota = Sum(w) / 2 + 1 + static_cast<std::int64_t>(rng() % 1000);
  return {"2-4 types, weights 10^6..2^40", "n=" + std::to_string(n) + " types=" + std::to_string(types), false,
          WeightsText(quota, w)};
}

// A small game (weights 1..20) with every weight x 10^6 + 1 and the quota x 10^6: the same
// game, since no coalition has 10^6 members.
inline FamilyGame Scaled(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::int64_t> w;
  for (int i = 0; i < n; ++i) w.push_back(1 + static_cast<std::int64_t>(rng() % 20));
  const std::int64_t quota = Sum(w) * 2 / 3 + 1;
  for (std::int64_t& x : w) x = x * 1000000 + 1;
  return {"scaled copies", "n=" + std::to_string(n), false, WeightsText(quota * 1000000, w)};
}

// The EU's shape: 55 % of the members holding 65 % of the population, or all but three;
// and "all" of two majorities (members and a weighted vote).
inline FamilyGame EuShape(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::int64_t> pop, ones(n, 1);
  for (int i = 0; i < n; ++i) pop.push_back(1 + static_cast<std::int64_t>(rng() % 800));
  std::sort(pop.begin(), pop.end(), std::greater<>());
  const std::string members = "{\"quota\":" + std::to_string((55 * n + 99) / 100) + ",\"weights\":" + JsonWeights(ones) + "}";
  const std::string people = "{\"quota\":" + std::to_string((65 * Sum(pop) + 99) / 100) + ",\"weights\":" + JsonWeights(pop) + "}";
  const std::string most = "{\"quota\":" + std::to_string(n - 3) + ",\"weights\":" + JsonWeights(ones) + "}";
  return {"EU shape; all of two majorities", "EU n=" + std::to_string(n), true,
          "{\"any\":[{\"all\":[" + members + "," + people + "]}," + most + "]}\n"};
}

inline FamilyGame TwoMajorities(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::int64_t> w, ones(n, 1);
  for (int i = 0; i < n; ++i) w.push_back(1 + static_cast<std::int64_t>(rng() % 30));
  return {"EU shape; all of two majorities", "all n=" + std::to_string(n), true,
          "{\"all\":[{\"quota\":" + std::to_string(n / 2 + 1) + ",\"weights\":" + JsonWeights(ones) +
              "},{\"quota\":" + std::to_string(Sum(w) * 2 / 3 + 1) + ",\"weights\":" + JsonWeights(w) + "}]}\n"};
}

// Distinct weights near 10^9.
inline FamilyGame NearBillion(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::int64_t> w;
  while (static_cast<int>(w.size()) < n) {
    const std::int64_t x = 1000000000 + static_cast<std::int64_t>(rng() % 200000000);
    if (std::find(w.begin(), w.end(), x) == w.end()) w.push_back(x);
  }
  const std::int64_t quota = Sum(w) / 2 + 1;
  return {"distinct weights near 10^9", "n=" + std::to_string(n), false, WeightsText(quota, w)};
}

// Small tied weights (1..5) with a tenth of the players null (weight 0).
inline FamilyGame NullTied(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::int64_t> w;
  for (int i = 0; i < n; ++i) w.push_back(i % 10 == 9 ? 0 : 1 + static_cast<std::int64_t>(rng() % 5));
  const std::int64_t quota = Sum(w) / 2 + 1;
  return {"small tied weights, null players", "n=" + std::to_string(n), false, WeightsText(quota, w)};
}

// The games the report named.
inline std::vector<FamilyGame> NamedGames() {
  std::vector<FamilyGame> games;
  games.push_back({"named", "even 48", false,
                   "1162\n74 98 10 34 16 64 98 58 62 84 50 28 14 64 4 50 56 78 98 100 2 90 58 36 94 30 76 14 42 4 4 "
                   "4 84 70 2 50 88 28 56 94 4 68 30 98 58 1 1 0\n"});
  std::vector<std::int64_t> heavy(20, 1000003), big(20, 4000003);
  heavy.insert(heavy.end(), big.begin(), big.end());
  games.push_back({"named", "types 10^6", false, WeightsText(50000060, heavy)});
  std::vector<std::int64_t> ones(37, 1), w;
  for (int i = 0; i < 37; ++i) w.push_back(i % 3 == 0 ? 16 : i % 3 == 1 ? 22 : 29);
  games.push_back({"named", "any/all 37", true,
                   "{\"any\":[{\"all\":[{\"quota\":24,\"weights\":" + JsonWeights(ones) +
                       "},{\"quota\":549,\"weights\":" + JsonWeights(w) + "}]},{\"quota\":33,\"weights\":" +
                       JsonWeights(ones) + "}]}\n"});
  return games;
}

// The whole set, eight to ten games per family.
inline std::vector<FamilyGame> AllFamilyGames() {
  std::vector<FamilyGame> games = NamedGames();
  std::uint64_t seed = 24;
  for (int n : {31, 36, 40, 48, 56, 64, 80, 94}) games.push_back(EvenTail(n, ++seed));
  for (int n : {31, 40, 48, 60}) {
    games.push_back(BigTypes(n, 2, ++seed));
    games.push_back(BigTypes(n, 4, ++seed));
  }
  for (int n : {31, 36, 40, 44, 50, 60, 70, 80}) games.push_back(Scaled(n, ++seed));
  for (int n : {32, 36, 40, 44}) {
    games.push_back(EuShape(n, ++seed));
    games.push_back(TwoMajorities(n, ++seed));
  }
  for (int n : {31, 34, 38, 42, 46, 50, 55, 60}) games.push_back(NearBillion(n, ++seed));
  for (int n : {64, 80, 100, 120, 150, 200}) games.push_back(NullTied(n, ++seed));
  return games;
}

}  // namespace nucleolus_bench
