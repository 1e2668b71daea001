// The game-file reader against a plain in-memory split of the same bytes: the same tokens
// with the same text, values as strtold and strtol give them, messages escaped.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_source.hpp"
#include "game_file.hpp"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (true) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) return tokens;
    const std::size_t begin = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    tokens.push_back(text.substr(begin, at - begin));
  }
}

void CheckValues(const std::string& token) {
  long double real = 0;
  if (common::ParseRealToken(token, real) == common::TokenValue::Number) {
    errno = 0;
    const long double expected = std::strtold(token.c_str(), nullptr);
    if (real != expected || std::signbit(real) != std::signbit(expected)) std::abort();
  }
  std::int32_t integer = 0;
  if (common::ParseInt32Token(token, integer) == common::TokenValue::Number) {
    errno = 0;
    char* end = nullptr;
    const long long expected = std::strtoll(token.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || expected != integer) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  if (size == 0) return 0;
  // The first byte may move the rest next to the reader's 64 KiB chunk boundary, so short
  // inputs reach the code that carries a token from one chunk to the next.
  const std::size_t shift = data[0] & 0x3F;
  const bool padded = (data[0] & 0xC0) == 0xC0;
  std::string text(padded ? (std::size_t{1} << 16) - shift : 0, ' ');
  text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  file.Write(text);

  const std::vector<std::string> expected = Split(text);
  std::vector<std::string> got;
  try {
    common::GameFileTokens tokens(file.Path());
    std::string_view token;
    while (tokens.Next(token)) got.emplace_back(token);
  } catch (const common::GameFileError& error) {
    fuzz::CheckPrintable(error.what());
    // Only an overlong token may stop the reader.
    if (got.size() >= expected.size() || expected[got.size()].size() <= common::kMaxTokenLength) std::abort();
    return 0;
  }
  if (got != expected) std::abort();
  for (const std::string& token : got) CheckValues(token);
  if (padded) return 0;  // the whole readers run on the short form of the input

  const std::size_t limit = data[0] & 0x20 ? 31 : 3;
  try {
    common::ReadIntegerFile(file.Path(), limit);
  } catch (const std::runtime_error& error) {
    fuzz::CheckPrintable(error.what());
  }
  try {
    common::ReadRealFile(file.Path(), limit);
  } catch (const std::runtime_error& error) {
    fuzz::CheckPrintable(error.what());
  }
  return 0;
}
