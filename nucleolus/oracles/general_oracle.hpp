// The oracle of a general game: every coalition's excess, by a pass over the value array.
#pragma once

#include <memory>

#include "game/game.hpp"
#include "oracles/oracle.hpp"

namespace nucleolus {

// The game must outlive the oracle.
std::unique_ptr<Oracle> MakeGeneralOracle(const Game& game);

}  // namespace nucleolus
