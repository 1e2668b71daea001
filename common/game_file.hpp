// Reading the numbers of a game file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// An input/output failure while reading a game: the file cannot be opened or read,
// or a token is not a number of the expected kind. what() is the report to print.
struct GameFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A readable game that lies outside the program's limits. what() is the message.
struct GameLimitError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whitespace-separated 32-bit signed integers. More than maxCount numbers is a
// GameLimitError, raised before the rest of the file is read.
std::vector<std::int32_t> ReadIntegerFile(const std::string& path, std::size_t maxCount);

// Whitespace-separated reals (sign, digits, optional decimal point, optional exponent),
// each rounded once to long double. A real beyond the long double range is a
// GameLimitError (OutOfRangeMessage); more than maxCount numbers too.
std::vector<long double> ReadRealFile(const std::string& path, std::size_t maxCount);

// ---------------------------------------------------------------------------------------
// The pieces the two readers above are made of, for a reader of its own (other counts,
// other checks, the exact text of each number).

// `text` as it can be shown on a console: printable ASCII stays, a backslash is doubled,
// tab, line feed and carriage return become \t, \n, \r, every other control byte and
// every byte above 0x7E becomes \xHH. Messages quote paths and tokens this way, so
// that no byte of a file or of a typed path reaches the terminal raw.
std::string EscapeForMessage(std::string_view text);

// A token longer than this is not taken as a number; no number of a game file needs as
// many characters, and it bounds the memory a source without blanks can take.
inline constexpr std::size_t kMaxTokenLength = std::size_t{1} << 16;

inline constexpr std::uint64_t kNoByteLimit = std::numeric_limits<std::uint64_t>::max();

// The whitespace-separated tokens of a game file (blank, tab, line feed, carriage return,
// form feed, vertical tab separate), read in chunks: memory stays bounded whatever the
// source is (an endless device, a pipe, a file of any size), and reading stops as soon as
// the caller stops asking.
class GameFileTokens {
 public:
  // Opens `path` for reading; GameFileError when it cannot be opened (a path that holds a
  // NUL byte names no file). A source longer than maxBytes is a GameFileError.
  explicit GameFileTokens(const std::string& path, std::uint64_t maxBytes = kNoByteLimit);
  // Reads from an open stream (standard input, for example), which stays open; `name` is
  // what the messages call it.
  GameFileTokens(std::FILE* file, std::string name, std::uint64_t maxBytes = kNoByteLimit);
  ~GameFileTokens();
  GameFileTokens(const GameFileTokens&) = delete;
  GameFileTokens& operator=(const GameFileTokens&) = delete;

  // The next token, byte for byte as in the file; false once only separators remain.
  // The view stays valid until the next call. A read failure, a token longer than
  // kMaxTokenLength or a source beyond the byte limit is a GameFileError.
  bool Next(std::string_view& token);

  const std::string& Name() const { return name_; }
  std::uint64_t BytesRead() const { return bytesRead_; }

  // The report of a token that is not a number of the expected kind (GameFileError).
  [[noreturn]] void ThrowInvalidToken(std::string_view token) const;

 private:
  bool ReadMore();

  std::string name_;
  std::FILE* file_;
  bool owned_;
  std::uint64_t maxBytes_;
  std::uint64_t bytesRead_ = 0;
  bool atEnd_ = false;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
};

enum class TokenValue {
  Number,      // the value is set
  Invalid,     // not a number of the kind asked for
  OutOfRange,  // a number of that kind, but beyond the range asked for
};

// A 32-bit signed integer: optional sign, decimal digits, nothing else.
TokenValue ParseInt32Token(std::string_view token, std::int32_t& value);

// A decimal real (sign, digits with an optional decimal point and at least one digit,
// optional exponent; no hex, inf or nan), rounded once to long double, as strtold rounds.
// OutOfRange when its magnitude exceeds maxMagnitude (by default: beyond long double).
TokenValue ParseRealToken(std::string_view token, long double& value,
                          long double maxMagnitude = std::numeric_limits<long double>::max());

// The one message for a number beyond the range a program holds (GameLimitError).
std::string OutOfRangeMessage(std::string_view token, const std::string& source,
                              long double maxMagnitude);

// The message for more than maxCount numbers (GameLimitError), raised at the first
// number past the limit.
std::string TooManyNumbersMessage(std::size_t maxCount);

}  // namespace common
