// The LP library behind one small interface, so that the sequence does not depend on
// which library solves its LPs. The LP is
//     minimise  c·y  subject to  rowLower <= A y <= rowUpper,  colLower <= y <= colUpper,
// with a fixed set of columns and rows that come and go between solves. Every solve
// starts from the basis the previous one ended with (a warm start).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nucleolus {

enum class LpOutcome { Optimal, Infeasible, Unbounded, Failed, Cancelled };

// How a row enters the basis when it is added.
enum class RowStart {
  Basic,     // its slack basic: keeps a dual feasible basis dual feasible
  AtBound,   // its slack nonbasic: for a row that replaces a tight one
};

struct LpRow {
  std::vector<int> Columns;          // column indices, 0-based, no repeats
  std::vector<double> Coefficients;  // one per column index
  double Lower = 0;                  // -infinity allowed (kLpInfinity)
  double Upper = 0;                  // +infinity allowed
  RowStart Start = RowStart::Basic;
};

inline constexpr double kLpInfinity = 1e300;

class LpEngine {
 public:
  virtual ~LpEngine() = default;

  virtual int RowCount() const = 0;
  // Appends rows at the end, in order.
  virtual void AddRows(std::span<const LpRow> rows) = 0;
  // Deletes rows (indices ascending); the remaining rows keep their order.
  virtual void DeleteRows(std::span<const int> rows) = 0;
  virtual void SetColumnBounds(int column, double lower, double upper) = 0;

  // A point (one value per column) that satisfies every row now in the LP: the next solve
  // may start from a basis of the rows and bounds tight there. Engines that cannot use it
  // ignore it.
  virtual void StartFrom(std::span<const double> /*point*/) {}

  // Asked during a solve; true ends it with LpOutcome::Cancelled. Engines that cannot stop
  // inside a solve ignore it (the sequence asks between solves as well).
  virtual void SetCancelled(std::function<bool()> /*cancelled*/) {}

  // Re-optimises from the current basis: the dual simplex when only rows were added,
  // the library's choice otherwise.
  virtual LpOutcome Solve() = 0;

  // After an Optimal solve. Duals are those of the minimisation: a row at its lower
  // bound has a nonnegative dual, and the reduced cost of a column at its lower bound is
  // nonnegative.
  virtual double Objective() const = 0;
  virtual std::span<const double> ColumnValues() const = 0;  // [0..columns-1]
  virtual std::span<const double> RowActivities() const = 0;  // A y, [0..rows-1]
  virtual std::span<const double> RowDuals() const = 0;      // [0..rows-1]
  virtual std::span<const double> ReducedCosts() const = 0;  // [0..columns-1]
  virtual long long Iterations() const = 0;                  // simplex iterations so far
};

struct LpColumns {
  std::vector<double> Lower, Upper, Cost;  // one entry per column
};

// ClpDual: CLP on the dual LP (lp_clp_dual.cpp), for LPs of many dense rows over few
// columns. GLPK serves measurements only and is built on request (NUCLEOLUS_GLPK).
enum class LpLibrary { Clp, ClpDual, Glpk };
#ifdef NUCLEOLUS_WITH_GLPK
inline constexpr bool kGlpkBuilt = true;
#else
inline constexpr bool kGlpkBuilt = false;
#endif

// Tolerances as in tolerances.hpp. warmStart false: every solve from a fresh basis (for
// measurements only).
std::unique_ptr<LpEngine> MakeClpEngine(const LpColumns& columns, bool warmStart = true);
std::unique_ptr<LpEngine> MakeClpDualEngine(const LpColumns& columns, bool warmStart = true);
std::unique_ptr<LpEngine> MakeGlpkEngine(const LpColumns& columns, bool warmStart = true);
std::unique_ptr<LpEngine> MakeLpEngine(LpLibrary library, const LpColumns& columns,
                                       bool warmStart = true);

}  // namespace nucleolus
