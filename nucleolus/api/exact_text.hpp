// Exact numbers given as text, and the double nearest an exact number.
#pragma once

#include <gmpxx.h>

#include <string>
#include <string_view>

namespace nucleolus::api {

enum class TextFault { None, NotANumber, OutOfRange, ZeroDenominator };

// An integer, a decimal with optional exponent ("-2.5e-3"), or a fraction of integers
// ("8/3", "-1/2"); blanks around it are ignored. Decimal exponents beyond 1000 either way
// are out of range, as in game files.
TextFault ParseExact(std::string_view text, mpq_class& value);

// The double nearest q, ties to even; +-infinity beyond the largest double. mpq_get_d
// truncates, which is no rounding a printed answer may show.
// Same purpose as game/rounding.hpp on its way in; one of them goes once both are here.
double NearestDouble(const mpq_class& q);

}  // namespace nucleolus::api
