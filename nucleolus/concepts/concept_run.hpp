// How each concept is computed from a game: the steps the program and the library share,
// so that both give the same answer.
#pragma once

#include <optional>

#include "concepts/concept.hpp"
#include "concepts/power_values.hpp"
#include "game/game.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {

// Shapley or Banzhaf (throws GameReadError for a voting game too large to count).
PowerValues PowerValuesOf(Concept power, const Game& game);

// A nucleolus concept's LP sequence: the least core's point is the prenucleolus, per
// capita the rows carry |S|.
void SetSequenceOptions(Concept which, Options& solve);

// The game that sequence runs on when it is not the game itself: per capita, a voting
// game's table of values (throws GameReadError past its size).
std::optional<Game> SequenceTable(Concept which, const Game& game);

}  // namespace nucleolus
