// Closed-form nucleolus of a weighted voting game with veto players.
#pragma once

#include <ostream>

#include "console.hpp"
#include "written_weights.hpp"

namespace common {

inline constexpr const char* kKarvosVetoLabel = "DIE VETOSPIELER SIND       : ";
inline constexpr const char* kDunmerelVetoLabel = "DIE VETOSPIELER SIND           : ";

// weights[1..n] (weights[0] unused). Prints the veto lines and returns true (VetoGame)
// when some player's partners together stay below the quota; prints nothing otherwise.
// The Enter prompt is the caller's. With `written`, a sum within rounding of the quota is
// decided by the numbers as written.
bool TestVeto(std::ostream& out, int n, const double* weights, double quota, Dialect dialect,
              const WrittenWeights* written = nullptr);

}  // namespace common
