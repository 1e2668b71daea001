#include "simplex.hpp"

namespace karvos {

// Artificials still basic at the switch are not driven out: they stay in the basis
// until a pivot removes them.
void SwitchPhase(const LpState& state, SimplexWork& work) {
  if (work.phaseOne && state.BasicValues[work.R + 2] >= -work.tolerance) {
    work.phaseOne = false;
    work.l = work.R + 1;
  }
}

}  // namespace karvos
