#include "read_game.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "game_file.hpp"

namespace common {
namespace {

// The reading buffers: 31 integers for karvos, 2^20 + 4 reals for dunmerel; a dunmerel
// voting game has at most 21 numbers, and reading stops at the 22nd.
constexpr std::size_t kKarvosNumberLimit = kKarvosMaxPlayers + 1;
constexpr std::size_t kDunmerelNumberLimit = (std::size_t{1} << kDunmerelMaxPlayers) + 4;
constexpr std::size_t kDunmerelVotingNumberLimit = kDunmerelMaxPlayers + 1;
constexpr const char* kVotingCounts = "2 BIS 21 (QUOTE UND 1 BIS 20 GEWICHTE)";

std::string ReadPath(std::istream& in, std::ostream& out, const char* prompt) {
  out << prompt << std::flush;
  std::string path;
  std::getline(in, path);
  return path;
}

[[noreturn]] void WrongCount(std::size_t count, const std::string& expected) {
  throw GameLimitError("FEHLER: DIE DATEI ENTHAELT " + std::to_string(count) +
                       " ZAHL(EN); ERWARTET WERDEN " + expected + ".");
}

[[noreturn]] void TooManyNumbers(std::size_t limit, const std::string& expected) {
  throw GameLimitError("FEHLER: DIE DATEI ENTHAELT MEHR ALS " + std::to_string(limit) +
                       " ZAHLEN; ERWARTET WERDEN " + expected + ".");
}

// The solver indexes its knapsack table with weights and sums them in 32 bits.
void CheckKarvosWeights(const KarvosGame& game) {
  long long total = 0;
  for (int i = 1; i <= game.PlayerCount; ++i) {
    if (game.Weights[i] < 0) {
      throw GameLimitError("FEHLER: DAS GEWICHT VON SPIELER " + std::to_string(i) + " IST NEGATIV (" +
                           std::to_string(game.Weights[i]) + ").");
    }
    total += game.Weights[i];
  }
  if (total > std::numeric_limits<std::int32_t>::max()) {
    throw GameLimitError("FEHLER: DIE SUMME DER GEWICHTE (" + std::to_string(total) +
                         ") UEBERSTEIGT 2147483647.");
  }
}

// A negative weight breaks the monotonicity both the veto test and the tableau rely on:
// with weights 2, -1, 1 and quota 1 player 1 passes for a veto player although {3} wins.
void CheckDunmerelWeights(const DunmerelGame& game, const std::vector<std::string>& texts) {
  for (int i = 1; i <= game.PlayerCount; ++i) {
    if (game.Weights[i] < 0 || game.Written.Negative(i)) {
      throw GameLimitError("FEHLER: DAS GEWICHT VON SPIELER " + std::to_string(i) + " IST NEGATIV (" +
                           EscapeForMessage(texts[i]) + ").");
    }
  }
}

std::string Scientific(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.7LE", value);
  return text;
}

// The tableau's right-hand sides, M - v(S) and (M + v(N)) - v(S), are formed and pivoted
// in long double, whose spacing at magnitude m is at most m * 2^-63. Where these numbers
// (the sum M + v(N) included) pass kDunmerelMaxRightHandSide, one rounding can move them
// by more than a quarter unit of the last printed decimal, and v(N) loses the digits the
// payoffs print: with v(N) = 1 and every other value -1e20 it vanishes altogether. A game
// of one player builds no coalition row.
void CheckRightHandSides(const DunmerelGame& game) {
  const std::vector<long double>& values = game.CoalitionValues;
  if (values.size() < 2) return;
  const long double m = game.MaxCoalitionValue;
  const long double withGrand = m + static_cast<long double>(game.GrandCoalitionValue);
  long double largest = std::fabs(withGrand);
  for (std::size_t k = 1; k < values.size(); ++k) {
    largest = std::max({largest, std::fabs(m - values[k]), std::fabs(withGrand - values[k])});
  }
  if (largest > kDunmerelMaxRightHandSide) {
    throw GameLimitError("FEHLER: DIE WERTE SIND FUER DIE RECHENGENAUIGKEIT ZU GROSS: DIE RECHNUNG MIT "
                         "v(N), DEM GROESSTEN WERT UND DEN KOALITIONSWERTEN ERREICHT BETRAEGE BIS " +
                         Scientific(largest) + "; UEBER " + Scientific(kDunmerelMaxRightHandSide) +
                         " GEHEN DIE " + std::to_string(kDunmerelPrintedDecimals) +
                         " NACHKOMMASTELLEN DER AUSGABE IN RUNDUNGSFEHLERN UNTER.");
  }
}

}  // namespace

std::int32_t PowerOfTwo(std::int32_t k) { return k <= 0 ? 1 : 2 * PowerOfTwo(k - 1); }

void ReadGame(std::istream& in, std::ostream& out, KarvosGame& game) {
  game.GamePath = ReadPath(in, out, kKarvosPathPrompt);
  const std::vector<std::int32_t> numbers = ReadIntegerFile(game.GamePath, kKarvosNumberLimit);
  if (numbers.size() < 2) WrongCount(numbers.size(), "2 BIS 31 (QUOTE UND 1 BIS 30 GEWICHTE)");
  game.PlayerCount = static_cast<int>(numbers.size()) - 1;
  game.Quota = numbers[0];
  for (int i = 1; i <= game.PlayerCount; ++i) game.Weights[i] = numbers[i];
  CheckKarvosWeights(game);
}

void ReadGame(std::istream& in, std::ostream& out, DunmerelGame& game) {
  out << kGameKindQuestion << std::flush;
  char answer = '\n';
  if (in.get(answer) && answer != '\n') {
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  game.GameKindAnswer = answer;
  game.GamePath = ReadPath(in, out, kDunmerelPathPrompt);

  const bool voting = game.IsVotingGame();
  const std::size_t limit = voting ? kDunmerelVotingNumberLimit : kDunmerelNumberLimit;
  // Quota, weights, v(N) and the largest value are held as doubles.
  constexpr long double kLargest = std::numeric_limits<double>::max();
  std::vector<long double> numbers;
  std::vector<std::string> texts;  // voting game: each number as written, for the messages
  GameFileTokens tokens(game.GamePath);
  std::string_view token;
  while (tokens.Next(token)) {
    long double value;
    switch (ParseRealToken(token, value, kLargest)) {
      case TokenValue::Invalid:
        tokens.ThrowInvalidToken(token);
      case TokenValue::OutOfRange:
        throw GameLimitError(OutOfRangeMessage(token, game.GamePath, kLargest));
      case TokenValue::Number:
        break;
    }
    if (numbers.size() == limit) {
      if (voting) TooManyNumbers(limit, kVotingCounts);
      throw GameLimitError(TooManyNumbersMessage(limit));
    }
    numbers.push_back(value);
    if (voting) texts.emplace_back(token);
  }
  const std::size_t count = numbers.size();

  if (voting) {
    if (count < 2) WrongCount(count, kVotingCounts);
    game.PlayerCount = static_cast<int>(count) - 1;
    game.Quota = static_cast<double>(numbers[0]);
    for (int i = 1; i <= game.PlayerCount; ++i) game.Weights[i] = static_cast<double>(numbers[i]);
    game.MaxCoalitionValue = 1.0;
    game.GrandCoalitionValue = 1.0;
    game.Written.Assign(texts[0], std::vector<std::string_view>(texts.begin() + 1, texts.end()));
    CheckDunmerelWeights(game, texts);
  } else {
    int players = 0;
    for (int j = 1; j <= kDunmerelMaxPlayers; ++j) {
      if (static_cast<long long>(count) + 1 == PowerOfTwo(j)) {
        players = j;
        break;
      }
    }
    if (players == 0) WrongCount(count, "2^n - 1 FUER n = 1 BIS 20 (1, 3, 7, 15, ..., 1048575)");
    if (numbers[0] < 0) {
      throw GameLimitError("FEHLER: v(N) IST NEGATIV; FUER EIN SOLCHES SPIEL IST DIE RECHNUNG "
                           "NICHT DEFINIERT.");
    }
    game.PlayerCount = players;
    game.GrandCoalitionValue = static_cast<double>(numbers[0]);
    game.CoalitionValues = std::move(numbers);
    game.CoalitionValues[0] = 0.0L;  // place 0 is unused; places 1..count-1 are numbers 2..count
    if (count >= 2) {
      double largest = static_cast<double>(game.CoalitionValues[1]);
      for (std::size_t k = 2; k < count; ++k) {
        const double value = static_cast<double>(game.CoalitionValues[k]);
        if (value > largest) largest = value;
      }
      game.MaxCoalitionValue = largest;
    }
    CheckRightHandSides(game);
  }
  game.TableauRowCount = PowerOfTwo(game.PlayerCount) - 1;
  game.TableauColumnCount = game.PlayerCount + 1;
}

}  // namespace common
