/*
 * Parses whitespace-separated decimals into a Game, keeping exact rationals beside the doubles
 * when the doubles cannot recover the tokens. Text flows from ReadAll through ForEachToken to
 * TokenReader::Read, which checks and converts a token and gathers the decimals and magnitude that
 * DoublesSuffice judges afterwards. Rationals are therefore built in a second round over the
 * tokens, and the imputation tests come last because they compare exact numbers. Malformed or
 * unsuitable input ends in a GameReadError.
 */
#include "game_reader.hpp"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace nucleolus {
namespace {

// Decimals that a double recovers exactly (see ExactNumbers), with a margin.
constexpr int kMaxDecimalPlaces = 15;
constexpr double kExactScaledLimit = 9007199254740992.0 / 16;  // 2^49
// A decimal exponent beyond this is refused: no double holds such a number.
constexpr long long kMaxExponent = 1000;
// Integer weights whose total stays below this are held exactly as integers.
constexpr double kIntegerWeightLimit = 9007199254740992.0;  // 2^53

// Reads in chunks until the end, so input of unknown length, such as a pipe, works too.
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
  // Closes the file on every exit, including the throw after a read error; the deleter does not
  // run for a null pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw GameReadError(path + ": cannot open: " + std::strerror(errno));
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) content.append(chunk, got);
  if (std::ferror(file.get())) throw GameReadError(path + ": cannot read: " + std::strerror(errno));
  return content;
}

// Spelled out because isspace depends on the locale and is undefined for negative char values.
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
    // The view points into text and is valid only as long as text is; ParseVoting keeps such
    // views.
    onToken(std::string_view(begin, static_cast<std::size_t>(p - begin)));
  }
}

// A decimal token split into its parts: value = sign * Digits * 10^Exponent, Digits
// without leading or trailing zeros ("" for zero).
struct Decimal {
  // Stays false unless the whole token is consumed, so SplitDecimal can return early at a fault.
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
  // Either side of the point may be empty, as in .5 or 5., but not both.
  if (whole + fraction == 0) return d;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
    const std::size_t digits = CountDigits(s, k);
    if (digits == 0) return d;
    long long e = 0;
    // Capped at 2^40, so a long run of exponent digits cannot overflow; the capped value still
    // lies far beyond kMaxExponent.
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
  // Zero gets exponent 0, so 0e-5000 does not count as having decimals.
  if (digits.empty()) exponent = 0;
}

// Expects a token that TokenReader::Read has accepted: its range check bounds the exponent, and
// with it the size of the power of ten computed here.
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
    // Numerator and power may share factors: 2.5 arrives as 25/10 and becomes 5/2.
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
    const Decimal d = SplitDecimal(token);
    if (!d.Valid) {
      throw GameReadError(Source + ": \"" + std::string(token) + "\" (number " +
                          std::to_string(Count) + ") is not a number");
    }
    std::string digits;
    long long exponent;
    Significand(d, digits, exponent);
    // The sum locates the leading digit whatever the notation: 1250 is 125 * 10^1, which gives 4.
    // The lower bound applies to the last digit and so limits the denominator ExactValue may have
    // to build.
    if (!digits.empty() && (exponent + static_cast<long long>(digits.size()) > kMaxExponent ||
                            exponent < -kMaxExponent)) {
      OutOfRange(token);
    }
    double value = 0;
    const char* begin = token.data() + (token[0] == '+' ? 1 : 0);
    auto [stop, error] = std::from_chars(begin, token.data() + token.size(), value);
    if (error == std::errc::result_out_of_range) {
      // Overflow is refused; a number below the smallest double keeps strtod's value.
      const std::string copy(begin, token.data() + token.size());
      value = std::strtod(copy.c_str(), nullptr);
      if (std::isinf(value)) OutOfRange(token);
    } else if (error != std::errc() || stop != token.data() + token.size()) {
      throw GameReadError(Source + ": \"" + std::string(token) + "\" (number " +
                          std::to_string(Count) + ") is not a number");
    }
    if (value == 0) value = 0;  // no negative zero
    // Counted after the zeros are stripped: 1e-3 has three decimals, 2.50e1 has none.
    const int places = exponent < 0 ? static_cast<int>(std::min<long long>(-exponent, 1000)) : 0;
    if (places > kMaxDecimalPlaces) NeedsRationals = true;
    Places = std::max(Places, places);
    LargestAbs = std::max(LargestAbs, std::fabs(value));
    return value;
  }

  [[noreturn]] void OutOfRange(std::string_view token) const {
    throw GameReadError(Source + ": number " + std::to_string(Count) + " (" + std::string(token) +
                        ") is out of range");
  }

  // Whether the doubles recover every token from its DecimalPlaces decimals.
  bool DoublesSuffice() const {
    // Places and LargestAbs may come from different tokens: 0.25 and 3000 give 3000 * 10^2 =
    // 300000, a bound on every scaled token.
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
  // Both sides are scaled by the same power of ten, so 0.1 and 0.2 against 0.3 compare as 1 + 2 <=
  // 3, where the sum of the doubles would exceed 0.3.
  __int128 sum = 0;
  for (int i = 0; i < n; ++i) sum += std::llround(game.Values[std::uint64_t{1} << i] * factor);
  return sum <= std::llround(game.Values[grand] * factor);
}

Game ParseGeneral(std::string_view text, const std::string& source, const ReadOptions& options) {
  Game game;
  game.Kind = GameKind::General;
  game.Source = source;

  long long count = 0;
  {
    // This pass only validates and counts, so a wrong count is reported before 2^n entries are
    // allocated.
    TokenReader check{source};
    ForEachToken(text, [&](std::string_view token) {
      const Decimal d = SplitDecimal(token);
      ++check.Count;
      if (!d.Valid) {
        throw GameReadError(source + ": \"" + std::string(token) + "\" (number " +
                            std::to_string(check.Count) + ") is not a number");
      }
    });
    count = check.Count;
  }
  // The empty coalition is not in the file, hence the + 1: 7 numbers give size 8, n = 3 and grand
  // = 7.
  const unsigned long long size = static_cast<unsigned long long>(count) + 1;
  if (count < 1 || !std::has_single_bit(size) || size > (1ULL << 62)) {
    throw GameReadError(source + ": " + Plural(count, "number") +
                        "; a general game has 2^n - 1 numbers (1, 3, 7, 15, 31, ...)");
  }
  const int n = std::countr_zero(size);
  game.Players = n;
  const std::uint64_t grand = size - 1;
  game.Values.assign(size, 0.0);

  TokenReader reader{source};
  std::uint64_t mask = 0;  // the coalition of the next token (lex order: 0 before v(N))
  ForEachToken(text, [&](std::string_view token) {
    const double value = reader.Read(token);
    if (options.Order == ValueOrder::Binary) {
      // In binary order a token's position, counted from 1, is its mask, so v(N) comes last.
      game.Values[static_cast<std::uint64_t>(reader.Count)] = value;
    } else if (reader.Count == 1) {
      game.Values[grand] = value;
      mask = 1;
    } else {
      game.Values[mask] = value;
      mask = NextLexCoalition(mask, n);
    }
  });
  game.ExactValues.DecimalPlaces = reader.Places;
  if (!reader.DoublesSuffice()) {
    game.ExactValues.Rationals.assign(size, mpq_class(0));
    long long k = 0;
    // Repeats the placement of the first loop; the two must change together, or Rationals would no
    // longer match Values index by index.
    mask = 0;
    ForEachToken(text, [&](std::string_view token) {
      ++k;
      std::uint64_t at;
      if (options.Order == ValueOrder::Binary) {
        at = static_cast<std::uint64_t>(k);
      } else if (k == 1) {
        at = grand;
        mask = 1;
      } else {
        at = mask;
        mask = NextLexCoalition(mask, n);
      }
      game.ExactValues.Rationals[at] = ExactValue(token);
    });
  }
  // The prenucleolus has no lower bounds v({i}), so it does not need an imputation to exist.
  if (!options.Prenucleolus && !ImputationsExist(game)) {
    throw GameReadError(source + ": no imputation: the players' own values v({i}) add up to more than v(N)");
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
    // Kept for the exact conversion and so that messages can quote the file's own spelling.
    tokens.push_back(token);
  });
  if (numbers.size() < 2) {
    throw GameReadError(source + ": " + Plural(static_cast<long long>(numbers.size()), "number") +
                        "; a voting game has the quota and at least one weight");
  }
  const int n = static_cast<int>(numbers.size()) - 1;
  game.Players = n;
  game.Quota = numbers[0];
  game.Weights.assign(numbers.begin() + 1, numbers.end());
  if (!(game.Quota > 0)) {
    throw GameReadError(source + ": the quota (" + std::string(tokens[0]) + ") is not positive");
  }
  for (int i = 0; i < n; ++i) {
    // A tiny negative such as -1e-400 reads as 0, so its sign is checked on the exact value; -0 is
    // accepted.
    if (game.Weights[i] < 0 || (game.Weights[i] == 0 && tokens[i + 1].find('-') == 0 &&
                                ExactValue(tokens[i + 1]) < 0)) {
      throw GameReadError(source + ": the weight of player " + std::to_string(i + 1) + " (" +
                          std::string(tokens[i + 1]) + ") is negative");
    }
  }
  game.ExactVoting.DecimalPlaces = reader.Places;
  if (!reader.DoublesSuffice()) {
    for (std::string_view token : tokens) game.ExactVoting.Rationals.push_back(ExactValue(token));
  }
  double total = game.Quota;
  for (double w : game.Weights) total += w;
  // No token has decimals here, and below 2^53 doubles add integers exactly, so the casts lose
  // nothing.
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
        // The same scaling and rounding as in CoalitionValues, so both decide a tie alike.
        const double factor = std::pow(10.0, reader.Places);
        wins = std::llround(game.Weights[i] * factor) >= std::llround(game.Quota * factor);
      }
      alone += wins;
    }
    if (alone >= 2) {
      throw GameReadError(source + ": no imputation: " + std::to_string(alone) +
                          " players reach the quota alone, and each of them would get v(N) = 1");
    }
  }
  return game;
}

}  // namespace

// Steps through the nonempty coalitions in lexicographic order of their player lists, skipping N.
// It appends the player after the last one or, when the highest player is already in, drops it and
// moves the one before it up by one. For three players the masks run 1, 3, 5, 2, 6, 4 and then 0,
// which marks the end; from 3 the loop runs twice, because the first step gives 7 = N.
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

Game ParseGame(const std::string& text, const std::string& source, const ReadOptions& options) {
  if (options.Kind == GameKind::Voting) return ParseVoting(text, source, options);
  return ParseGeneral(text, source, options);
}

Game ReadGameFile(const std::string& path, const ReadOptions& options) {
  const std::string text = ReadAll(path);
  // The path doubles as the source name, so messages start with it, "-" included.
  return ParseGame(text, path, options);
}

}  // namespace nucleolus
