// NumPy .npy files: a 1-D little-endian float64 or int64 array of the 2^n - 1 coalition
// values, as numpy.save writes it, read piece by piece into the value table. A float64 value stands for the shortest decimal that
// rounds to it (what NumPy prints), so that 0.1 is one tenth, as in a text file.
#include <omp.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include "game/double_decimal.hpp"
#include "parallel/team.hpp"
#include "reading/reader_parts.hpp"

namespace nucleolus::reading {
namespace {

constexpr std::size_t kMaxHeaderLength = std::size_t{1} << 20;

enum class DType { Float64, Int64 };

// ParseHeader returns one only after its checks, so Count is then 2^n - 1 with n at least 1 and at
// most kMaxGeneralPlayers. DataOffset counts from the start of the file, not of the header text.
struct NpyHeader {
  std::size_t DataOffset = 0;
  std::uint64_t Count = 0;
  DType Type = DType::Float64;
};

[[noreturn]] void Fail(const std::string& source, const std::string& what) {
  throw GameReadError(Shown(source) + ": " + what);
}

// Goes from the last byte down, so the bytes 10 01 (hex) give 0x01, then 0x0110 = 272. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended into the result. The caller must
// have checked that at + width lies within bytes.
std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int k = width - 1; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

// The length of the fixed part and of the header text, from the first 12 bytes.
void Preamble(std::string_view bytes, const std::string& source, std::size_t& fixed, std::size_t& length) {
  if (bytes.size() < 10 || bytes.substr(0, 6) != std::string_view("\x93NUMPY", 6)) {
    Fail(source, "not a NumPy .npy file (it does not begin with \\x93NUMPY)");
  }
  // Only the major version selects the layout; the minor one serves the message alone.
  const int major = static_cast<unsigned char>(bytes[6]), minor = static_cast<unsigned char>(bytes[7]);
  if (major == 1) {
    fixed = 10;
    length = LittleEndian(bytes, 8, 2);
  } else if (major == 2 || major == 3) {
    if (bytes.size() < 12) Fail(source, "the .npy header is cut short");
    fixed = 12;
    length = LittleEndian(bytes, 8, 4);
  } else {
    Fail(source, ".npy format version " + std::to_string(major) + "." + std::to_string(minor) +
                     " (this program reads versions 1.0, 2.0 and 3.0)");
  }
  // ReadNpyStream sizes its buffer from this length before the header text is read, and a
  // four-byte length field could announce almost 4 GiB.
  if (length > kMaxHeaderLength) Fail(source, "the .npy header is longer than " + std::to_string(kMaxHeaderLength) + " bytes");
}

// The header's Python dictionary: {'descr': '<f8', 'fortran_order': False, 'shape': (7,), }
NpyHeader ParseHeader(std::string_view text, std::size_t offset, const std::string& source) {
  std::size_t k = 0;
  auto bad = [&]() -> void { Fail(source, "the .npy header is no dictionary of descr, fortran_order and shape"); };
  auto blanks = [&] {
    while (k < text.size() && (text[k] == ' ' || text[k] == '\n' || text[k] == '\t')) ++k;
  };
  auto quoted = [&]() -> std::string {
    blanks();
    if (k >= text.size() || (text[k] != '\'' && text[k] != '"')) bad();
    const char quote = text[k++];
    const std::size_t end = text.find(quote, k);
    if (end == std::string_view::npos) bad();
    std::string s(text.substr(k, end - k));
    k = end + 1;
    return s;
  };
  auto expect = [&](char c) {
    blanks();
    if (k >= text.size() || text[k] != c) bad();
    ++k;
  };
  std::string descr;
  bool haveDescr = false, haveOrder = false, haveShape = false, fortran = false;
  std::vector<std::uint64_t> shape;        // an extent past 2^64 - 1 as UINT64_MAX
  std::vector<std::string> shapeText;      // each extent as written, cut to a bounded length
  expect('{');
  while (true) {
    blanks();
    if (k < text.size() && text[k] == '}') break;
    const std::string key = quoted();
    expect(':');
    blanks();
    if (key == "descr") {
      if (k < text.size() && text[k] == '[') Fail(source, "a structured dtype; this program reads float64 ('<f8') or int64 ('<i8')");
      descr = quoted();
      haveDescr = true;
    } else if (key == "fortran_order") {
      if (text.substr(k, 4) == "True") {
        fortran = true;
        k += 4;
      } else if (text.substr(k, 5) == "False") {
        k += 5;
      } else {
        bad();
      }
      haveOrder = true;
    } else if (key == "shape") {
      expect('(');
      while (true) {
        blanks();
        if (k < text.size() && text[k] == ')') break;
        std::uint64_t extent = 0;
        const std::size_t from = k;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
          const std::uint64_t digit = static_cast<std::uint64_t>(text[k++] - '0');
          extent = extent > (UINT64_MAX - digit) / 10 ? UINT64_MAX : extent * 10 + digit;
        }
        if (k == from) bad();
        shape.push_back(extent);
        const std::string_view digits = text.substr(from, k - from);
        shapeText.push_back(digits.size() > 40 ? std::string(digits.substr(0, 40)) + "..." : std::string(digits));
        blanks();
        if (k < text.size() && text[k] == ',') ++k;
      }
      ++k;
      haveShape = true;
    } else {
      bad();
    }
    blanks();
    if (k < text.size() && text[k] == ',') ++k;
  }
  if (!haveDescr || !haveOrder || !haveShape) bad();
  NpyHeader header;
  header.DataOffset = offset;
  if (descr == "<f8") {
    header.Type = DType::Float64;
  } else if (descr == "<i8") {
    header.Type = DType::Int64;
  } else if (descr == ">f8" || descr == ">i8") {
    Fail(source, "dtype '" + Shown(descr) + "' is big-endian; this program reads little-endian float64 ('<f8') or int64 ('<i8')");
  } else {
    Fail(source, "dtype '" + Shown(descr.substr(0, 40)) + "'; this program reads float64 ('<f8') or int64 ('<i8')");
  }
  if (fortran) Fail(source, "the array is in Fortran order; this program reads C order (fortran_order False)");
  if (shape.size() != 1) {
    std::string shown = "(";
    for (std::size_t j = 0; j < shape.size(); ++j) shown += (j ? ", " : "") + shapeText[j];
    Fail(source, "shape " + shown + (shape.size() == 1 ? ",)" : ")") +
                     "; a general game is a 1-D array of its 2^n - 1 values");
  }
  header.Count = shape[0];
  const std::uint64_t size = header.Count + 1;
  if (header.Count > (std::uint64_t{1} << kMaxGeneralPlayers) - 1) {
    Fail(source, shapeText[0] + " values; a general game has at most " +
                     std::to_string(kMaxGeneralPlayers) + " players (2^" + std::to_string(kMaxGeneralPlayers) +
                     " - 1 values)");
  }
  if (header.Count == 0 || !std::has_single_bit(size)) {
    Fail(source, std::to_string(header.Count) + " values; a general game has 2^n - 1 values (1, 3, 7, 15, 31, ...)");
  }
  return header;
}

NpyHeader ReadHeader(std::string_view bytes, const std::string& source) {
  std::size_t fixed = 0, length = 0;
  Preamble(bytes, source, fixed, length);
  // ParseNpy subtracts DataOffset from the size of the bytes, unsigned; this check keeps that from
  // wrapping.
  if (bytes.size() < fixed + length) Fail(source, "the .npy header is cut short");
  return ParseHeader(bytes.substr(fixed, length), fixed + length, source);
}

// The raw 8-byte values of places [first, first + count) (1-based) into out.
using Fetch = std::function<void(std::uint64_t first, std::size_t count, char* out)>;

// Values a thread fetches at a time: a buffer that stays in the cache.
constexpr std::size_t kFetchValues = 4096;

// The game of a header whose data fetch gives, read on every core straight into the table.
// A double stands for its shortest decimal (game/double_decimal.hpp).
static_assert(kMaxDecimalPlaces == kMaxDoublePlaces && kNotDecimal == kDoubleNotShort);
Game NpyGame(const NpyHeader& header, const Fetch& fetch, const std::string& source, const ReadOptions& options) {
  const int n = std::countr_zero(header.Count + 1);
  const ValueOrder order = options.Order.value_or(ValueOrder::Binary);
  Game game;
  game.Kind = GameKind::General;
  game.Source = source;
  game.Players = n;
  AllocateValues(game, n);

  // On every core: pieces of the array, each with its own shape and its first fault.
  const std::uint64_t count = header.Count;
  // A thread per 2^18 values at least (about 2 ms of reading): more would cost more in
  // waking than they save.
  const int threads = parallel::TeamFor(count, std::uint64_t{1} << 18);
  std::vector<ExactShape> shapes(threads);
  std::vector<std::uint64_t> faults(threads, 0);  // place of the first value that is not finite
  std::vector<double> faultValues(threads, 0);
  parallel::Failure failure;
#pragma omp parallel num_threads(threads)
  failure.Run([&] {
    // The team the runtime gave, which may be smaller than asked for.
    const int t = omp_get_thread_num(), team = omp_get_num_threads();
    const std::uint64_t begin = count * t / team + 1, end = count * (t + 1) / team + 1;
    ExactShape& shape = shapes[t];
    std::vector<char> buffer(kFetchValues * 8);
    std::uint64_t mask = begin < end ? CoalitionAtPlace(order, begin, n) : 0;
    for (std::uint64_t first = begin; first < end && !failure.Failed(); first += kFetchValues) {
      const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(kFetchValues, end - first));
      fetch(first, got, buffer.data());
      for (std::size_t j = 0; j < got; ++j) {
        const std::uint64_t place = first + j;
        NumberInfo info;
        if (header.Type == DType::Float64) {
          std::memcpy(&info.Value, buffer.data() + j * 8, 8);
          if (!std::isfinite(info.Value)) {
            faults[t] = place;
            faultValues[t] = info.Value;
            return;
          }
          if (info.Value == 0) info.Value = 0;  // no negative zero
          // Once one value needs more decimals than the doubles recover, no count matters.
          info.Places = shape.NeedsRationals ? kNotDecimal : ShortestDecimalPlaces(info.Value);
        } else {
          std::int64_t v;
          std::memcpy(&v, buffer.data() + j * 8, 8);
          info.Value = static_cast<double>(v);
        }
        game.Values[mask] = info.Value;
        shape.Add(info);
        if (place + 1 < end) mask = CoalitionAfter(order, mask, n);
      }
    }
  });
  failure.Rethrow();
  for (int t = 0; t < threads; ++t) {
    const std::uint64_t place = faults[t];
    if (place == 0) continue;
    const double v = faultValues[t];
    Fail(source, "value " + std::to_string(place) + " (coalition " + CoalitionName(CoalitionAtPlace(order, place, n)) +
                     ") is " + (std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf") + ", not a number");
  }
  ExactShape shape;
  for (const ExactShape& part : shapes) shape.Merge(part);
  // A double's exact value is its shortest decimal, made where the certificate needs it
  // (ExactNumbers::Shortest); int64s past 2^53 are held as rationals, on every core.
  if (header.Type == DType::Float64) {
    FinishGeneral(game, shape, nullptr, options);
    return game;
  }
  FinishGeneral(game, shape, [&](std::vector<mpq_class>& rationals) {
    parallel::Failure exactFailure;
#pragma omp parallel num_threads(threads)
    exactFailure.Run([&] {
      const int t = omp_get_thread_num(), team = omp_get_num_threads();
      const std::uint64_t begin = count * t / team + 1, end = count * (t + 1) / team + 1;
      std::vector<char> buffer(kFetchValues * 8);
      std::uint64_t mask = begin < end ? CoalitionAtPlace(order, begin, n) : 0;
      for (std::uint64_t first = begin; first < end && !exactFailure.Failed(); first += kFetchValues) {
        const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(kFetchValues, end - first));
        fetch(first, got, buffer.data());
        for (std::size_t j = 0; j < got; ++j) {
          const std::uint64_t place = first + j;
          std::int64_t v;
          std::memcpy(&v, buffer.data() + j * 8, 8);
          rationals[mask] = mpq_class(mpz_class(std::to_string(v), 10));
          if (place + 1 < end) mask = CoalitionAfter(order, mask, n);
        }
      }
    });
    exactFailure.Rethrow();
  }, options);
  return game;
}

void CheckDataSize(const NpyHeader& header, std::uint64_t have, const std::string& source) {
  const std::uint64_t need = header.Count * 8;
  if (have != need) {
    Fail(source, "the array's " + std::to_string(header.Count) + " values need " + std::to_string(need) +
                     " bytes of data; the file has " + std::to_string(have));
  }
}

[[noreturn]] void NotForVoting(const std::string& source) {
  Fail(source, "a .npy file holds the values of a general game; --voting reads text and JSON files");
}

}  // namespace

Game ParseNpy(std::string_view bytes, const std::string& source, const ReadOptions& options) {
  if (options.Kind == GameKind::Voting) NotForVoting(source);
  const NpyHeader header = ReadHeader(bytes, source);
  CheckDataSize(header, bytes.size() - header.DataOffset, source);
  const char* data = bytes.data() + header.DataOffset;
  return NpyGame(header, [&](std::uint64_t first, std::size_t count, char* out) {
    std::memcpy(out, data + (first - 1) * 8, count * 8);
  }, source, options);
}

Game GameFromArray(const void* values, std::uint64_t count, bool integers, const std::string& source,
                   const ReadOptions& options) {
  const char* data = static_cast<const char*>(values);
  NpyHeader header;
  header.Count = count;
  header.Type = integers ? DType::Int64 : DType::Float64;
  return NpyGame(header, [&](std::uint64_t first, std::size_t got, char* out) {
    std::memcpy(out, data + (first - 1) * 8, got * 8);
  }, source, options);
}

Game ReadNpyFile(InputFile& input, const ReadOptions& options) {
  const std::string& source = input.Name();
  if (options.Kind == GameKind::Voting) NotForVoting(source);
  std::string bytes(input.Peek(12));
  std::size_t fixed = 0, length = 0;
  Preamble(bytes, source, fixed, length);
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(input.Size(), fixed + length)));
  input.ReadAt(0, bytes.data(), bytes.size());
  const NpyHeader header = ReadHeader(bytes, source);
  CheckDataSize(header, input.Size() - header.DataOffset, source);
  Game game = NpyGame(header, [&](std::uint64_t first, std::size_t count, char* out) {
    input.ReadAt(header.DataOffset + (first - 1) * 8, out, count * 8);
  }, source, options);
  input.CheckUnchanged();
  return game;
}

Game ReadNpyStream(InputFile& input, const ReadOptions& options) {
  const std::string& source = input.Name();
  if (options.Kind == GameKind::Voting) NotForVoting(source);
  std::string bytes;
  auto readUpTo = [&](std::size_t size) {
    std::size_t at = bytes.size();
    bytes.resize(size);
    while (at < size) {
      const std::size_t got = input.Read(bytes.data() + at, size - at);
      if (got == 0) break;
      at += got;
    }
    bytes.resize(at);
  };
  readUpTo(12);
  std::size_t fixed = 0, length = 0;
  Preamble(bytes, source, fixed, length);
  readUpTo(fixed + length);
  const NpyHeader header = ReadHeader(bytes, source);
  // The data the header announces, and one byte more to tell a longer file.
  readUpTo(header.DataOffset + header.Count * 8 + 1);
  return ParseNpy(bytes, source, options);
}

}  // namespace nucleolus::reading
