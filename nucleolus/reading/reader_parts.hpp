// What the three game-file readers share: the numbers of a token with what the exact
// certification needs of them, messages that quote a bounded piece of a token, the source
// of the bytes, and the finishing checks of a game.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reading/game_reader.hpp"

namespace nucleolus::reading {

// Decimals that a double recovers exactly (see ExactNumbers), with a margin.
inline constexpr int kMaxDecimalPlaces = 15;
inline constexpr double kExactScaledLimit = 9007199254740992.0 / 16;  // 2^49
// Places of a number that is no short decimal (a fraction such as 8/3): never recovered
// from its double.
inline constexpr int kNotDecimal = 1 << 20;

// Blanks in a row that a stream may hold: past them it is taken to be endless (yes " "),
// as a token past kMaxNumberLength is.
inline constexpr std::uint64_t kMaxBlankRun = std::uint64_t{1} << 20;
[[noreturn]] void EndlessBlanks(const std::string& source);

// Paths and tokens as messages quote them: no byte reaches the terminal raw, and a token
// is cut to a short prefix.
std::string Shown(std::string_view text);
std::string Quoted(std::string_view token);  // with the quotes

// One number of a file: its double and the decimals its exact value needs (kNotDecimal
// when it has no short decimal form).
struct NumberInfo {
  double Value = 0;
  int Places = 0;
  // The double and Places alone give the exact value back.
  bool Recoverable() const;
};

enum class NumberFault { None, NotANumber, OutOfRange };

// A decimal (sign, digits, optional point, optional exponent), an integer or a fraction
// p/q of two integers (q > 0). No hex, inf or nan.
NumberFault ReadNumber(std::string_view token, NumberInfo& info);
// The number's exact value; the token must have been read without a fault.
mpq_class ExactNumberText(std::string_view token);
// Whether that value is the shortest decimal of the double `value` (game/double_decimal.hpp).
bool IsShortestDecimalText(std::string_view token, double value);
// The decimal shape alone (the first pass over a long file): a number at all?
bool IsNumberText(std::string_view token);

// The widest decimals and the largest magnitude of a set of numbers: whether the doubles
// with one DecimalPlaces recover them all.
struct ExactShape {
  int Places = 0;
  double LargestAbs = 0;
  bool NeedsRationals = false;
  void Add(const NumberInfo& number) {
    if (number.Places > kMaxDecimalPlaces) NeedsRationals = true;
    if (number.Places != kNotDecimal && number.Places > Places) Places = number.Places;
    const double magnitude = number.Value < 0 ? -number.Value : number.Value;
    if (magnitude > LargestAbs) LargestAbs = magnitude;
  }
  void Merge(const ExactShape& other);
  bool DoublesSuffice() const;
};

// The exact value of a recoverable number from its double and its own places.
mpq_class RecoveredValue(double value, int places);

// The bytes of a file. A regular file is read with pread, never mapped: a mapped file that
// another process shortens ends the reader with SIGBUS at any later access, where a read
// only comes back short. Its bytes come whole (Whole, for text and JSON) or piece by piece
// straight into where they are needed (ReadAt, for the .npy table: no second copy, and the
// page cache is not counted in the process's memory). Anything else (pipe, terminal,
// device, standard input) is a stream, read piece by piece.
class InputFile {
 public:
  explicit InputFile(const std::string& path);  // "-": standard input
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Name() const { return name_; }
  bool Regular() const { return regular_; }
  std::uint64_t Size() const { return size_; }  // Regular() only: the size when opened
  // Regular() only: the whole file, read on first use (on every core when long).
  std::string_view Whole();
  // Regular() only: `count` bytes from `offset` (within Size()) into `buffer`; safe on
  // several threads at once. GameReadError when the file has become shorter.
  void ReadAt(std::uint64_t offset, char* buffer, std::size_t count) const;
  // Regular() only: GameReadError when the file's size is no longer Size().
  void CheckUnchanged() const;
  // Stream: up to `capacity` more bytes into `buffer`; 0 at the end. GameReadError on a
  // read failure.
  std::size_t Read(char* buffer, std::size_t capacity);
  // The first bytes, for telling the formats apart; a stream keeps them for Read.
  std::string_view Peek(std::size_t count);

 private:
  [[noreturn]] void Changed() const;
  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
  bool regular_ = false;
  std::uint64_t size_ = 0;
  std::unique_ptr<char[]> whole_;  // Whole()'s bytes, once read
  std::string peeked_;  // stream bytes read by Peek and not yet by Read; a regular file's first bytes
  std::size_t peekedAt_ = 0;
};

// Bytes from a view or from a stream, one at a time with a cheap check, for the JSON reader.
class ByteSource {
 public:
  explicit ByteSource(std::string_view whole) : p_(whole.data()), end_(whole.data() + whole.size()) {}
  explicit ByteSource(InputFile& stream) : stream_(&stream), buffer_(1 << 16) {}
  int Peek() {
    if (p_ == end_ && !Refill()) return -1;
    return static_cast<unsigned char>(*p_);
  }
  int Get() {
    const int c = Peek();
    if (c >= 0) ++p_;
    return c;
  }
  std::uint64_t Offset() const { return consumed_ + static_cast<std::uint64_t>(p_ - begin_); }
  bool Streamed() const { return stream_ != nullptr; }

 private:
  bool Refill();
  InputFile* stream_ = nullptr;
  std::vector<char> buffer_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  const char* begin_ = p_;
  std::uint64_t consumed_ = 0;
};

// game.Values as 2^players zeros, a large table zeroed on every core.
void AllocateValues(Game& game, int players);

// A coalition as messages name it: {1,3,4}.
std::string CoalitionName(std::uint64_t mask);

// The place (1-based) of a coalition's value in a file of the given order, and back.
std::uint64_t CoalitionAtPlace(ValueOrder order, std::uint64_t place, int players);
std::uint64_t CoalitionAfterSlow(ValueOrder order, std::uint64_t mask, int players);
inline std::uint64_t CoalitionAfter(ValueOrder order, std::uint64_t mask, int players) {
  return order == ValueOrder::Binary ? mask + 1 : CoalitionAfterSlow(order, mask, players);
}

// A general game whose Values are in place: sets the exact numbers (DecimalPlaces, or
// Rationals, which fill(rationals) sets by mask, when the doubles do not suffice; with no
// fill, each value is its double's shortest decimal, ExactNumbers::Shortest) and checks
// the imputations.
void FinishGeneral(Game& game, const ExactShape& shape,
                   const std::function<void(std::vector<mpq_class>&)>& fill, const ReadOptions& options);

// A voting game from its numbers: [0] the quota, then one weight per player, with their
// texts (for messages and the exact values).
Game MakeVotingGame(const std::string& source, const std::vector<double>& numbers,
                    const std::vector<std::string_view>& texts, const ExactShape& shape,
                    const ReadOptions& options);

[[noreturn]] void TooManyVotingNumbers(const std::string& source);

// The three formats.
Game ParseText(std::string_view text, const std::string& source, const ReadOptions& options);
Game ReadTextStream(InputFile& input, const ReadOptions& options);
Game ParseJson(ByteSource& bytes, const std::string& source, const ReadOptions& options);
Game ParseNpy(std::string_view bytes, const std::string& source, const ReadOptions& options);
Game ReadNpyStream(InputFile& input, const ReadOptions& options);
Game ReadNpyFile(InputFile& input, const ReadOptions& options);  // a regular file

}  // namespace nucleolus::reading
