#include "exact_simplex.hpp"

namespace reference::lp {

// Minimum ratio over rows with a positive entry; ties go to the row whose basic
// column has the lowest index, which is the leaving half of Bland's rule.
int RatioTest(const Simplex& s, const std::vector<mpq_class>& direction) {
  int best = -1;
  mpq_class bestRatio, ratio;
  for (int i = 0; i < s.rowCount; ++i) {
    if (sgn(direction[i]) <= 0) continue;
    ratio = s.basicValues[i] / direction[i];
    if (best < 0 || ratio < bestRatio || (ratio == bestRatio && s.basis[i] < s.basis[best])) {
      best = i;
      bestRatio = ratio;
    }
  }
  return best;
}

}  // namespace reference::lp
