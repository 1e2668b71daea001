/*
 * Takes the least core's value from a prenucleolus run, exact from the certificate when it passed
 * and otherwise from the first LP level, and decides from its sign whether the core is empty.
 */
#include "concepts/least_core.hpp"

#include "game/rounding.hpp"

namespace nucleolus {

LeastCoreValue LeastCoreFrom(const Result& prenucleolus, const Certificate* check) {
  LeastCoreValue value;
  if (check != nullptr && check->Certified && !check->Levels.empty()) {
    value.Known = true;
    value.Exact = check->Levels.front();
    value.Epsilon = NearestDouble(*value.Exact);
  } else if (!prenucleolus.LpLevels.empty()) {
    value.Known = true;
    value.Epsilon = prenucleolus.LpLevels.front();
  }
  return value;
}

bool CoreIsEmpty(const LeastCoreValue& value) {
  if (!value.Known) return false;
  return value.Exact ? sgn(*value.Exact) > 0 : value.Epsilon > 0;
}

}  // namespace nucleolus
