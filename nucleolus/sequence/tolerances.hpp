// Every tolerance and limit of the nucleolus solver. The LPs are solved in units of the
// game's scale (its largest |value|, 1 for a voting game), so that the absolute
// tolerances below are relative to the game's values.
#pragma once

#include <cstdint>

namespace nucleolus {

// An oracle coalition enters the LP only when its excess exceeds the LP value by this
// much (scaled units). Above the LP library's own primal tolerance, so that a row
// already in the LP is not proposed again for its round-off.
inline constexpr double kViolationTolerance = 1e-8;

// The LP library's primal and dual feasibility tolerances (scaled units).
inline constexpr double kLpPrimalTolerance = 1e-9;
inline constexpr double kLpDualTolerance = 1e-9;

// A basis set from a point takes a tight row only when its pivot in the elimination that
// picks the rows exceeds this, relative to the row's largest coefficient.
inline constexpr double kStartPivotTolerance = 1e-7;

// The dual LP engine starts from a point, and then factorises its bases as dense matrices,
// up to this many rows (n + 1): such a basis is dense, and CLP's sparse factorisation
// spends most of its time on its dense part. A dense basis of this size takes 32 MiB.
inline constexpr int kLpDenseFactorizationRows = 2048;
// ... and refactorises them every this many pivots.
inline constexpr int kLpStartFactorizationFrequency = 800;

// Before its simplex the dual LP engine tries the interior duals of the start point's tight
// rows (sequence/lp/tight_duals.hpp): Newton steps, conjugate gradient steps per Newton
// step, and products with the rows' matrix in all, at most these; the duals' residual at
// most this (they only order the rows, so a rough one serves). A product's thread gets
// this many elements.
inline constexpr int kTightDualsNewtonSteps = 60;
inline constexpr int kTightDualsConjugateSteps = 200;
inline constexpr long long kTightDualsProducts = 1500;
inline constexpr double kTightDualsResidual = 1e-6;
inline constexpr std::uint64_t kTightDualsElementsPerThread = std::uint64_t{1} << 18;
// The seeds' interior duals that stand for a voting game's proportional point
// (sequence/proportional_point.hpp) meet 1_N to this: the exact weights of a basis absorb
// the rest, and stay positive while it is far below the duals themselves. From this many
// players on the command line and the bindings try the point before the first LP: 50
// players of weights 1..1000 take 0.02 s by the LP and Kohlberg's check, 2 ms by the point;
// below, both take milliseconds and small games keep their LP counts.
inline constexpr double kProportionalDualsResidual = 1e-10;
inline constexpr int kProportionalPointPlayers = 50;

// A coalition row whose dual value exceeds this (duals of the coalition rows sum to 1),
// or a player at its bound whose reduced cost exceeds it, is tight in every optimum.
inline constexpr double kFixingDualTolerance = 1e-9;

// Levels of consecutive LPs this close (scaled units) are printed as one level.
inline constexpr double kLevelMergeTolerance = 1e-9;

// The level variable is bounded below by this (scaled units). Every LP's optimum lies
// above -2 (an unsettled S and its complement have excesses summing to at least -3), so
// the bound never binds at an optimum; it keeps an LP with too few rows bounded.
inline constexpr double kLevelLowerBound = -16.0;

// Coalitions asked from the oracle per round, at most. A pass over a general game's values
// costs much more than an LP solve, so it brings many; with the weight dynamic programming the
// LP is the cost and grows with its rows, so it brings few.
inline constexpr int kOracleBatch = 32;
inline constexpr int kOracleBatchWeightProgramme = 8;

// A voting game with integer weights starts its first LP with this many coalitions per
// player drawn among the lightest winning ones (fewer if the reachable-weight table,
// players × (quota + heaviest weight) bits, would pass kSeedTableBits).
inline constexpr int kSeedCoalitionsPerPlayer = 4;
inline constexpr double kSeedTableBits = 512.0 * 1024 * 1024 * 8 / 16;  // 32 MiB

// A generated row whose slack exceeds this (scaled units) in this many consecutive
// solves leaves the LP; the oracle brings it back if it is ever violated again.
inline constexpr double kDropSlack = 1e-3;
inline constexpr int kDropRounds = 4;

// The final point is solved again from the fixed equations; the result replaces the LP's
// point when the equations leave at most this residual and it lies this close to the LP's
// point (scaled units).
inline constexpr long double kPolishResidual = 1e-9L;
inline constexpr double kPolishDistance = 1e-6;
// A reflection of the polish, or an elimination step of the settled space, runs on every
// core past this many element operations: below it, on a busy machine, the threads' waits
// between the many short passes cost more than they save.
inline constexpr long double kPolishParallelWork = 1 << 22;
// A square system is solved in double and refined in long double at most this many times.
inline constexpr int kPolishRefinements = 6;
inline constexpr std::int64_t kSettledParallelWork = std::int64_t{1} << 22;
// Payoffs and levels within this of 0 (scaled units) are 0: far below what the LPs decide.
inline constexpr double kZeroSnap = 1e-14;

// The voting oracles.
// Table cells (doubles) of both weight tables together, at most; a game past this is
// left to the enumeration (few players) or refused.
inline constexpr std::int64_t kVotingMaxTableCells = std::int64_t{128} << 20;  // 1 GiB

// Past this many table cells the branch and bound over the players takes the game from
// the weight tables: the tables' work per query grows with the weights, the search's not.
inline constexpr std::int64_t kVotingBranchBoundFromCells = std::int64_t{1} << 22;

// A weight-table query passes over at most this many candidates that it cannot report
// (settled ones, and the empty and the grand coalition), then returns what it has found
// and counts the query in OracleCounters::CutShort.
inline constexpr std::int64_t kVotingMaxPassedOver = 50000;

// Players whose payoffs differ by at most this much (and agree in weight and in every
// settled direction) are treated as one class, so that ties among them are enumerated
// once per count instead of once per subset.
inline constexpr double kVotingPayoffClassTolerance = 1e-13;

// Past this many players a query of the voting enumeration would take hours.
inline constexpr int kVotingMaxEnumerationPlayers = 36;

}  // namespace nucleolus
