// Every tolerance, limit and marker value of the row-generation solver.
#pragma once

#include <cstddef>
#include <limits>

namespace karvos {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the solver's roundings assume the 80-bit x87 extended type");

// Absolute tolerance of the simplex, the lexicographic step and the k-best generation.
inline constexpr long double kTolerance = 1e-14L;

// Smallest entry of the entering column the sound ratio test pivots on. Round-off of a
// zero entry reaches 1e-10 on 30-player games with weights up to 1000, and an entry of
// 2e-9 on a 28-player game with weights up to 10000 took the point 8e-6 off x(N) = 1;
// the smallest entry seen on pivots that did no harm is 1e-6.
inline constexpr long double kPivotTolerance = 1e-7L;

// Largest artificial sum at the end of phase one that the sound steps take for round-off.
inline constexpr long double kPhaseOneResidual = 1e-9L;

// Pivots one LP may take before the player order is rotated and the sequence restarts.
inline constexpr int kPivotCap = 20000;

// The k-best generation restarts once its candidate rows reach this many times n.
inline constexpr int kRestartRowFactor = 10;

// Constraint rows the row store was laid out for (rows R + 1 and R + 2 hold the simplex's
// cost rows within 300).
inline constexpr int kRowStoreRows = 298;

// Running best of a k-best call before its first selection.
inline constexpr double kInitialRunningBest = 999.0;

// Solution already recorded in the candidate rows of this call.
inline constexpr int kTakenMark = -2;
// Coalition equal to a row of the LP.
inline constexpr int kInLpMark = -3;

// LpValue of an equality-only LP whose square system is singular or too small: larger
// than every candidate value, so the candidate becomes a new open row.
inline constexpr long double kUndeterminedLpValue = 9999999.0L;
// LpValue of an equality-only LP whose square system is nonsingular: the point is final.
inline constexpr long double kDeterminedLpValue = -1.0L;

// Returned by the determinant test when a column has no usable pivot.
inline constexpr double kSingularDeterminant = 1e-14;

// Largest player count of the determinant's work matrix.
inline constexpr int kDeterminantOrder = 30;

// First column of the knapsack table that the items update. The literal steps start at
// 1, so at capacity 0 not even a player of weight 0 is packed and packings that hold one
// and fill the capacity exactly are lost; the sound steps update column 0 as well.
inline constexpr int kFirstUpdatedCapacity = 0;
inline constexpr int kLiteralFirstUpdatedCapacity = 1;

// Largest knapsack table (doubles) a game may need; beyond it the game is refused
// before the solver runs. 2^27 doubles are 1 GiB.
inline constexpr long long kMaxKnapsackTableCells = 1LL << 27;

// Exit status of a run stopped because an LP of the sequence failed.
inline constexpr int kLpFailureStatus = 4;

}  // namespace karvos
