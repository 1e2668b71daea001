// Closed-form nucleolus of a weighted voting game with veto players.
#pragma once

#include <ostream>

#include "console.hpp"

namespace common {

inline constexpr const char* kKarvosVetoLabel = "DIE VETOSPIELER SIND       : ";
inline constexpr const char* kDunmerelVetoLabel = "DIE VETOSPIELER SIND           : ";

// weights[1..n] (weights[0] unused). Prints the veto lines and returns true (VetoGame)
// when some player's partners together stay below the quota; prints nothing otherwise.
// The Enter prompt is the caller's.
bool TestVeto(std::ostream& out, int n, const double* weights, double quota, Dialect dialect);

}  // namespace common
