#include "game_file.hpp"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace common {
namespace {

std::string ReadWholeFile(const std::string& path) {
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    throw GameFileError("E/A-FEHLER: DATEI \"" + path + "\" NICHT GEOEFFNET: " +
                        std::strerror(errno));
  }
  std::string content;
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) content.append(chunk, got);
  if (std::ferror(file.get())) {
    throw GameFileError("E/A-FEHLER: DATEI \"" + path + "\" NICHT LESBAR: " +
                        std::strerror(errno));
  }
  return content;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Calls onToken(begin, end) for every whitespace-separated token, in file order.
template <class OnToken>
void ForEachToken(const std::string& text, OnToken onToken) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    while (p != end && IsBlank(*p)) ++p;
    if (p == end) return;
    const char* begin = p;
    while (p != end && !IsBlank(*p)) ++p;
    onToken(begin, p);
  }
}

[[noreturn]] void InvalidToken(const std::string& path, const char* begin, const char* end) {
  throw GameFileError("E/A-FEHLER: UNGUELTIGE ZAHL \"" + std::string(begin, end) +
                      "\" IN DATEI \"" + path + "\"");
}

[[noreturn]] void TooManyNumbers(std::size_t maxCount) {
  throw GameLimitError("FEHLER: DIE DATEI ENTHAELT MEHR ALS " + std::to_string(maxCount) +
                       " ZAHLEN.");
}

std::size_t CountDigits(const char* p, const char* end) {
  std::size_t n = 0;
  while (p + n != end && p[n] >= '0' && p[n] <= '9') ++n;
  return n;
}

// Sign, digits with an optional decimal point (at least one digit), optional exponent.
// Anything strtold would take beyond that (hex, inf, nan) is not a number of a game file.
bool IsDecimalReal(const char* p, const char* end) {
  if (p != end && (*p == '+' || *p == '-')) ++p;
  std::size_t whole = CountDigits(p, end);
  p += whole;
  std::size_t fraction = 0;
  if (p != end && *p == '.') {
    ++p;
    fraction = CountDigits(p, end);
    p += fraction;
  }
  if (whole + fraction == 0) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    std::size_t exponent = CountDigits(p, end);
    if (exponent == 0) return false;
    p += exponent;
  }
  return p == end;
}

// Most game files hold integers: up to 18 digits convert exactly, so this gives the same
// value as strtold at a fraction of its cost.
bool ParseSmallInteger(const char* p, const char* end, long double& value) {
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const std::size_t digits = CountDigits(p, end);
  if (digits == 0 || digits > 18 || p + digits != end) return false;
  std::uint64_t magnitude = 0;
  for (; p != end; ++p) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
  value = static_cast<long double>(magnitude);
  if (negative) value = -value;
  return true;
}

}  // namespace

std::vector<std::int32_t> ReadIntegerFile(const std::string& path, std::size_t maxCount) {
  const std::string text = ReadWholeFile(path);
  std::vector<std::int32_t> numbers;
  ForEachToken(text, [&](const char* begin, const char* end) {
    const char* digits = (*begin == '+') ? begin + 1 : begin;
    std::int32_t value = 0;
    auto [stop, error] = std::from_chars(digits, end, value);
    if (digits == end || (*digits == '-' && begin != digits) || error != std::errc() ||
        stop != end) {
      InvalidToken(path, begin, end);
    }
    if (numbers.size() == maxCount) TooManyNumbers(maxCount);
    numbers.push_back(value);
  });
  return numbers;
}

std::vector<long double> ReadRealFile(const std::string& path, std::size_t maxCount) {
  const std::string text = ReadWholeFile(path);
  std::vector<long double> numbers;
  ForEachToken(text, [&](const char* begin, const char* end) {
    long double value;
    if (!ParseSmallInteger(begin, end, value)) {
      if (!IsDecimalReal(begin, end)) InvalidToken(path, begin, end);
      // The token is followed by a blank or by the string's terminating zero, so strtold
      // stops exactly at its end.
      errno = 0;
      value = std::strtold(begin, nullptr);
      if (errno == ERANGE && std::isinf(value)) InvalidToken(path, begin, end);
    }
    if (numbers.size() == maxCount) TooManyNumbers(maxCount);
    numbers.push_back(value);
  });
  return numbers;
}

}  // namespace common
