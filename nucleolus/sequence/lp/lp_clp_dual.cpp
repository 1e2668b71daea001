// The LP engine on CLP, solving the dual LP: one CLP row per column of ours and one CLP
// column per row of ours. The sequence's LPs have few columns (n + 1) and many rows that
// come in batches; in the dual those are columns entering a basis of only n + 1 rows, and
// an added column keeps the last basis primal feasible, so CLP's primal simplex goes on
// from it. The rows' basis of the direct form is (rows × rows), and on the voting games,
// whose rows are dense and whose optima are highly degenerate, its dual simplex spends
// most of its time refactorising it.
//
// With y = L + z on the columns of finite lower bound L (z >= 0), fixed columns dropped
// and free ones kept as they are, the LP  min c·y, lo <= A y <= up  has the dual
//     max (b - A L)·p + c·L  subject to  A_j·p <= c_j (z_j >= 0),  A_j·p = c_j (free),
// p_r >= 0 for a row at a lower bound, <= 0 at an upper bound, free for an equality.
// Then y_j = L_j + (the dual value of CLP row j), our row duals are p, and our reduced
// costs are c_j - A_j·p.
#include <ClpSimplex.hpp>
#include <CoinError.hpp>
#include <CoinHelperFunctions.hpp>
#include <stdexcept>

#include "sequence/lp/lp.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

enum class Sense { AtLeast, AtMost, Equal };

struct StoredRow {
  std::vector<int> Columns;
  std::vector<double> Coefficients;
  double Bound = 0;  // the lower bound, the upper bound, or the value, by Sense
  Sense Kind = Sense::AtLeast;
};

class ClpDualEngine : public LpEngine {
 public:
  ClpDualEngine(const LpColumns& columns, bool warmStart)
      : warmStart_(warmStart), lower_(columns.Lower), upper_(columns.Upper), cost_(columns.Cost) {
    model_.setLogLevel(0);
    model_.messageHandler()->setLogLevel(0);
    // Our dual tolerance is CLP's primal one here, and the other way round.
    model_.setPrimalTolerance(kLpDualTolerance);
    model_.setDualTolerance(kLpPrimalTolerance);
    model_.setOptimizationDirection(-1);
    const int count = static_cast<int>(cost_.size());
    std::vector<double> rowLower(count), rowUpper(count);
    for (int j = 0; j < count; ++j) DualRowBounds(j, rowLower[j], rowUpper[j]);
    model_.addRows(count, rowLower.data(), rowUpper.data(), nullptr, nullptr, nullptr);
    model_.createStatus();
    y_.assign(count, 0.0);
    reduced_.assign(count, 0.0);
  }

  int RowCount() const override { return static_cast<int>(rows_.size()); }

  void AddRows(std::span<const LpRow> rows) override {
    if (rows.empty()) return;
    std::vector<double> colLower, colUpper, objective, elements;
    std::vector<int> indices;
    std::vector<CoinBigIndex> starts{0};
    for (const LpRow& row : rows) {
      StoredRow stored;
      stored.Columns = row.Columns;
      stored.Coefficients = row.Coefficients;
      const bool hasLower = row.Lower > -kLpInfinity, hasUpper = row.Upper < kLpInfinity;
      if (hasLower && hasUpper && row.Lower == row.Upper) {
        stored.Kind = Sense::Equal;
        stored.Bound = row.Lower;
        colLower.push_back(-COIN_DBL_MAX);
        colUpper.push_back(COIN_DBL_MAX);
      } else if (hasLower && !hasUpper) {
        stored.Kind = Sense::AtLeast;
        stored.Bound = row.Lower;
        colLower.push_back(0.0);
        colUpper.push_back(COIN_DBL_MAX);
      } else if (hasUpper && !hasLower) {
        stored.Kind = Sense::AtMost;
        stored.Bound = row.Upper;
        colLower.push_back(-COIN_DBL_MAX);
        colUpper.push_back(0.0);
      } else {
        throw std::invalid_argument("the dual LP engine takes no ranged or free rows");
      }
      objective.push_back(DualCost(stored));
      indices.insert(indices.end(), row.Columns.begin(), row.Columns.end());
      elements.insert(elements.end(), row.Coefficients.begin(), row.Coefficients.end());
      starts.push_back(static_cast<CoinBigIndex>(indices.size()));
      rows_.push_back(std::move(stored));
    }
    const int first = model_.numberColumns();
    model_.addColumns(static_cast<int>(rows.size()), colLower.data(), colUpper.data(), objective.data(),
                      starts.data(), indices.data(), elements.data());
    // At p_r = 0 the new columns leave the last basis and its point as they were.
    for (int k = first; k < model_.numberColumns(); ++k) {
      model_.setColumnStatus(k, rows_[k].Kind == Sense::AtLeast  ? ClpSimplex::atLowerBound
                                : rows_[k].Kind == Sense::AtMost ? ClpSimplex::atUpperBound
                                                                 : ClpSimplex::isFree);
    }
    solved_ = false;
  }

  void DeleteRows(std::span<const int> rows) override {
    if (rows.empty()) return;
    model_.deleteColumns(static_cast<int>(rows.size()), rows.data());
    std::vector<StoredRow> kept;
    kept.reserve(rows_.size() - rows.size());
    std::size_t d = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (d < rows.size() && rows[d] == static_cast<int>(r)) {
        ++d;
        continue;
      }
      kept.push_back(std::move(rows_[r]));
    }
    rows_ = std::move(kept);
    solved_ = false;
  }

  void SetColumnBounds(int column, double lower, double upper) override {
    const bool lowerMoved = lower != lower_[column];
    lower_[column] = lower;
    upper_[column] = upper;
    double rl, ru;
    DualRowBounds(column, rl, ru);
    model_.setRowBounds(column, rl, ru);
    if (lowerMoved) {
      for (std::size_t r = 0; r < rows_.size(); ++r) model_.setObjectiveCoefficient(static_cast<int>(r), DualCost(rows_[r]));
    }
    solved_ = false;
  }

  LpOutcome Solve() override {
    try {
      return SolveNow();
    } catch (const CoinError&) {
      return LpOutcome::Failed;
    }
  }

  double Objective() const override { return objective_; }
  std::span<const double> ColumnValues() const override { return y_; }
  std::span<const double> RowActivities() const override { return activity_; }
  std::span<const double> RowDuals() const override {
    return {model_.getColSolution(), static_cast<std::size_t>(model_.numberColumns())};
  }
  std::span<const double> ReducedCosts() const override { return reduced_; }
  long long Iterations() const override { return iterations_; }

 private:
  bool Fixed(int j) const { return lower_[j] > -kLpInfinity && lower_[j] == upper_[j]; }
  double Shift(int j) const { return lower_[j] > -kLpInfinity ? lower_[j] : 0.0; }

  void DualRowBounds(int j, double& lower, double& upper) const {
    const bool hasLower = lower_[j] > -kLpInfinity, hasUpper = upper_[j] < kLpInfinity;
    if (Fixed(j)) {
      lower = -COIN_DBL_MAX;
      upper = COIN_DBL_MAX;
    } else if (hasLower && !hasUpper) {
      lower = -COIN_DBL_MAX;
      upper = cost_[j];
    } else if (!hasLower && !hasUpper) {
      lower = upper = cost_[j];
    } else {
      throw std::invalid_argument("the dual LP engine takes columns free or bounded below only");
    }
  }

  double DualCost(const StoredRow& row) const {
    double b = row.Bound;
    for (std::size_t k = 0; k < row.Columns.size(); ++k) b -= row.Coefficients[k] * Shift(row.Columns[k]);
    return b;
  }

  LpOutcome SolveNow() {
    if (!warmStart_) model_.allSlackBasis(true);
    model_.primal();
    iterations_ += model_.numberIterations();
    if (model_.status() != 0 && warmStart_) {
      model_.allSlackBasis(true);
      model_.primal();
      iterations_ += model_.numberIterations();
    }
    switch (model_.status()) {
      case 0:
        break;
      case 1:  // the dual infeasible: ours unbounded (ours are never both)
        return LpOutcome::Unbounded;
      case 2:  // the dual unbounded: ours infeasible
        return LpOutcome::Infeasible;
      default:
        return LpOutcome::Failed;
    }
    // CLP's duals of a maximisation carry its sign: a row at its upper bound c_j (our
    // z_j > 0) has a nonnegative dual there.
    const double* price = model_.getRowPrice();
    const double* rowActivity = model_.getRowActivity();
    const int count = static_cast<int>(cost_.size());
    objective_ = 0;
    for (int j = 0; j < count; ++j) {
      y_[j] = Fixed(j) ? lower_[j] : Shift(j) + price[j];
      reduced_[j] = cost_[j] - rowActivity[j];
      objective_ += cost_[j] * y_[j];
    }
    activity_.assign(rows_.size(), 0.0);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      double a = 0;
      for (std::size_t k = 0; k < rows_[r].Columns.size(); ++k) a += rows_[r].Coefficients[k] * y_[rows_[r].Columns[k]];
      activity_[r] = a;
    }
    solved_ = true;
    return LpOutcome::Optimal;
  }

  ClpSimplex model_;
  bool warmStart_ = true;
  std::vector<double> lower_, upper_, cost_;  // our columns
  std::vector<StoredRow> rows_;               // our rows: CLP's columns, in order
  std::vector<double> y_, reduced_, activity_;
  double objective_ = 0;
  bool solved_ = false;
  long long iterations_ = 0;
};

}  // namespace

std::unique_ptr<LpEngine> MakeClpDualEngine(const LpColumns& columns, bool warmStart) {
  return std::make_unique<ClpDualEngine>(columns, warmStart);
}

}  // namespace nucleolus
