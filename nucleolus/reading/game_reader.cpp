#include "reading/game_reader.hpp"

#include <omp.h>
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>

#include "game_file.hpp"

namespace nucleolus {
namespace {

// Decimals that a double recovers exactly (see ExactNumbers), with a margin.
constexpr int kMaxDecimalPlaces = 15;
constexpr double kExactScaledLimit = 9007199254740992.0 / 16;  // 2^49
// A decimal exponent beyond this is refused: no double holds such a number.
constexpr long long kMaxExponent = 1000;
// Integer weights whose total stays below this are held exactly as integers.
constexpr double kIntegerWeightLimit = 9007199254740992.0;  // 2^53
// Texts from this size on are read on every core.
constexpr std::size_t kParallelTextBytes = 1 << 20;

// Paths and tokens as messages quote them: no byte of them reaches the terminal raw.
std::string Shown(std::string_view text) { return common::EscapeForMessage(text); }

std::string ReadAll(const std::string& path) {
  std::string content;
  char chunk[1 << 16];
  std::size_t got;
  if (path == "-") {
    while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) content.append(chunk, got);
    if (std::ferror(stdin)) throw GameReadError("-: cannot read standard input: " + std::string(std::strerror(errno)));
    return content;
  }
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw GameReadError(Shown(path) + ": cannot open: " + std::strerror(errno));
  struct stat info;
  if (fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)) content.reserve(info.st_size);
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) content.append(chunk, got);
  if (std::ferror(file.get())) throw GameReadError(Shown(path) + ": cannot read: " + std::strerror(errno));
  return content;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Calls onToken(view) for every whitespace-separated token, in file order.
template <class OnToken>
void ForEachToken(std::string_view text, OnToken onToken) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    while (p != end && IsBlank(*p)) ++p;
    if (p == end) return;
    const char* begin = p;
    while (p != end && !IsBlank(*p)) ++p;
    onToken(std::string_view(begin, static_cast<std::size_t>(p - begin)));
  }
}

// A decimal token split into its parts: value = sign * Digits * 10^Exponent, Digits
// without leading or trailing zeros ("" for zero).
struct Decimal {
  bool Valid = false;
  bool Negative = false;
  std::string_view IntegerPart, FractionPart;
  long long Exponent = 0;  // of the token's own notation (the part after e/E)
};

std::size_t CountDigits(std::string_view s, std::size_t from) {
  std::size_t k = from;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
  return k - from;
}

// Sign, digits with an optional decimal point (at least one digit), optional exponent;
// the same tokens the two other programs take (no hex, inf or nan).
Decimal SplitDecimal(std::string_view s) {
  Decimal d;
  std::size_t k = 0;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) d.Negative = s[k++] == '-';
  const std::size_t whole = CountDigits(s, k);
  d.IntegerPart = s.substr(k, whole);
  k += whole;
  std::size_t fraction = 0;
  if (k < s.size() && s[k] == '.') {
    ++k;
    fraction = CountDigits(s, k);
    d.FractionPart = s.substr(k, fraction);
    k += fraction;
  }
  if (whole + fraction == 0) return d;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
    const std::size_t digits = CountDigits(s, k);
    if (digits == 0) return d;
    long long e = 0;
    for (std::size_t j = k; j < k + digits; ++j) e = std::min<long long>(e * 10 + (s[j] - '0'), 1LL << 40);
    d.Exponent = negative ? -e : e;
    k += digits;
  }
  d.Valid = k == s.size();
  return d;
}

// The significant digits and the power of ten of a valid decimal.
void Significand(const Decimal& d, std::string& digits, long long& exponent) {
  digits.assign(d.IntegerPart);
  digits.append(d.FractionPart);
  exponent = d.Exponent - static_cast<long long>(d.FractionPart.size());
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (digits.empty()) exponent = 0;
}

// What the exact numbers need of a valid decimal, without building its digit string:
// the power of ten of its last significant digit and the count of significant digits.
void DecimalShape(const Decimal& d, long long& exponent, long long& significant) {
  const std::string_view a = d.IntegerPart, b = d.FractionPart;
  const std::size_t total = a.size() + b.size();
  auto at = [&](std::size_t k) { return k < a.size() ? a[k] : b[k - a.size()]; };
  std::size_t lead = 0;
  while (lead < total && at(lead) == '0') ++lead;
  if (lead == total) {
    exponent = 0;
    significant = 0;
    return;
  }
  std::size_t trail = 0;
  while (at(total - 1 - trail) == '0') ++trail;
  exponent = d.Exponent - static_cast<long long>(b.size()) + static_cast<long long>(trail);
  significant = static_cast<long long>(total - lead - trail);
}

mpq_class ExactValue(std::string_view token) {
  const Decimal d = SplitDecimal(token);
  std::string digits;
  long long exponent;
  Significand(d, digits, exponent);
  if (digits.empty()) return 0;
  mpz_class numerator(digits, 10), power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::llabs(exponent)));
  mpq_class value;
  if (exponent >= 0) {
    value = mpq_class(numerator * power);
  } else {
    value = mpq_class(numerator, power);
    value.canonicalize();
  }
  return d.Negative ? mpq_class(-value) : value;
}

// One token read: its double and what the exact numbers need to know about it.
struct TokenReader {
  const std::string& Source;
  long long Count = 0;        // tokens read so far
  int Places = 0;             // most decimals of any token
  double LargestAbs = 0;      // of any token
  bool NeedsRationals = false;

  double Read(std::string_view token) {
    ++Count;
    double value = 0;
    if (ReadSmallInteger(token, value)) {
      LargestAbs = std::max(LargestAbs, std::fabs(value));
      return value;
    }
    const Decimal d = SplitDecimal(token);
    if (!d.Valid) NotANumber(token);
    long long exponent, significant;
    DecimalShape(d, exponent, significant);
    if (significant > 0 && (exponent + significant > kMaxExponent || exponent < -kMaxExponent)) {
      OutOfRange(token);
    }
    const char* begin = token.data() + (token[0] == '+' ? 1 : 0);
    auto [stop, error] = std::from_chars(begin, token.data() + token.size(), value);
    if (error == std::errc::result_out_of_range) {
      // Overflow is refused; a number below the smallest double keeps strtod's value.
      const std::string copy(begin, token.data() + token.size());
      value = std::strtod(copy.c_str(), nullptr);
      if (std::isinf(value)) OutOfRange(token);
    } else if (error != std::errc() || stop != token.data() + token.size()) {
      NotANumber(token);
    }
    if (value == 0) value = 0;  // no negative zero
    const int places = exponent < 0 ? static_cast<int>(std::min<long long>(-exponent, 1000)) : 0;
    if (places > kMaxDecimalPlaces) NeedsRationals = true;
    Places = std::max(Places, places);
    LargestAbs = std::max(LargestAbs, std::fabs(value));
    return value;
  }

  // Most game files hold integers: up to 15 digits convert exactly and need no decimals.
  static bool ReadSmallInteger(std::string_view token, double& value) {
    std::size_t k = token[0] == '+' || token[0] == '-' ? 1 : 0;
    const std::size_t digits = token.size() - k;
    if (digits == 0 || digits > 15) return false;
    std::int64_t magnitude = 0;
    for (std::size_t j = k; j < token.size(); ++j) {
      const unsigned digit = static_cast<unsigned char>(token[j]) - '0';
      if (digit > 9) return false;
      magnitude = magnitude * 10 + digit;
    }
    value = static_cast<double>(token[0] == '-' ? -magnitude : magnitude);
    return true;
  }

  // Whether the token is a number at all (the first pass over a general game).
  static bool IsNumber(std::string_view token) {
    double ignored;
    return ReadSmallInteger(token, ignored) || SplitDecimal(token).Valid;
  }

  [[noreturn]] void NotANumber(std::string_view token) const {
    throw GameReadError(Shown(Source) + ": \"" + Shown(token) + "\" (number " +
                        std::to_string(Count) + ") is not a number");
  }

  [[noreturn]] void OutOfRange(std::string_view token) const {
    throw GameReadError(Shown(Source) + ": number " + std::to_string(Count) + " (" + Shown(token) +
                        ") is out of range");
  }

  // Whether the doubles recover every token from its DecimalPlaces decimals.
  bool DoublesSuffice() const {
    return !NeedsRationals && LargestAbs * std::pow(10.0, Places) < kExactScaledLimit;
  }
};

std::string Plural(long long count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// x(N) = v(N) with every x_i >= v({i}) needs sum v({i}) <= v(N), decided exactly.
bool ImputationsExist(const Game& game) {
  const int n = game.Players;
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  if (!game.ExactValues.Rationals.empty()) {
    mpq_class sum = 0;
    for (int i = 0; i < n; ++i) sum += game.ExactValues.Rationals[std::uint64_t{1} << i];
    return sum <= game.ExactValues.Rationals[grand];
  }
  const double factor = std::pow(10.0, game.ExactValues.DecimalPlaces);
  __int128 sum = 0;
  for (int i = 0; i < n; ++i) sum += std::llround(game.Values[std::uint64_t{1} << i] * factor);
  return sum <= std::llround(game.Values[grand] * factor);
}

// Pieces of the text that end at a blank, so that no token is split; several only
// where the text is long enough to be worth the threads.
std::vector<std::string_view> SplitText(std::string_view text) {
  const std::size_t pieces =
      text.size() < kParallelTextBytes ? 1 : static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  for (std::size_t k = 1; k <= pieces; ++k) {
    std::size_t end = k == pieces ? text.size() : std::max(begin, text.size() / pieces * k);
    while (end < text.size() && !IsBlank(text[end])) ++end;
    parts.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return parts;
}

// Runs body(part index) on every part, on as many threads as parts; the exception of the
// earliest part that threw is rethrown.
template <class Body>
void ForEachPart(std::size_t parts, Body body) {
  std::vector<std::exception_ptr> failures(parts);
#pragma omp parallel for schedule(static, 1) num_threads(static_cast<int>(parts)) if (parts > 1)
  for (std::size_t k = 0; k < parts; ++k) {
    try {
      body(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  }
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

Game ParseGeneral(std::string_view text, const std::string& source, const ReadOptions& options) {
  Game game;
  game.Kind = GameKind::General;
  game.Source = source;

  const std::vector<std::string_view> parts = SplitText(text);
  // One pass counts the tokens and finds the first that is no number, in each part.
  std::vector<long long> counts(parts.size(), 0), badAt(parts.size(), -1);
  std::vector<std::string_view> bad(parts.size());
  ForEachPart(parts.size(), [&](std::size_t k) {
    ForEachToken(parts[k], [&](std::string_view token) {
      ++counts[k];
      if (badAt[k] < 0 && !TokenReader::IsNumber(token)) {
        badAt[k] = counts[k];
        bad[k] = token;
      }
    });
  });
  std::vector<long long> first(parts.size(), 0);  // tokens before each part
  for (std::size_t k = 1; k < parts.size(); ++k) first[k] = first[k - 1] + counts[k - 1];
  const long long count = first.back() + counts.back();
  // Tokens that are no number are reported before a wrong count.
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (badAt[k] < 0) continue;
    TokenReader at{source};
    at.Count = first[k] + badAt[k];
    at.NotANumber(bad[k]);
  }
  const unsigned long long size = static_cast<unsigned long long>(count) + 1;
  if (count < 1 || !std::has_single_bit(size) || size > (1ULL << 62)) {
    throw GameReadError(Shown(source) + ": " + Plural(count, "number") +
                        "; a general game has 2^n - 1 numbers (1, 3, 7, 15, 31, ...)");
  }
  const int n = std::countr_zero(size);
  game.Players = n;
  const std::uint64_t grand = size - 1;
  game.Values.assign(size, 0.0);

  // Coalition of the file's number k (1-based).
  auto maskOf = [&](long long k) -> std::uint64_t {
    if (options.Order == ValueOrder::Binary) return static_cast<std::uint64_t>(k);
    return k == 1 ? grand : LexCoalitionAt(static_cast<std::uint64_t>(k - 1), n);
  };
  auto next = [&](std::uint64_t mask) -> std::uint64_t {
    if (options.Order == ValueOrder::Binary) return mask + 1;
    return mask == grand ? 1 : NextLexCoalition(mask, n);
  };
  std::vector<TokenReader> readers(parts.size(), TokenReader{source});
  ForEachPart(parts.size(), [&](std::size_t k) {
    TokenReader& reader = readers[k];
    reader.Count = first[k];
    if (counts[k] == 0) return;
    std::uint64_t mask = maskOf(first[k] + 1);
    ForEachToken(parts[k], [&](std::string_view token) {
      game.Values[mask] = reader.Read(token);
      mask = next(mask);
    });
  });
  TokenReader reader{source};
  for (const TokenReader& part : readers) {
    reader.Places = std::max(reader.Places, part.Places);
    reader.LargestAbs = std::max(reader.LargestAbs, part.LargestAbs);
    reader.NeedsRationals = reader.NeedsRationals || part.NeedsRationals;
  }
  game.ExactValues.DecimalPlaces = reader.Places;
  if (!reader.DoublesSuffice()) {
    game.ExactValues.Rationals.assign(size, mpq_class(0));
    std::uint64_t mask = maskOf(1);
    ForEachToken(text, [&](std::string_view token) {
      game.ExactValues.Rationals[mask] = ExactValue(token);
      mask = next(mask);
    });
  }
  if (!options.Prenucleolus && !ImputationsExist(game)) {
    throw GameReadError(Shown(source) + ": no imputation: the players' own values v({i}) add up to more than v(N)");
  }
  return game;
}

Game ParseVoting(std::string_view text, const std::string& source, const ReadOptions& options) {
  Game game;
  game.Kind = GameKind::Voting;
  game.Source = source;
  TokenReader reader{source};
  std::vector<double> numbers;
  std::vector<std::string_view> tokens;
  ForEachToken(text, [&](std::string_view token) {
    numbers.push_back(reader.Read(token));
    tokens.push_back(token);
  });
  if (numbers.size() < 2) {
    throw GameReadError(Shown(source) + ": " + Plural(static_cast<long long>(numbers.size()), "number") +
                        "; a voting game has the quota and at least one weight");
  }
  const int n = static_cast<int>(numbers.size()) - 1;
  game.Players = n;
  game.Quota = numbers[0];
  game.Weights.assign(numbers.begin() + 1, numbers.end());
  if (!(game.Quota > 0)) {
    throw GameReadError(Shown(source) + ": the quota (" + Shown(tokens[0]) + ") is not positive");
  }
  for (int i = 0; i < n; ++i) {
    if (game.Weights[i] < 0 || (game.Weights[i] == 0 && tokens[i + 1].find('-') == 0 &&
                                ExactValue(tokens[i + 1]) < 0)) {
      throw GameReadError(Shown(source) + ": the weight of player " + std::to_string(i + 1) + " (" +
                          Shown(tokens[i + 1]) + ") is negative");
    }
  }
  game.ExactVoting.DecimalPlaces = reader.Places;
  if (!reader.DoublesSuffice()) {
    for (std::string_view token : tokens) game.ExactVoting.Rationals.push_back(ExactValue(token));
  }
  double total = game.Quota;
  for (double w : game.Weights) total += w;
  if (game.ExactVoting.Rationals.empty() && reader.Places == 0 && total < kIntegerWeightLimit) {
    game.IntegerWeights = true;
    game.IntegerQuota = static_cast<std::int64_t>(game.Quota);
    for (double w : game.Weights) game.IntegerWeightValues.push_back(static_cast<std::int64_t>(w));
  }
  if (!options.Prenucleolus && n >= 2) {
    // v({i}) = 1 for a player whose own weight reaches the quota; two such players
    // cannot both get 1 out of v(N) = 1.
    int alone = 0;
    for (int i = 0; i < n; ++i) {
      bool wins;
      if (!game.ExactVoting.Rationals.empty()) {
        wins = game.ExactVoting.Rationals[i + 1] >= game.ExactVoting.Rationals[0];
      } else {
        const double factor = std::pow(10.0, reader.Places);
        wins = std::llround(game.Weights[i] * factor) >= std::llround(game.Quota * factor);
      }
      alone += wins;
    }
    if (alone >= 2) {
      throw GameReadError(Shown(source) + ": no imputation: " + std::to_string(alone) +
                          " players reach the quota alone, and each of them would get v(N) = 1");
    }
  }
  return game;
}

}  // namespace

std::uint64_t NextLexCoalition(std::uint64_t mask, int players) {
  const std::uint64_t grand = players >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << players) - 1;
  do {
    const int last = 63 - std::countl_zero(mask);
    if (last < players - 1) {
      mask |= std::uint64_t{1} << (last + 1);
    } else {
      mask &= ~(std::uint64_t{1} << last);
      if (mask == 0) return 0;
      const int previous = 63 - std::countl_zero(mask);
      mask &= ~(std::uint64_t{1} << previous);
      mask |= std::uint64_t{1} << (previous + 1);
    }
  } while (mask == grand);
  return mask;
}

std::uint64_t LexCoalitionAt(std::uint64_t place, int players) {
  std::uint64_t q = place < static_cast<std::uint64_t>(players) ? place : place + 1;
  std::uint64_t mask = 0;
  for (int j = 0;; ++j) {
    const std::uint64_t subtree = std::uint64_t{1} << (players - 1 - j);  // lists that begin with j here
    if (q <= subtree) {
      mask |= std::uint64_t{1} << j;
      if (--q == 0) return mask;
    } else {
      q -= subtree;
    }
  }
}

Game ParseGame(const std::string& text, const std::string& source, const ReadOptions& options) {
  if (options.Kind == GameKind::Voting) return ParseVoting(text, source, options);
  return ParseGeneral(text, source, options);
}

Game ReadGameFile(const std::string& path, const ReadOptions& options) {
  const std::string text = ReadAll(path);
  return ParseGame(text, path, options);
}

}  // namespace nucleolus
