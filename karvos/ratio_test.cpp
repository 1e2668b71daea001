#include "simplex.hpp"

namespace karvos {
namespace {

// Only rows whose entry in the entering column reaches the tolerance limit the step;
// rows with a smaller or negative entry are passed over, artificial or not.
bool RowQualifies(long double u, long double tolerance) { return u >= tolerance; }

}  // namespace

bool RatioTest(const LpState& state, SimplexWork& work) {
  const auto& B = state.BasicValues;
  bool found = false;
  long double bestRatio = 0.0L;
  for (int i = 1; i <= work.R; ++i) {
    if (!RowQualifies(work.U[i], work.tolerance)) continue;
    const long double ratio = B[i] / work.U[i];
    // Within tolerance of the best ratio, the later row wins.
    if (!found || ratio < bestRatio + work.tolerance) {
      found = true;
      bestRatio = ratio;
      work.g = i;
    }
  }
  work.theta = bestRatio;
  return found;
}

}  // namespace karvos
