// Reading game files: a voting game (quota, then one weight per player) or a general
// game (2^n - 1 coalition values in dunmerel's order or in bit order).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "game/game.hpp"

namespace nucleolus {

enum class ValueOrder {
  Lex,     // v(N), then the proper coalitions in the order of their sorted member lists
  Binary,  // v(S) for S = 1, 2, ..., 2^n - 1 as bit masks: v({1}), v({2}), v({1,2}), ..., v(N)
};

struct ReadOptions {
  GameKind Kind = GameKind::General;
  ValueOrder Order = ValueOrder::Lex;
  bool Prenucleolus = false;  // an empty imputation set is then no reason to refuse the game
};

// A file the program cannot use; what() names the file and the fault.
struct GameReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// path "-" reads standard input. Throws GameReadError (and std::bad_alloc).
Game ReadGameFile(const std::string& path, const ReadOptions& options);
// The same from the file's text; `source` names it in messages and in Game::Source.
Game ParseGame(const std::string& text, const std::string& source, const ReadOptions& options);

// The coalition after `mask` in the lexicographic order of member lists (the grand
// coalition passed over); 0 after the last one. The first is 1.
std::uint64_t NextLexCoalition(std::uint64_t mask, int players);
// The coalition in place `place` (1-based) of that order.
std::uint64_t LexCoalitionAt(std::uint64_t place, int players);

}  // namespace nucleolus
