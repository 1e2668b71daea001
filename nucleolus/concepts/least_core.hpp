// The least core's value: the largest excess of the certified prenucleolus, which lies in
// the least core.
#pragma once

#include <gmpxx.h>

#include <optional>

#include "certify/certify.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {

struct LeastCoreValue {
  bool Known = false;              // none for one player
  double Epsilon = 0;              // the nearest double of Exact, or the first LP's level
  std::optional<mpq_class> Exact;  // when the prenucleolus was certified
};

// From the prenucleolus' run; check null when it was not certified.
LeastCoreValue LeastCoreFrom(const Result& prenucleolus, const Certificate* check);
// Whether the core is empty: epsilon > 0 (exactly when known); not for one player.
bool CoreIsEmpty(const LeastCoreValue& value);

}  // namespace nucleolus
