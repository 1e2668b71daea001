// What a public Game holds: the library's own game and how messages name it.
#pragma once

#include <cstdint>
#include <string>

#include "game/game.hpp"
#include "nucleolus/game.hpp"
#include "reading/game_reader.hpp"

namespace nucleolus::api {

struct Game::Data {
  nucleolus::Game Internal;
  std::string Prefix;  // "path: " for a game file, "" for a game given in memory
};

// The coalition after `mask` in a value order of a game of n players (grand: 2^n - 1);
// the first is 1, or the grand coalition in Lex order.
inline std::uint64_t NextInOrder(Order order, std::uint64_t mask, int n, std::uint64_t grand) {
  if (order == Order::Binary) return mask + 1;
  if (order == Order::Size) return NextSizeCoalition(mask, n);
  return mask == grand ? 1 : NextLexCoalition(mask, n);
}

}  // namespace nucleolus::api
