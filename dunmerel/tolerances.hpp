// Every tolerance and limit of the prolonged-simplex solver, and the tests built on them.
#pragma once

#include <limits>

namespace dunmerel {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the solver's figures are defined for the 80-bit x87 long double");

// Most players of either kind of game.
inline constexpr int kMaxPlayers = 20;

// Absolute tolerance of the simplex tests; the long double nearest to 10^-15.
inline constexpr long double kTolerance = 1e-15L;

// A column enters only when its objective-row entry lies clearly below zero.
inline constexpr long double kEnteringTolerance = kTolerance;
// A row takes part in a ratio test only when its pivot-column entry is clearly positive.
inline constexpr long double kRatioTestTolerance = kTolerance;
// At an optimum, a column whose objective-row entry is clearly positive is fixed at 0.
inline constexpr long double kFixColumnsTolerance = kTolerance;

// The tests themselves, one function each, so that each rule has exactly one home.
inline bool IsEnteringCandidate(long double objectiveEntry) {
  return objectiveEntry < -kEnteringTolerance;
}

inline bool QualifiesForRatioTest(long double columnEntry) {
  return columnEntry > kRatioTestTolerance;
}

inline bool IsFixedAtZero(long double objectiveEntry) {
  return objectiveEntry > kFixColumnsTolerance;
}

// A coalition is settled when no variable that can still move changes its excess; the
// comparison is exact on purpose.
inline bool IsSettledEntry(long double entry) { return entry == 0.0L; }

// An LP that is optimal right after its first pivot is not counted; exact comparison.
inline bool IsNonNegativeObjectiveEntry(long double objectiveEntry) {
  return objectiveEntry >= 0.0L;
}

}  // namespace dunmerel
