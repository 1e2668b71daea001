// The one place where numbers become console text.
#pragma once

#include <ostream>
#include <string>

namespace common {

// Right-aligned in at least `width` characters and never cut; width 0 means no padding.
std::string FormatInt(long long value, int width);

// Fixed-point notation with exactly `decimals` decimals, right-aligned in at least
// `width` characters. A double argument converts exactly, so one routine serves both.
// A negative value that prints as zero prints without its minus sign.
std::string FormatReal(long double value, int width, int decimals);

void WriteInt(std::ostream& out, long long value, int width);
void WriteReal(std::ostream& out, long double value, int width, int decimals);

}  // namespace common
