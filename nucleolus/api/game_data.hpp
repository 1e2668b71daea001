// What a public Game holds: the library's own game and how messages name it.
#pragma once

#include <string>

#include "game/game.hpp"
#include "nucleolus/game.hpp"

namespace nucleolus::api {

struct Game::Data {
  nucleolus::Game Internal;
  std::string Prefix;  // "path: " for a game file, "" for a game given in memory
};

}  // namespace nucleolus::api
