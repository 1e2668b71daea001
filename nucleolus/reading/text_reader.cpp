// Text game files: whitespace-separated numbers. A long file is counted and parsed in
// pieces on every core; a stream is first gathered into its tokens alone, with the
// limits checked as it comes in.
#include <omp.h>

#include <bit>
#include <exception>

#include "parallel/team.hpp"
#include "reading/reader_parts.hpp"

namespace nucleolus::reading {
namespace {

// Texts from this size on are read on every core.
constexpr std::size_t kParallelTextBytes = 1 << 20;
constexpr long long kMaxGeneralNumbers = (1LL << kMaxGeneralPlayers) - 1;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Calls onToken(view) for every whitespace-separated token, in file order, while it
// returns true.
template <class OnToken>
void ForEachToken(std::string_view text, OnToken onToken) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    while (p != end && IsBlank(*p)) ++p;
    if (p == end) return;
    const char* begin = p;
    while (p != end && !IsBlank(*p)) ++p;
    if (!onToken(std::string_view(begin, static_cast<std::size_t>(p - begin)))) return;
  }
}

std::string Plural(long long count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

[[noreturn]] void NotANumber(const std::string& source, std::string_view token, long long number) {
  if (token.size() > kMaxNumberLength) {
    throw GameReadError(Shown(source) + ": number " + std::to_string(number) + " (" + Quoted(token) +
                        ") is longer than " + std::to_string(kMaxNumberLength) + " characters");
  }
  throw GameReadError(Shown(source) + ": " + Quoted(token) + " (number " + std::to_string(number) +
                      ") is not a number");
}

[[noreturn]] void Fault(NumberFault fault, const std::string& source, std::string_view token, long long number) {
  if (fault == NumberFault::OutOfRange) {
    throw GameReadError(Shown(source) + ": number " + std::to_string(number) + " (" + Shown(token.substr(0, 40)) +
                        (token.size() > 40 ? "..." : "") + ") is out of range");
  }
  NotANumber(source, token, number);
}

[[noreturn]] void TooManyGeneralNumbers(const std::string& source) {
  throw GameReadError(Shown(source) + ": more than " + std::to_string(kMaxGeneralNumbers) +
                      " numbers; a general game has at most " + std::to_string(kMaxGeneralPlayers) +
                      " players (2^" + std::to_string(kMaxGeneralPlayers) + " - 1 numbers)");
}

// Pieces of the text that end at a blank, so that no token is split; several only
// where the text is long enough to be worth the threads.
std::vector<std::string_view> SplitText(std::string_view text) {
  const std::size_t pieces =
      text.size() < kParallelTextBytes ? 1 : static_cast<std::size_t>(parallel::Team());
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

// The first token, up to number `limit`, that is too long or no number: reported.
void ReportFirstBadToken(std::string_view text, const std::string& source, long long limit) {
  long long number = 0;
  ForEachToken(text, [&](std::string_view token) {
    if (++number > limit) return false;
    if (token.size() > kMaxNumberLength || !IsNumberText(token)) NotANumber(source, token, number);
    return true;
  });
}

// Whether every token is the shortest decimal of the double read from it, on every part.
bool EveryTokenShortest(const std::vector<std::string_view>& parts, const std::vector<long long>& first,
                        const std::vector<long long>& counts, const Game& game, ValueOrder order) {
  std::vector<char> shortest(parts.size(), 1);
  ForEachPart(parts.size(), [&](std::size_t k) {
    if (counts[k] == 0) return;
    std::uint64_t mask = CoalitionAtPlace(order, static_cast<std::uint64_t>(first[k] + 1), game.Players);
    ForEachToken(parts[k], [&](std::string_view token) {
      if (!IsShortestDecimalText(token, game.Values[mask])) {
        shortest[k] = 0;
        return false;
      }
      mask = CoalitionAfter(order, mask, game.Players);
      return true;
    });
  });
  return std::find(shortest.begin(), shortest.end(), 0) == shortest.end();
}

Game ParseGeneral(std::string_view text, const std::string& source, const ReadOptions& options) {
  Game game;
  game.Kind = GameKind::General;
  game.Source = source;

  const std::vector<std::string_view> parts = SplitText(text);
  // One pass counts the tokens (no further than the limit) and looks out for overlong ones.
  std::vector<long long> counts(parts.size(), 0);
  std::vector<char> overlong(parts.size(), 0);
  ForEachPart(parts.size(), [&](std::size_t k) {
    ForEachToken(parts[k], [&](std::string_view token) {
      if (token.size() > kMaxNumberLength) overlong[k] = 1;
      return ++counts[k] <= kMaxGeneralNumbers && !overlong[k];
    });
  });
  std::vector<long long> first(parts.size(), 0);  // tokens before each part
  for (std::size_t k = 1; k < parts.size(); ++k) first[k] = first[k - 1] + counts[k - 1];
  const long long count = first.back() + counts.back();
  const unsigned long long size = static_cast<unsigned long long>(count) + 1;
  const bool anyOverlong = std::find(overlong.begin(), overlong.end(), 1) != overlong.end();
  if (anyOverlong || count > kMaxGeneralNumbers || count < 1 || !std::has_single_bit(size)) {
    // Tokens that are no number are reported before a wrong count.
    ReportFirstBadToken(text, source, kMaxGeneralNumbers);
    if (count > kMaxGeneralNumbers) TooManyGeneralNumbers(source);
    // Any count from 2 up is a quota and weights: the likelier mistake is a missing --voting.
    throw GameReadError(Shown(source) + ": " + Plural(count, "number") +
                        "; a general game has 2^n - 1 numbers (1, 3, 7, 15, 31, ...)" +
                        (count >= 2 ? "; as a voting game this is a quota and " +
                                          Plural(count - 1, "weight") + ": use --voting"
                                    : std::string()));
  }
  const int n = std::countr_zero(size);
  game.Players = n;
  AllocateValues(game, n);
  const ValueOrder order = options.Order.value_or(ValueOrder::Lex);

  std::vector<ExactShape> shapes(parts.size());
  ForEachPart(parts.size(), [&](std::size_t k) {
    if (counts[k] == 0) return;
    ExactShape& shape = shapes[k];
    long long number = first[k];
    std::uint64_t mask = CoalitionAtPlace(order, static_cast<std::uint64_t>(first[k] + 1), n);
    NumberInfo info;
    ForEachToken(parts[k], [&](std::string_view token) {
      ++number;
      const NumberFault fault = ReadNumber(token, info);
      if (fault != NumberFault::None) Fault(fault, source, token, number);
      game.Values[mask] = info.Value;
      shape.Add(info);
      mask = CoalitionAfter(order, mask, n);
      return true;
    });
  });
  ExactShape shape;
  for (const ExactShape& part : shapes) shape.Merge(part);
  if (!shape.DoublesSuffice() && EveryTokenShortest(parts, first, counts, game, order)) {
    // Digits as a float64 prints them (17 at most): the values are their doubles' shortest
    // decimals, made where they are needed, as for a .npy file.
    FinishGeneral(game, shape, nullptr, options);
    return game;
  }
  FinishGeneral(game, shape, [&](std::vector<mpq_class>& rationals) {
    std::uint64_t mask = CoalitionAtPlace(order, 1, n);
    ForEachToken(text, [&](std::string_view token) {
      rationals[mask] = ExactNumberText(token);
      mask = CoalitionAfter(order, mask, n);
      return true;
    });
  }, options);
  return game;
}

Game ParseVoting(std::string_view text, const std::string& source, const ReadOptions& options) {
  ExactShape shape;
  std::vector<double> numbers;
  std::vector<std::string_view> tokens;
  NumberInfo info;
  ForEachToken(text, [&](std::string_view token) {
    const long long number = static_cast<long long>(numbers.size()) + 1;
    if (number > kMaxVotingPlayers + 1) TooManyVotingNumbers(source);
    if (token.size() > kMaxNumberLength) NotANumber(source, token, number);
    const NumberFault fault = ReadNumber(token, info);
    if (fault != NumberFault::None) Fault(fault, source, token, number);
    numbers.push_back(info.Value);
    tokens.push_back(token);
    shape.Add(info);
    return true;
  });
  if (numbers.size() == 1) {
    throw GameReadError(Shown(source) +
                        ": 1 number; a voting game has the quota and at least one weight; as a "
                        "general game this is v(N) of 1 player: leave out --voting");
  }
  return MakeVotingGame(source, numbers, tokens, shape, options);
}

}  // namespace

Game ParseText(std::string_view text, const std::string& source, const ReadOptions& options) {
  if (options.Kind == GameKind::Voting) return ParseVoting(text, source, options);
  return ParseGeneral(text, source, options);
}

Game ReadTextStream(InputFile& input, const ReadOptions& options) {
  const std::string& source = input.Name();
  const long long limit = options.Kind == GameKind::Voting ? kMaxVotingPlayers + 1 : kMaxGeneralNumbers;
  // The tokens, one per line: what the parser needs, without the blanks of the stream.
  std::string tokens;
  std::vector<char> chunk(1 << 16);
  long long count = 0;
  std::size_t tokenStart = std::string::npos;  // in `tokens`, while a token is open
  std::uint64_t blanks = 0;                    // blanks in a row so far
  auto closeToken = [&] {
    const std::string_view token = std::string_view(tokens).substr(tokenStart);
    if (!IsNumberText(token)) NotANumber(source, token, count);
    tokens += '\n';
    tokenStart = std::string::npos;
  };
  while (true) {
    const std::size_t got = input.Read(chunk.data(), chunk.size());
    if (got == 0) break;
    const char* p = chunk.data();
    const char* end = p + got;
    while (p != end) {
      if (IsBlank(*p)) {
        if (tokenStart != std::string::npos) closeToken();
        if (++blanks > kMaxBlankRun) EndlessBlanks(source);
        ++p;
        continue;
      }
      blanks = 0;
      if (tokenStart == std::string::npos) {
        if (count == limit) {
          if (options.Kind == GameKind::Voting) TooManyVotingNumbers(source);
          TooManyGeneralNumbers(source);
        }
        ++count;
        tokenStart = tokens.size();
      }
      const char* run = p;
      while (p != end && !IsBlank(*p) && static_cast<std::size_t>(p - run) + tokens.size() - tokenStart <= kMaxNumberLength) ++p;
      tokens.append(run, static_cast<std::size_t>(p - run));
      if (tokens.size() - tokenStart > kMaxNumberLength) {
        NotANumber(source, std::string_view(tokens).substr(tokenStart), count);
      }
    }
  }
  if (tokenStart != std::string::npos) closeToken();
  return ParseText(tokens, source, options);
}

}  // namespace nucleolus::reading
