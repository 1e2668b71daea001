// The opening dialogue of both programs: game kind, path, numbers, game data.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "written_weights.hpp"

namespace common {

inline constexpr int kKarvosMaxPlayers = 30;
inline constexpr int kDunmerelMaxPlayers = 20;

// dunmerel prints payoffs with 8 decimals. A general game whose tableau would hold numbers
// (M + v(N), M - v(S), M + v(N) - v(S), with M the largest value) beyond half a unit of that
// last decimal times 2^63, about 4.6e10, is refused: long double numbers of that size no
// longer hold those digits.
inline constexpr int kDunmerelPrintedDecimals = 8;
inline constexpr long double kDunmerelMaxRightHandSide = 0.5L / 1e8L * 0x1p63L;

inline constexpr const char* kKarvosPathPrompt = "DATEIADRSSE (INKLUSIVE \".txt\"): ";
inline constexpr const char* kDunmerelPathPrompt = "DATEIADRESSE (INKLUSIVE \".txt\"): ";
inline constexpr const char* kGameKindQuestion = "ABSTIMMUNGSSPIEL?  (J,j / N,n) : ";

// A weighted voting game with integer quota and weights.
struct KarvosGame {
  int PlayerCount = 0;                            // n, 1..30
  std::int32_t Quota = 0;                         // q: a coalition wins when its weight is >= q
  std::array<std::int32_t, kKarvosMaxPlayers + 1> Weights{};  // [1..n]; [0] unused
  std::string GamePath;                           // the path as typed
};

// A voting game (real quota and weights) or a general game (all coalition values).
struct DunmerelGame {
  char GameKindAnswer = 0;  // first character of the answer line; J/j = voting game
  int PlayerCount = 0;      // n, 1..20
  double Quota = 0.0;                                    // voting game
  std::array<double, kDunmerelMaxPlayers + 1> Weights{};  // voting game, [1..n]; [0] unused
  WrittenWeights Written;  // voting game: quota and weights as the file writes them
  double GrandCoalitionValue = 0.0;  // v(N); 1.0 for a voting game
  double MaxCoalitionValue = 0.0;    // largest proper coalition value; 1.0 for a voting game
  // General game: place k (1-based, [0] unused) holds the value of the coalition in
  // place k of CoalitionOrder, at full precision; 2^n - 2 places.
  std::vector<long double> CoalitionValues;
  int TableauRowCount = 0;     // 2^n - 1
  int TableauColumnCount = 0;  // n + 1
  std::string GamePath;        // the path as typed

  bool IsVotingGame() const { return GameKindAnswer == 'J' || GameKindAnswer == 'j'; }
};

// 1 for k <= 0, else 2^k.
std::int32_t PowerOfTwo(std::int32_t k);

// Both throw GameFileError (report, exit 1) or GameLimitError (own message) and leave
// no solver to run in either case.
void ReadGame(std::istream& in, std::ostream& out, KarvosGame& game);
void ReadGame(std::istream& in, std::ostream& out, DunmerelGame& game);

}  // namespace common
