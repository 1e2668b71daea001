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
//
// Given a point feasible for our rows (StartFrom), the first solve instead starts from a
// basis of rows tight there: its duals are the point, so it is dual feasible, and CLP's dual
// simplex only has to make p nonnegative. The seeded first LP of a voting game, whose seeds
// are all tight at x proportional to the weights, takes a fraction of the primal's pivots so.
// That basis takes the tight rows in the order of their interior duals where those exist
// (sequence/lp/tight_duals.hpp: Newton's method on the tight rows alone, products with the
// rows rather than factorisations): the basis of the rows of largest dual is nearer an
// optimal one than that of the first rows, and the dual simplex makes fewer pivots from it.
#include <ClpDualRowDantzig.hpp>
#include <ClpFactorization.hpp>
#include <ClpSimplex.hpp>
#include <CoinError.hpp>
#include <CoinHelperFunctions.hpp>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "sequence/lp/clp_cancel.hpp"
#include "sequence/lp/lp.hpp"
#include "sequence/lp/tight_duals.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

enum class Sense { AtLeast, AtMost, Equal };

struct StoredRow {
  std::vector<int> Columns;
  std::vector<double> Coefficients;
  double Bound = 0;  // the lower bound, the upper bound, or the value, by Sense
  Sense Kind = Sense::AtLeast;
  double Factor = 0;  // CLP's column is this row less Factor times the reference row's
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
      if (stored.Kind == Sense::Equal && reference_ < 0) {
        reference_ = static_cast<int>(rows_.size());
        referenceDense_.assign(cost_.size(), 0.0);
        for (std::size_t k = 0; k < stored.Columns.size(); ++k) referenceDense_[stored.Columns[k]] = stored.Coefficients[k];
      } else if (reference_ >= 0 && stored.Kind != Sense::Equal) {
        Reduce(stored, indices, elements);
      }
      if (stored.Factor == 0) {
        indices.insert(indices.end(), row.Columns.begin(), row.Columns.end());
        elements.insert(elements.end(), row.Coefficients.begin(), row.Coefficients.end());
      }
      starts.push_back(static_cast<CoinBigIndex>(indices.size()));
      rows_.push_back(std::move(stored));
      objective.push_back(ColumnCost(rows_.size() - 1));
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
    if (reference_ >= 0) {
      const auto gone = std::lower_bound(rows.begin(), rows.end(), reference_);
      if (gone != rows.end() && *gone == reference_) {
        // The reference row left: the columns written against it get their own back.
        for (std::size_t r = 0; r < rows_.size(); ++r) {
          if (rows_[r].Factor == 0) continue;
          const int column = static_cast<int>(r);
          for (std::size_t j = 0; j < referenceDense_.size(); ++j)
            if (referenceDense_[j] != 0) model_.modifyCoefficient(static_cast<int>(j), column, 0.0);
          for (std::size_t k = 0; k < rows_[r].Columns.size(); ++k)
            model_.modifyCoefficient(rows_[r].Columns[k], column, rows_[r].Coefficients[k]);
          rows_[r].Factor = 0;
          model_.setObjectiveCoefficient(column, ColumnCost(r));
        }
        reference_ = -1;
        referenceDense_.clear();
      } else {
        reference_ -= static_cast<int>(gone - rows.begin());
      }
    }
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
      for (std::size_t r = 0; r < rows_.size(); ++r) model_.setObjectiveCoefficient(static_cast<int>(r), ColumnCost(r));
    }
    solved_ = false;
  }

  void StartFrom(std::span<const double> point) override;

  void SetCancelled(std::function<bool()> cancelled) override {
    cancelled_ = std::move(cancelled);
    const ClpCancel handler(&cancelled_, &stopped_);
    model_.passInEventHandler(&handler);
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
  std::span<const double> RowDuals() const override { return duals_; }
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

  // A row that shares most of its columns with the reference equality (a complement's
  // row beside the grand coalition's) enters CLP as its difference from it, which has few
  // elements: the equality's free dual takes up the difference, and the primal is the same.
  void Reduce(StoredRow& row, std::vector<int>& indices, std::vector<double>& elements) const {
    const StoredRow& ref = rows_[reference_];
    double factor = 0;
    for (std::size_t k = 0; k < row.Columns.size() && factor == 0; ++k)
      if (referenceDense_[row.Columns[k]] != 0) factor = row.Coefficients[k] / referenceDense_[row.Columns[k]];
    if (factor == 0 || 2 * row.Columns.size() < ref.Columns.size()) return;
    std::vector<double> difference(referenceDense_.size(), 0.0);
    for (std::size_t k = 0; k < ref.Columns.size(); ++k) difference[ref.Columns[k]] = -factor * ref.Coefficients[k];
    for (std::size_t k = 0; k < row.Columns.size(); ++k) difference[row.Columns[k]] += row.Coefficients[k];
    std::size_t count = 0;
    for (double d : difference) count += d != 0;
    if (count >= row.Columns.size()) return;
    row.Factor = factor;
    for (std::size_t j = 0; j < difference.size(); ++j) {
      if (difference[j] == 0) continue;
      indices.push_back(static_cast<int>(j));
      elements.push_back(difference[j]);
    }
  }

  double ColumnCost(std::size_t r) const {
    const StoredRow& row = rows_[r];
    return row.Factor == 0 ? DualCost(row) : DualCost(row) - row.Factor * DualCost(rows_[reference_]);
  }

  double DualCost(const StoredRow& row) const {
    double b = row.Bound;
    for (std::size_t k = 0; k < row.Columns.size(); ++k) b -= row.Coefficients[k] * Shift(row.Columns[k]);
    return b;
  }

  std::optional<std::vector<double>> StartDuals() const;
  void SetStartBasis(const std::vector<double>* priority);

  LpOutcome SolveNow() {
    stopped_ = false;
    if (!start_.empty()) {
      const std::optional<std::vector<double>> duals = StartDuals();
      SetStartBasis(duals ? &*duals : nullptr);
      start_.clear();
    }
    if (!warmStart_) model_.allSlackBasis(true);
    // A basis set from a point is dual feasible (its duals are the point); any other
    // basis left by the last solve is primal feasible.
    if (started_) {
      model_.dual();
    } else {
      model_.primal();
    }
    started_ = false;
    iterations_ += model_.numberIterations();
    if (stopped_) return LpOutcome::Cancelled;
    if (model_.status() != 0 && warmStart_) {
      model_.allSlackBasis(true);
      model_.primal();
      iterations_ += model_.numberIterations();
      if (stopped_) return LpOutcome::Cancelled;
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
    const double* p = model_.getColSolution();
    duals_.assign(p, p + rows_.size());
    if (reference_ >= 0)
      for (std::size_t r = 0; r < rows_.size(); ++r) duals_[reference_] -= rows_[r].Factor * p[r];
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
  std::function<bool()> cancelled_;
  bool stopped_ = false;  // the last solve was cancelled
  bool warmStart_ = true;
  std::vector<double> lower_, upper_, cost_;  // our columns
  std::vector<StoredRow> rows_;               // our rows: CLP's columns, in order
  std::vector<double> y_, reduced_, activity_, duals_;
  int reference_ = -1;                  // the row the reduced columns are written against
  std::vector<double> referenceDense_;  // its coefficients by column
  double objective_ = 0;
  bool solved_ = false;
  bool started_ = false;  // the basis was set from a point: the dual simplex goes on from it
  std::vector<double> start_;  // the point of StartFrom, until the next solve sets its basis
  long long iterations_ = 0;
};

void ClpDualEngine::StartFrom(std::span<const double> point) {
  // Past the dense limit the basis's elimination would cost more than it saves.
  if (!warmStart_ || static_cast<int>(cost_.size()) > kLpDenseFactorizationRows) return;
  start_.assign(point.begin(), point.end());
}

// The basis of tight rows at start_, tried in the order of priority (largest first) when
// given, else in their order.
void ClpDualEngine::SetStartBasis(const std::vector<double>* priority) {
  const std::span<const double> point = start_;
  const int count = static_cast<int>(cost_.size());
  const double tight = kLpPrimalTolerance;
  // The basis of the rows of CLP's model: the slack of column j's row where y_j is at its
  // lower bound (its dual there may be 0) or fixed; the rest filled with tight rows of ours,
  // linearly independent over the columns whose slacks are not basic.
  std::vector<char> slackBasic(count, 0);
  int needed = 0;
  for (int j = 0; j < count; ++j) {
    if (Fixed(j) || (lower_[j] > -kLpInfinity && point[j] - lower_[j] <= tight)) slackBasic[j] = 1;
    else ++needed;
  }
  std::vector<int> order;
  for (std::size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r].Kind == Sense::Equal) order.push_back(static_cast<int>(r));
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (rows_[r].Kind == Sense::Equal) continue;
    double a = 0;
    for (std::size_t k = 0; k < rows_[r].Columns.size(); ++k) a += rows_[r].Coefficients[k] * point[rows_[r].Columns[k]];
    const double slack = rows_[r].Kind == Sense::AtLeast ? a - rows_[r].Bound : rows_[r].Bound - a;
    if (slack <= tight * (1 + std::fabs(rows_[r].Bound))) order.push_back(static_cast<int>(r));
  }
  if (priority) {
    const auto first = std::find_if(order.begin(), order.end(), [&](int r) { return rows_[r].Kind != Sense::Equal; });
    std::stable_sort(first, order.end(), [&](int a, int b) { return std::fabs((*priority)[a]) > std::fabs((*priority)[b]); });
  }
  // Elimination on the candidates' rows restricted to the columns that need a row.
  std::vector<int> live;
  std::vector<int> where(count, -1);
  for (int j = 0; j < count; ++j)
    if (!slackBasic[j]) { where[j] = static_cast<int>(live.size()); live.push_back(j); }
  const int m = static_cast<int>(live.size());
  std::vector<std::vector<double>> basis;  // reduced rows, each with its pivot
  std::vector<int> pivots;
  std::vector<int> chosen;
  std::vector<double> v(m);
  for (int r : order) {
    if (static_cast<int>(chosen.size()) == needed) break;
    std::fill(v.begin(), v.end(), 0.0);
    double norm = 0;
    for (std::size_t k = 0; k < rows_[r].Columns.size(); ++k) {
      const int c = where[rows_[r].Columns[k]];
      if (c >= 0) { v[c] = rows_[r].Coefficients[k]; norm = std::max(norm, std::fabs(v[c])); }
    }
    if (norm == 0) continue;
    for (std::size_t b = 0; b < basis.size(); ++b) {
      const double f = v[pivots[b]];
      if (f == 0) continue;
      const std::vector<double>& u = basis[b];
      for (int c = 0; c < m; ++c) v[c] -= f * u[c];
    }
    int best = -1;
    for (int c = 0; c < m; ++c)
      if (best < 0 || std::fabs(v[c]) > std::fabs(v[best])) best = c;
    if (std::fabs(v[best]) <= kStartPivotTolerance * norm) continue;
    const double inv = 1.0 / v[best];
    for (double& e : v) e *= inv;
    basis.push_back(v);
    pivots.push_back(best);
    chosen.push_back(r);
  }
  for (int j = 0; j < count; ++j) {
    if (slackBasic[j]) model_.setRowStatus(j, ClpSimplex::basic);
    else model_.setRowStatus(j, ClpSimplex::atUpperBound);
  }
  std::vector<char> isChosen(rows_.size(), 0);
  for (int r : chosen) isChosen[r] = 1;
  // Too few tight rows: slacks fill the basis (CLP's dual then repairs what that costs).
  for (int j = 0, missing = needed - static_cast<int>(chosen.size()); j < count && missing > 0; ++j)
    if (!slackBasic[j]) { model_.setRowStatus(j, ClpSimplex::basic); --missing; }
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (isChosen[r]) model_.setColumnStatus(static_cast<int>(r), ClpSimplex::basic);
    else model_.setColumnStatus(static_cast<int>(r), rows_[r].Kind == Sense::AtLeast  ? ClpSimplex::atLowerBound
                                                     : rows_[r].Kind == Sense::AtMost ? ClpSimplex::atUpperBound
                                                                                      : ClpSimplex::isFree);
  }
  // The basis is dense (so is every one after it), and from it the dual simplex makes
  // few enough pivots that the steepest edge's extra solve per pivot does not pay.
  model_.factorization()->forceOtherFactorization(1);
  // Refactorising such a basis costs n^3: past 1000 players it pays to do so less often
  // than CLP's every 200 pivots (2000 players: 65 s of LP against 119 s).
  model_.setFactorizationFrequency(kLpStartFactorizationFrequency);
  ClpDualRowDantzig pricing;
  model_.setDualRowPivotAlgorithm(pricing);
  started_ = true;
}

// The interior duals of start_'s tight rows (by our rows, 0 on the others), when they
// exist, the point is feasible and every column is off its bounds or fixed.
std::optional<std::vector<double>> ClpDualEngine::StartDuals() const {
  const int count = static_cast<int>(cost_.size());
  if (static_cast<int>(start_.size()) != count) return std::nullopt;
  const double tight = kLpPrimalTolerance;
  std::vector<int> active(count, -1);
  int columns = 0;
  std::vector<double> cost;
  for (int j = 0; j < count; ++j) {
    if (Fixed(j)) continue;
    if (lower_[j] > -kLpInfinity && start_[j] - lower_[j] <= tight) return std::nullopt;
    active[j] = columns++;
    cost.push_back(cost_[j]);
  }
  std::vector<double> y(count);
  for (int j = 0; j < count; ++j) y[j] = Fixed(j) ? lower_[j] : start_[j];
  // The tight rows over the active columns, an upper-bounded one negated (its dual <= 0).
  std::vector<int> tightRows;
  std::vector<std::vector<int>> rowColumns;
  std::vector<std::vector<double>> rowValues;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const StoredRow& row = rows_[r];
    double a = 0;
    for (std::size_t k = 0; k < row.Columns.size(); ++k) a += row.Coefficients[k] * y[row.Columns[k]];
    const double slack = row.Kind == Sense::AtLeast ? a - row.Bound
                         : row.Kind == Sense::AtMost ? row.Bound - a
                                                     : -std::fabs(a - row.Bound);
    const double band = tight * (1 + std::fabs(row.Bound));
    if (slack < -band) return std::nullopt;  // not feasible there
    if (slack > band) continue;
    const double sign = row.Kind == Sense::AtMost ? -1.0 : 1.0;
    std::vector<int> cols;
    std::vector<double> values;
    for (std::size_t k = 0; k < row.Columns.size(); ++k) {
      if (active[row.Columns[k]] < 0) continue;
      cols.push_back(active[row.Columns[k]]);
      values.push_back(sign * row.Coefficients[k]);
    }
    tightRows.push_back(static_cast<int>(r));
    rowColumns.push_back(std::move(cols));
    rowValues.push_back(std::move(values));
  }
  std::vector<TightRow> system;
  for (std::size_t t = 0; t < tightRows.size(); ++t)
    system.push_back({rowColumns[t], rowValues[t], rows_[tightRows[t]].Kind == Sense::Equal});
  const std::optional<std::vector<double>> found = InteriorDuals(columns, system, cost, kTightDualsResidual);
  if (!found) return std::nullopt;
  std::vector<double> duals(rows_.size(), 0.0);
  for (std::size_t t = 0; t < tightRows.size(); ++t)
    duals[tightRows[t]] = rows_[tightRows[t]].Kind == Sense::AtMost ? -(*found)[t] : (*found)[t];
  return duals;
}

}  // namespace

std::unique_ptr<LpEngine> MakeClpDualEngine(const LpColumns& columns, bool warmStart) {
  return std::make_unique<ClpDualEngine>(columns, warmStart);
}

}  // namespace nucleolus
