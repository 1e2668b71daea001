/*
 * Turns the bytes of a game file into checked numbers. Bytes pass through one buffer of fixed
 * size: ReadMore fills it, Next cuts out one token as a view, and a parse function judges that
 * token before a further call to Next may overwrite it. The two file readers at the end run this
 * loop and stop with an exception at the first bad token or the first number past the count limit.
 * GameFileError stands for input that could not be read as numbers, GameLimitError for readable
 * numbers outside the limits.
 */
#include "game_file.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace common {
namespace {

// Bytes read from the source at a time.
constexpr std::size_t kChunkSize = std::size_t{1} << 16;

// A token quoted in a message is cut after this many bytes.
constexpr std::size_t kShownTokenLength = 64;

// A fixed set, unlike isspace, whose answer depends on the locale and which is undefined for
// negative char values.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string&&.
std::string Quoted(std::string_view text, const char* tail = "") {
  std::string quoted(1, '"');
  quoted += EscapeForMessage(text);
  quoted += tail;
  quoted += '"';
  return quoted;
}

std::string QuotedToken(std::string_view token) {
  // The cut comes before escaping, so no \xHH sequence is split; 64 control bytes can still show
  // as 256 characters.
  if (token.size() <= kShownTokenLength) return Quoted(token);
  return Quoted(token.substr(0, kShownTokenLength), "...");
}

// The error code arrives by value, so the string building here cannot change it the way it could
// change errno.
[[noreturn]] void ThrowFileError(const std::string& name, const char* what, int error) {
  throw GameFileError("E/A-FEHLER: DATEI " + Quoted(name) + " " + what + ": " + std::strerror(error));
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
  // Accepts "5." and ".5" but not "." alone, which has no digit on either side.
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
  // Reads the first character unchecked, so the caller must rule out an empty token, as
  // ParseRealToken does.
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const std::size_t digits = CountDigits(p, end);
  if (digits == 0 || digits > 18 || p + digits != end) return false;
  std::uint64_t magnitude = 0;
  // Eighteen digits reach at most 10^18 - 1, well below 2^64, so the sum cannot wrap.
  for (; p != end; ++p) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
  value = static_cast<long double>(magnitude);
  // Negating after the conversion lets "-0" become a negative zero, as strtold would give.
  if (negative) value = -value;
  return true;
}

// strtold wants a terminated string; most tokens fit the local buffer.
long double ConvertDecimal(std::string_view token, bool& overflow) {
  char small[128];
  std::string large;
  const char* text;
  if (token.size() < sizeof small) {
    std::memcpy(small, token.data(), token.size());
    small[token.size()] = '\0';
    text = small;
  } else {
    large.assign(token);
    text = large.c_str();
  }
  // A successful strtold leaves errno as it was, so an old ERANGE would otherwise count against
  // this token.
  errno = 0;
  const long double value = std::strtold(text, nullptr);
  // ERANGE can also mean a value too close to zero; only an infinite result is overflow, so
  // "1e-9999" is kept as what strtold returns.
  overflow = errno == ERANGE && std::isinf(value);
  return value;
}

}  // namespace

std::string EscapeForMessage(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Through unsigned char the shift yields an index from 0 to 15 even where char is signed: byte
    // 0xE4 gives 14 and 4, shown as \xE4.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown;
}

GameFileTokens::GameFileTokens(const std::string& path, std::uint64_t maxBytes)
    : name_(path), file_(nullptr), owned_(true), maxBytes_(maxBytes) {
  // fopen would open the file named by the bytes before the NUL, which is not the one typed.
  if (path.find('\0') != std::string::npos) ThrowFileError(name_, "NICHT GEOEFFNET", EINVAL);
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) ThrowFileError(name_, "NICHT GEOEFFNET", errno);
  buffer_.resize(kMaxTokenLength + kChunkSize);
}

GameFileTokens::GameFileTokens(std::FILE* file, std::string name, std::uint64_t maxBytes)
    : name_(std::move(name)), file_(file), owned_(false), maxBytes_(maxBytes) {
  buffer_.resize(kMaxTokenLength + kChunkSize);
}

GameFileTokens::~GameFileTokens() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

// Appends what the source gives to buffer_[end_, ...); false at the end of the source.
bool GameFileTokens::ReadMore() {
  if (atEnd_) return false;
  // Next carries over at most kMaxTokenLength bytes, so at least kChunkSize are free here. A
  // request for zero bytes would look like the end of the source.
  std::size_t want = buffer_.size() - end_;
  // One byte past the limit tells a source of exactly maxBytes from a longer one.
  const std::uint64_t allowed = maxBytes_ - bytesRead_;
  // With a limit of 10 and 10 bytes read, one more byte is requested: getting none means the end,
  // getting one makes 11 and throws below.
  if (allowed < want) want = static_cast<std::size_t>(allowed) + 1;
  errno = 0;
  const std::size_t got = std::fread(buffer_.data() + end_, 1, want, file_);
  if (got == 0) {
    if (std::ferror(file_)) ThrowFileError(name_, "NICHT LESBAR", errno);
    // Remembered so that later calls do not ask the source again, which could wait for more input
    // on a terminal.
    atEnd_ = true;
    return false;
  }
  bytesRead_ += got;
  if (bytesRead_ > maxBytes_) {
    throw GameFileError("E/A-FEHLER: DATEI " + Quoted(name_) + " IST LAENGER ALS " +
                        std::to_string(maxBytes_) + " BYTES");
  }
  end_ += got;
  return true;
}

bool GameFileTokens::Next(std::string_view& token) {
  while (true) {
    while (begin_ != end_ && IsBlank(buffer_[begin_])) ++begin_;
    if (begin_ != end_) break;
    // Everything read has been consumed, so the next read can use the whole buffer.
    begin_ = end_ = 0;
    if (!ReadMore()) return false;
  }
  std::size_t stop = begin_;
  while (true) {
    while (stop != end_ && !IsBlank(buffer_[stop])) ++stop;
    // Checked before the move below, so an overlong token cannot fill the buffer; exactly
    // kMaxTokenLength bytes still pass.
    if (stop - begin_ > kMaxTokenLength) {
      throw GameFileError("E/A-FEHLER: UNGUELTIGE ZAHL " +
                          QuotedToken(std::string_view(buffer_.data() + begin_, stop - begin_)) +
                          " (LAENGER ALS " + std::to_string(kMaxTokenLength) + " ZEICHEN) IN DATEI " +
                          Quoted(name_));
    }
    if (stop != end_) break;
    // The token runs to the end of the bytes read: move it to the front and read on.
    const std::size_t length = stop - begin_;
    if (begin_ != 0) std::memmove(buffer_.data(), buffer_.data() + begin_, length);
    begin_ = 0;
    // The scan resumes behind the bytes already examined instead of starting the token again.
    stop = end_ = length;
    // At the end of the source the bytes held so far are the last token, which needs no separator
    // after it.
    if (!ReadMore()) break;
  }
  token = std::string_view(buffer_.data() + begin_, stop - begin_);
  begin_ = stop;
  return true;
}

void GameFileTokens::ThrowInvalidToken(std::string_view token) const {
  throw GameFileError("E/A-FEHLER: UNGUELTIGE ZAHL " + QuotedToken(token) + " IN DATEI " + Quoted(name_));
}

TokenValue ParseInt32Token(std::string_view token, std::int32_t& value) {
  const char* begin = token.data();
  const char* end = begin + token.size();
  const char* digits = (begin != end && *begin == '+') ? begin + 1 : begin;
  // from_chars takes a minus but no plus, so the plus is skipped above; "+-5" must be refused
  // here, or it would be read as -5.
  if (digits == end || (*digits == '-' && digits != begin)) return TokenValue::Invalid;
  auto [stop, error] = std::from_chars(digits, end, value);
  // A value beyond 32 bits, such as 2147483648, is Invalid too, not OutOfRange. For "12.5" value
  // already holds 12, so use it only after Number.
  if (error != std::errc() || stop != end) return TokenValue::Invalid;
  return TokenValue::Number;
}

TokenValue ParseRealToken(std::string_view token, long double& value, long double maxMagnitude) {
  const char* begin = token.data();
  const char* end = begin + token.size();
  if (begin == end) return TokenValue::Invalid;
  // The fast path declines anything but a short plain integer; the full grammar check must then
  // precede strtold, which would accept "12abc" as 12.
  if (!ParseSmallInteger(begin, end, value)) {
    if (!IsDecimalReal(begin, end)) return TokenValue::Invalid;
    bool overflow = false;
    value = ConvertDecimal(token, overflow);
    if (overflow) return TokenValue::OutOfRange;
  }
  // Applies to both paths: with maxMagnitude 1000, "-1001" is OutOfRange although value has been
  // set.
  if (std::fabs(value) > maxMagnitude) return TokenValue::OutOfRange;
  return TokenValue::Number;
}

std::string OutOfRangeMessage(std::string_view token, const std::string& source,
                              long double maxMagnitude) {
  char limit[64];
  std::snprintf(limit, sizeof limit, "%.16LE", maxMagnitude);
  return "FEHLER: DIE ZAHL " + QuotedToken(token) + " IN DATEI " + Quoted(source) +
         " LIEGT AUSSERHALB DES ZAHLENBEREICHS (BETRAG HOECHSTENS " + limit + ").";
}

std::string TooManyNumbersMessage(std::size_t maxCount) {
  return "FEHLER: DIE DATEI ENTHAELT MEHR ALS " + std::to_string(maxCount) + " ZAHLEN.";
}

std::vector<std::int32_t> ReadIntegerFile(const std::string& path, std::size_t maxCount) {
  GameFileTokens tokens(path);
  std::vector<std::int32_t> numbers;
  std::string_view token;
  while (tokens.Next(token)) {
    std::int32_t value = 0;
    if (ParseInt32Token(token, value) != TokenValue::Number) tokens.ThrowInvalidToken(token);
    // Tested before storing, so exactly maxCount numbers are accepted. The token is parsed first,
    // so a malformed one past the limit is reported as invalid.
    if (numbers.size() == maxCount) throw GameLimitError(TooManyNumbersMessage(maxCount));
    numbers.push_back(value);
  }
  return numbers;
}

std::vector<long double> ReadRealFile(const std::string& path, std::size_t maxCount) {
  GameFileTokens tokens(path);
  std::vector<long double> numbers;
  std::string_view token;
  while (tokens.Next(token)) {
    long double value;
    switch (ParseRealToken(token, value)) {
      case TokenValue::Invalid:
        // Does not fall into the next case, because ThrowInvalidToken never returns.
        tokens.ThrowInvalidToken(token);
      case TokenValue::OutOfRange:
        throw GameLimitError(OutOfRangeMessage(token, path, std::numeric_limits<long double>::max()));
      case TokenValue::Number:
        break;
    }
    if (numbers.size() == maxCount) throw GameLimitError(TooManyNumbersMessage(maxCount));
    numbers.push_back(value);
  }
  return numbers;
}

}  // namespace common
