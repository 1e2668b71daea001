// An exact rational as the nearest double (ties to even), which mpq_get_d, truncating,
// is not. The concepts' own copy until the game room holds a shared one.
#pragma once

#include <gmpxx.h>

namespace nucleolus::concepts {

double NearestDouble(const mpq_class& value);

}  // namespace nucleolus::concepts
