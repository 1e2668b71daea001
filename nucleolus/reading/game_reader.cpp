#include "reading/game_reader.hpp"

#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/exact_numbers.hpp"
#include "parallel/team.hpp"
#include "reading/reader_parts.hpp"

namespace nucleolus {
namespace reading {
namespace {

// Integer weights whose total stays below this are held exactly as integers.
constexpr double kIntegerWeightLimit = 9007199254740992.0;  // 2^53

constexpr char kNpyMagic[] = "\x93NUMPY";
constexpr std::size_t kParallelZeroing = std::size_t{1} << 20;  // values

// x(N) = v(N) with every x_i >= v({i}) needs sum v({i}) <= v(N), decided exactly.
bool ImputationsExist(const Game& game) {
  const int n = game.Players;
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  if (!game.ExactValues.Rationals.empty() || game.ExactValues.Shortest) {
    mpq_class sum = 0;
    for (int i = 0; i < n; ++i) sum += ExactNumber(game.ExactValues, game.Values, std::uint64_t{1} << i);
    return sum <= ExactNumber(game.ExactValues, game.Values, grand);
  }
  const double factor = std::pow(10.0, game.ExactValues.DecimalPlaces);
  __int128 sum = 0;
  for (int i = 0; i < n; ++i) sum += std::llround(game.Values[std::uint64_t{1} << i] * factor);
  return sum <= std::llround(game.Values[grand] * factor);
}

bool EndsWith(const std::string& path, const char* suffix) {
  const std::size_t length = std::strlen(suffix);
  if (path.size() < length) return false;
  for (std::size_t k = 0; k < length; ++k) {
    const char c = path[path.size() - length + k];
    // The path's letters alone are lowered, so the suffix must be given in lower case.
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != suffix[k]) return false;
  }
  return true;
}

}  // namespace

void AllocateValues(Game& game, int players) {
  const std::size_t size = std::size_t{1} << players;
  game.Values.clear();
  game.Values.reserve(size);
  if (size >= kParallelZeroing) {
    // The first touch of each page costs more than its zeroing: on every core, the pages
    // come in several times faster than in resize's one pass. The storage holds doubles
    // from its allocation on, and resize then writes them once more.
    double* data = game.Values.data();
    // Huge pages where the system gives them on request: 2 MiB a fault instead of 4 KiB.
    const std::uintptr_t huge = std::uintptr_t{1} << 21;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data + size)) & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    const int threads = parallel::TeamFor(size, std::size_t{1} << 18);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int t = 0; t < threads; ++t) {
      const std::size_t begin = size * t / threads, end = size * (t + 1) / threads;
      std::memset(data + begin, 0, (end - begin) * sizeof(double));
    }
  }
  game.Values.resize(size, 0.0);
}

void FinishGeneral(Game& game, const ExactShape& shape,
                   const std::function<void(std::vector<mpq_class>&)>& fill, const ReadOptions& options) {
  game.ExactValues.DecimalPlaces = shape.Places;
  if (!shape.DoublesSuffice() && !fill) {
    game.ExactValues.Shortest = true;
  } else if (!shape.DoublesSuffice()) {
    game.ExactValues.Rationals.assign(game.Values.size(), mpq_class(0));
    fill(game.ExactValues.Rationals);
  }
  if (!options.Prenucleolus && !ImputationsExist(game)) {
    throw GameReadError(Shown(game.Source) +
                        ": no imputation: the players' own values v({i}) add up to more than v(N)");
  }
}

void EndlessBlanks(const std::string& source) {
  throw GameReadError(Shown(source) + ": more than " + std::to_string(kMaxBlankRun) +
                      " blank characters in a row; the input looks endless");
}

[[noreturn]] void TooManyVotingNumbers(const std::string& source) {
  throw GameReadError(Shown(source) + ": more than " + std::to_string(kMaxVotingPlayers + 1) +
                      " numbers; a voting game has the quota and at most " + std::to_string(kMaxVotingPlayers) +
                      " weights");
}

Game MakeVotingGame(const std::string& source, const std::vector<double>& numbers,
                    const std::vector<std::string_view>& texts, const ExactShape& shape,
                    const ReadOptions& options) {
  Game game;
  game.Kind = GameKind::Voting;
  game.Source = source;
  if (numbers.size() < 2) {
    const std::size_t count = numbers.size();
    throw GameReadError(Shown(source) + ": " + std::to_string(count) + (count == 1 ? " number" : " numbers") +
                        "; a voting game has the quota and at least one weight");
  }
  // Tested before the count is narrowed to int. One number more than the player limit is allowed,
  // for the quota.
  if (numbers.size() > static_cast<std::size_t>(kMaxVotingPlayers) + 1) TooManyVotingNumbers(source);
  const int n = static_cast<int>(numbers.size()) - 1;
  game.Players = n;
  game.Quota = numbers[0];
  game.Weights.assign(numbers.begin() + 1, numbers.end());
  // Written as a negation so that a NaN is refused too.
  if (!(game.Quota > 0)) {
    throw GameReadError(Shown(source) + ": the quota (" + Shown(texts[0].substr(0, 40)) + ") is not positive");
  }
  for (int i = 0; i < n; ++i) {
    // A negative number too small for a double can arrive as zero, so a zero whose text starts
    // with a minus is judged by its exact value. A plain -0 passes.
    if (game.Weights[i] < 0 || (game.Weights[i] == 0 && texts[i + 1].find('-') == 0 &&
                                ExactNumberText(texts[i + 1]) < 0)) {
      throw GameReadError(Shown(source) + ": the weight of player " + std::to_string(i + 1) + " (" +
                          Shown(texts[i + 1].substr(0, 40)) + ") is negative");
    }
  }
  game.ExactVoting.DecimalPlaces = shape.Places;
  if (!shape.DoublesSuffice()) {
    // Same layout as `numbers`: the quota at 0 and player i's weight at i + 1, counting players
    // from 0.
    for (std::string_view text : texts) game.ExactVoting.Rationals.push_back(ExactNumberText(text));
  }
  double total = game.Quota;
  for (double w : game.Weights) total += w;
  // With nothing negative, a total below 2^53 bounds each weight and the sum of any coalition, so
  // doubles and 64-bit integers both hold them exactly.
  if (game.ExactVoting.Rationals.empty() && shape.Places == 0 && total < kIntegerWeightLimit) {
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
        const double factor = std::pow(10.0, shape.Places);
        // Compared as scaled integers, as in ImputationsExist.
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

}  // namespace reading

FileFormat ChosenFormat(const std::string& path, std::string_view firstBytes, FileFormat format) {
  if (format != FileFormat::Auto) return format;
  if (reading::EndsWith(path, ".json")) return FileFormat::Json;
  if (reading::EndsWith(path, ".npy")) return FileFormat::Npy;
  // The explicit length leaves out the literal's terminating zero; fewer than six bytes cannot
  // match.
  if (firstBytes.substr(0, 6) == std::string_view(reading::kNpyMagic, 6)) return FileFormat::Npy;
  // A text game starts with a number; a JSON game with its object.
  const std::size_t first = firstBytes.find_first_not_of(" \t\n\r\f\v");
  // Empty or blank input gives npos and falls through to text.
  if (first != std::string_view::npos && firstBytes[first] == '{') return FileFormat::Json;
  return FileFormat::Text;
}

Game ParseGame(std::string_view bytes, const std::string& source, const ReadOptions& options) {
  parallel::Prepare();
  switch (ChosenFormat(source, bytes.substr(0, 64), options.Format)) {
    case FileFormat::Json: {
      reading::ByteSource source_bytes(bytes);
      return reading::ParseJson(source_bytes, source, options);
    }
    case FileFormat::Npy: return reading::ParseNpy(bytes, source, options);
    default: return reading::ParseText(bytes, source, options);
  }
}

Game ReadGameFile(const std::string& path, const ReadOptions& options) {
  parallel::Prepare();
  reading::InputFile input(path);
  const FileFormat format = ChosenFormat(path, input.Peek(64), options.Format);
  if (input.Regular()) {
    if (format == FileFormat::Npy) return reading::ReadNpyFile(input, options);
    ReadOptions chosen = options;
    chosen.Format = format;
    return ParseGame(input.Whole(), path, chosen);
  }
  switch (format) {
    case FileFormat::Json: {
      reading::ByteSource bytes(input);
      return reading::ParseJson(bytes, path, options);
    }
    case FileFormat::Npy: return reading::ReadNpyStream(input, options);
    default: return reading::ReadTextStream(input, options);
  }
}

}  // namespace nucleolus
