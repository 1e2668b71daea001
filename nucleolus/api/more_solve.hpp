// The concepts after the first six: their options checked against the game, then the
// exact values of concepts/more_concepts.hpp, or the LP concepts they lean on.
#pragma once

#include "concepts/concept.hpp"
#include "nucleolus/solve.hpp"

namespace nucleolus::api {

Solution MoreSolution(const Game& game, const Options& options, nucleolus::Concept which);

}  // namespace nucleolus::api
