// Exact numbers given as text.
#pragma once

#include <gmpxx.h>

#include <string>
#include <string_view>

#include "game/rounding.hpp"

namespace nucleolus::api {

using nucleolus::NearestDouble;

enum class TextFault { None, NotANumber, OutOfRange, ZeroDenominator };

// An integer, a decimal with optional exponent ("-2.5e-3"), or a fraction of integers
// ("8/3", "-1/2"); blanks around it are ignored. Decimal exponents beyond 1000 either way
// are out of range, as in game files.
TextFault ParseExact(std::string_view text, mpq_class& value);

}  // namespace nucleolus::api
