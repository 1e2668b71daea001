#include "simplex.hpp"
#include "tolerances.hpp"

namespace karvos {

// Artificials still basic at the switch are not driven out: they stay in the basis
// until a pivot removes them.
void SwitchPhase(const LpState& state, SimplexWork& work) {
  if (work.phaseOne && state.BasicValues[work.R + 2] >= -work.tolerance) {
    work.phaseOne = false;
    work.l = work.R + 1;
  }
}

// Phase one is optimal. Every LP of the sequence is feasible (the previous optimum meets
// its rows up to the rounding of the fixed levels), so an artificial sum left beyond the
// tolerance but within kPhaseOneResidual is the basis inverse's round-off: the literal
// steps call the LP infeasible, the sound ones go on to phase two.
bool PhaseOneEndsFeasible(LpState& state, SimplexWork& work) {
  if (state.BasicValues[work.R + 2] < -kPhaseOneResidual) return false;
  state.Faults.PhaseOneRoundOff += 1;
  if (state.Literal()) return false;
  work.phaseOne = false;
  work.l = work.R + 1;
  return true;
}

}  // namespace karvos
