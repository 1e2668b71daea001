// The nucleolus library: games, options, solve with exact certification, the result.
//
//   #include <nucleolus/nucleolus.hpp>
//   const std::vector<double> weights = {4, 3, 2, 2};
//   auto game = nucleolus::api::Game::FromVotingRule(6, weights);
//   nucleolus::api::Solution s = nucleolus::api::Solve(game);
//   // s.Payoffs, s.Fractions, s.Certified
#pragma once

#include "nucleolus/game.hpp"
#include "nucleolus/solve.hpp"
#include "nucleolus/families.hpp"
#include "nucleolus/properties.hpp"
#include "nucleolus/version.hpp"
