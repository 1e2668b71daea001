#include "format.hpp"

#include <cstdio>
#include <vector>

namespace common {

std::string FormatInt(long long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*lld", width, value);
  return buffer;
}

namespace {

// "-0.000" and the like: a negative round-off residue whose every printed digit is zero.
bool IsNegativeZeroText(const char* text) {
  while (*text == ' ') ++text;
  if (*text != '-') return false;
  for (++text; *text != '\0'; ++text) {
    if (*text != '0' && *text != '.') return false;
  }
  return true;
}

}  // namespace

std::string FormatReal(long double value, int width, int decimals) {
  char small[128];
  const int length = std::snprintf(small, sizeof small, "%*.*Lf", width, decimals, value);
  std::string text;
  if (length < static_cast<int>(sizeof small)) {
    text.assign(small, static_cast<std::size_t>(length));
  } else {
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::snprintf(large.data(), large.size(), "%*.*Lf", width, decimals, value);
    text.assign(large.data(), static_cast<std::size_t>(length));
  }
  // A payoff that prints as zero is zero to the user; the sign would only show round-off.
  if (IsNegativeZeroText(text.c_str())) return FormatReal(0.0L, width, decimals);
  return text;
}

void WriteInt(std::ostream& out, long long value, int width) { out << FormatInt(value, width); }

void WriteReal(std::ostream& out, long double value, int width, int decimals) {
  out << FormatReal(value, width, decimals);
}

}  // namespace common
