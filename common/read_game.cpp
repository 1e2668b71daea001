#include "read_game.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

#include "game_file.hpp"

namespace common {
namespace {

// The reading buffers: 31 integers for karvos, 2^20 + 4 reals for dunmerel.
constexpr std::size_t kKarvosNumberLimit = kKarvosMaxPlayers + 1;
constexpr std::size_t kDunmerelNumberLimit = (std::size_t{1} << kDunmerelMaxPlayers) + 4;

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

  const std::vector<long double> numbers = ReadRealFile(game.GamePath, kDunmerelNumberLimit);
  const std::size_t count = numbers.size();
  // Quota, weights, v(N) and the largest value are held as doubles.
  for (long double number : numbers) {
    if (std::fabs(number) > DBL_MAX) {
      throw GameLimitError("FEHLER: DIE ZAHLEN DER DATEI MUESSEN BETRAGSMAESSIG HOECHSTENS " +
                           std::to_string(DBL_MAX) + " SEIN.");
    }
  }

  if (game.IsVotingGame()) {
    if (count < 2 || count > kDunmerelMaxPlayers + 1) {
      WrongCount(count, "2 BIS 21 (QUOTE UND 1 BIS 20 GEWICHTE)");
    }
    game.PlayerCount = static_cast<int>(count) - 1;
    game.Quota = static_cast<double>(numbers[0]);
    for (int i = 1; i <= game.PlayerCount; ++i) game.Weights[i] = static_cast<double>(numbers[i]);
    game.MaxCoalitionValue = 1.0;
    game.GrandCoalitionValue = 1.0;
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
    game.CoalitionValues.assign(numbers.begin(), numbers.end());
    game.CoalitionValues[0] = 0.0L;  // place 0 is unused; places 1..count-1 are numbers 2..count
    if (count >= 2) {
      double largest = static_cast<double>(numbers[1]);
      for (std::size_t k = 2; k < count; ++k) {
        const double value = static_cast<double>(numbers[k]);
        if (value > largest) largest = value;
      }
      game.MaxCoalitionValue = largest;
    }
  }
  game.TableauRowCount = PowerOfTwo(game.PlayerCount) - 1;
  game.TableauColumnCount = game.PlayerCount + 1;
}

}  // namespace common
