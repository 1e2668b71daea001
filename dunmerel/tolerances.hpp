// Every tolerance and limit of the prolonged-simplex solver, and the tests built on them.
#pragma once

#include <array>
#include <limits>

namespace dunmerel {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the solver's figures are defined for the 80-bit x87 long double");

// Most players of either kind of game.
inline constexpr int kMaxPlayers = 20;

// Games with fewer players solve on one thread: below this size starting and joining the
// threads of a pass costs more than the pass itself.
inline constexpr int kMinPlayersForThreads = 10;

// Most threads a tableau uses, and the blocks of rows a pass is cut into per thread (a
// thread that finishes early takes another block).
inline constexpr int kMaxThreads = 1024;
inline constexpr int kBlocksPerThread = 4;

// Which threshold tells a coefficient from zero. Literal keeps the original absolute
// 1e-15, which lets round-off of exact zeros through on large degenerate games; it stays
// for comparisons in the tests and is never chosen by the program.
enum class ToleranceRule {
  Sound,    // half the smallest magnitude a nonzero coefficient can have (below)
  Literal,  // kTolerance
};

// Absolute tolerance of the simplex tests; the long double nearest to 10^-15.
inline constexpr long double kTolerance = 1e-15L;

// The literal rule's thresholds, one per test.
inline constexpr long double kEnteringTolerance = kTolerance;
inline constexpr long double kRatioTestTolerance = kTolerance;
inline constexpr long double kFixColumnsTolerance = kTolerance;

namespace detail {

constexpr long double Sqrt(long double x) {
  long double root = x < 1.0L ? 1.0L : x;
  for (int k = 0; k < 200; ++k) root = 0.5L * (root + x / root);
  return root;
}

// Hadamard's bound on the determinant of an m x m 0/1 matrix: bordering it gives an
// (m + 1) x (m + 1) +-1 matrix whose determinant is (-2)^m times as large, and that one
// is at most (m + 1)^((m + 1) / 2).
constexpr long double ZeroOneDeterminantBound(int m) {
  long double square = 1.0L;
  for (int k = 0; k <= m; ++k) square *= static_cast<long double>(m + 1);
  for (int k = 0; k < m; ++k) square /= 4.0L;
  return Sqrt(square);
}

}  // namespace detail

// Every coefficient of the tableau (columns 2..C, row 1 included; not the right-hand
// sides) is an entry of B^-1 A for a constraint matrix A whose columns are 0/1 up to sign:
// the players, the level (0 on x(N) = v(N), 1 on the open coalitions) and unit slack
// columns. The prolonged steps keep this: a fixed coalition's row becomes an equality, a
// fixed player's column goes, a new level column is again 0/1 on the open rows. Expanding
// det B along its unit slack columns leaves a 0/1 determinant of order at most n + 1 (the
// basic players and the level), and by Cramer's rule the numerator is an integer, so a
// nonzero coefficient is at least 1 / ZeroOneDeterminantBound(n + 1) in magnitude. Half of
// that (about 1.8e-9 for n = 20, 1.1e-6 for n = 15) lies far above the round-off of an
// exact zero (below 1e-14 on the published games) and below every nonzero coefficient.
// The coalition values never enter the coefficients, so the threshold holds at any scale.
inline constexpr long double SoundCoefficientTolerance(int n) {
  return 0.5L / detail::ZeroOneDeterminantBound(n + 1);
}

// Indexed by n, 1..20; [0] unused.
inline constexpr std::array<long double, kMaxPlayers + 1> kSoundCoefficientTolerance = [] {
  std::array<long double, kMaxPlayers + 1> tolerances{};
  for (int n = 1; n <= kMaxPlayers; ++n) tolerances[n] = SoundCoefficientTolerance(n);
  return tolerances;
}();

static_assert(kSoundCoefficientTolerance[kMaxPlayers] > 1e-9L &&
                  kSoundCoefficientTolerance[kMaxPlayers] < 2e-9L,
              "the sound threshold must stay far above Extended round-off");

// The thresholds of one solve, fixed by the rule and the number of players.
struct Tolerances {
  long double Entering;    // an objective-row entry below -Entering lets its column enter
  long double RatioTest;   // a column entry above RatioTest qualifies its row
  long double FixColumns;  // an optimal objective-row entry above FixColumns fixes its column
};

inline Tolerances TolerancesFor(ToleranceRule rule, int n) {
  if (rule == ToleranceRule::Literal) {
    return {kEnteringTolerance, kRatioTestTolerance, kFixColumnsTolerance};
  }
  const long double sound = kSoundCoefficientTolerance[n];
  return {sound, sound, sound};
}

// The tests themselves, one function each, so that each rule has exactly one home.
inline bool IsEnteringCandidate(long double objectiveEntry, const Tolerances& tolerances) {
  return objectiveEntry < -tolerances.Entering;
}

inline bool QualifiesForRatioTest(long double columnEntry, long double ratioTestTolerance) {
  return columnEntry > ratioTestTolerance;
}

inline bool IsFixedAtZero(long double objectiveEntry, const Tolerances& tolerances) {
  return objectiveEntry > tolerances.FixColumns;
}

// A coalition is settled when no variable that can still move changes its excess. Exact
// under both rules: a row left open by round-off keeps a level entry and at worst caps one
// later level at its own constant excess, costing an LP but not the nucleolus, since the
// sound thresholds keep its residues from entering, qualifying or fixing anything. A
// threshold here would change the counts of many games that come out right.
inline bool IsSettledEntry(long double entry) { return entry == 0.0L; }

// An LP that is optimal right after its first pivot is not counted. Exact under both
// rules: it decides only the printed count, never the nucleolus.
inline bool IsNonNegativeObjectiveEntry(long double objectiveEntry) {
  return objectiveEntry >= 0.0L;
}

}  // namespace dunmerel
