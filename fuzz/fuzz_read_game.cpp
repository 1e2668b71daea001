// Both programs' opening dialogue on any answer line and any file: a game within the
// limits, or one of the two errors with a message fit for a terminal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_source.hpp"
#include "game_file.hpp"
#include "read_game.hpp"

namespace {

// Weights count from 1, and the sum is taken in long long, so a total beyond 32 bits shows up
// instead of wrapping: two weights of 2000000000 give 4000000000, which fails the last check.
void CheckKarvos(const common::KarvosGame& game) {
  if (game.PlayerCount < 1 || game.PlayerCount > common::kKarvosMaxPlayers) std::abort();
  long long total = 0;
  for (int i = 1; i <= game.PlayerCount; ++i) {
    if (game.Weights[i] < 0) std::abort();
    total += game.Weights[i];
  }
  if (total > INT32_MAX) std::abort();
}

void CheckDunmerel(const common::DunmerelGame& game) {
  const int n = game.PlayerCount;
  if (n < 1 || n > common::kDunmerelMaxPlayers) std::abort();
  if (game.TableauRowCount != (1 << n) - 1 || game.TableauColumnCount != n + 1) std::abort();
  if (game.IsVotingGame()) {
    if (!std::isfinite(game.Quota) || game.GrandCoalitionValue != 1.0 || game.MaxCoalitionValue != 1.0) {
      std::abort();
    }
    for (int i = 1; i <= n; ++i) {
      if (!(game.Weights[i] >= 0) || !std::isfinite(game.Weights[i])) std::abort();
    }
    // The written numbers decide exactly, so with weights >= 0 a coalition that wins
    // still wins with one more player.
    if (n <= 10) {
      const auto wins = [&](std::uint32_t members) {
        double sum = 0.0;
        for (int j = 1; j <= n; ++j) {
          if (members & (std::uint32_t{1} << j)) sum += game.Weights[j];
        }
        return game.Written.Wins(members, sum, game.Quota);
      };
      for (std::uint32_t s = 2; s < (std::uint32_t{1} << (n + 1)); s += 2) {
        if (!wins(s)) continue;
        for (int j = 1; j <= n; ++j) {
          if (!wins(s | (std::uint32_t{1} << j))) std::abort();
        }
      }
    }
    return;
  }
  if (game.CoalitionValues.size() != static_cast<std::size_t>(game.TableauRowCount)) std::abort();
  if (!(game.GrandCoalitionValue >= 0)) std::abort();
  for (std::size_t k = 1; k < game.CoalitionValues.size(); ++k) {
    const long double value = game.CoalitionValues[k];
    if (std::fabs(value) > 2 * common::kDunmerelMaxRightHandSide) std::abort();
    if (static_cast<double>(value) > game.MaxCoalitionValue) std::abort();
  }
}

}  // namespace

// Rebuilds the dialogue from the input, runs one of the two readers and checks the game it
// returns. The two expected errors end the input normally once their text passes CheckPrintable;
// an exception of another type leaves the function and counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  if (size == 0) return 0;
  // First byte: which program; for dunmerel the answer line runs to the first line feed.
  const bool karvos = data[0] & 1;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string answers;
  if (!karvos) {
    // For the bytes "3\nabc" the answer line is "3\n" and the file holds "abc". Without a line
    // feed, substr takes the whole rest as the answer and the file is empty.
    const std::size_t end = rest.find('\n');
    answers = rest.substr(0, end) + "\n";
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
  }
  file.Write(rest);
  // The path comes last, after the answer line for dunmerel and as the only line for karvos, so
  // the file must be written before the reader starts.
  std::istringstream in(answers + file.Path() + "\n");
  std::ostringstream out;
  try {
    if (karvos) {
      common::KarvosGame game;
      common::ReadGame(in, out, game);
      CheckKarvos(game);
    } else {
      common::DunmerelGame game;
      common::ReadGame(in, out, game);
      CheckDunmerel(game);
    }
  } catch (const common::GameFileError& error) {
    fuzz::CheckPrintable(error.what());
  } catch (const common::GameLimitError& error) {
    fuzz::CheckPrintable(error.what());
  }
  return 0;
}
