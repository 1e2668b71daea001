// The LP engine on COIN-OR CLP: rows are added to the model in place, so the basis of
// the last solve stays and the dual simplex goes on from it.
#include <ClpSimplex.hpp>
#include <CoinError.hpp>
#include <CoinHelperFunctions.hpp>
#include <stdexcept>

#include "sequence/lp/clp_cancel.hpp"
#include "sequence/lp/lp.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

double ToClp(double bound) {
  if (bound >= kLpInfinity) return COIN_DBL_MAX;
  if (bound <= -kLpInfinity) return -COIN_DBL_MAX;
  return bound;
}

class ClpEngine : public LpEngine {
 public:
  ClpEngine(const LpColumns& columns, bool warmStart) : warmStart_(warmStart) {
    model_.setLogLevel(0);
    model_.messageHandler()->setLogLevel(0);
    model_.setPrimalTolerance(kLpPrimalTolerance);
    model_.setDualTolerance(kLpDualTolerance);
    model_.setOptimizationDirection(1);
    const int count = static_cast<int>(columns.Cost.size());
    std::vector<double> lower(count), upper(count);
    for (int j = 0; j < count; ++j) {
      lower[j] = ToClp(columns.Lower[j]);
      upper[j] = ToClp(columns.Upper[j]);
    }
    std::vector<CoinBigIndex> starts(count + 1, 0);
    model_.addColumns(count, lower.data(), upper.data(), columns.Cost.data(), starts.data(),
                      nullptr, nullptr);
    // A status array from the start, so that rows can be given theirs as they come.
    model_.createStatus();
  }

  int RowCount() const override { return model_.numberRows(); }

  void AddRows(std::span<const LpRow> rows) override {
    if (rows.empty()) return;
    const int first = model_.numberRows();
    std::vector<double> lower, upper, elements;
    std::vector<int> columns;
    std::vector<CoinBigIndex> starts{0};
    for (const LpRow& row : rows) {
      lower.push_back(ToClp(row.Lower));
      upper.push_back(ToClp(row.Upper));
      columns.insert(columns.end(), row.Columns.begin(), row.Columns.end());
      elements.insert(elements.end(), row.Coefficients.begin(), row.Coefficients.end());
      starts.push_back(static_cast<CoinBigIndex>(columns.size()));
    }
    model_.addRows(static_cast<int>(rows.size()), lower.data(), upper.data(), starts.data(),
                   columns.data(), elements.data());
    if (model_.statusArray() == nullptr) model_.createStatus();
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const int r = first + static_cast<int>(k);
      if (rows[k].Start == RowStart::Basic) {
        model_.setRowStatus(r, ClpSimplex::basic);
      } else {
        model_.setRowStatus(r, ClpSimplex::atLowerBound);
        basisChanged_ = true;
      }
    }
  }

  void DeleteRows(std::span<const int> rows) override {
    if (rows.empty()) return;
    for (int r : rows)
      if (model_.getRowStatus(r) != ClpSimplex::basic) basisChanged_ = true;
    model_.deleteRows(static_cast<int>(rows.size()), rows.data());
  }

  void SetColumnBounds(int column, double lower, double upper) override {
    model_.setColumnBounds(column, ToClp(lower), ToClp(upper));
    basisChanged_ = true;
  }

  void SetCancelled(std::function<bool()> cancelled) override {
    cancelled_ = std::move(cancelled);
    const ClpCancel handler(&cancelled_, &stopped_);
    model_.passInEventHandler(&handler);
  }

  LpOutcome Solve() override {
    try {
      return SolveNow();
    } catch (const CoinError&) {
      return LpOutcome::Failed;  // the library's own exception: a failure like any other
    }
  }

  LpOutcome SolveNow() {
    stopped_ = false;
    if (!warmStart_) model_.allSlackBasis(true);
    // Added rows with basic slacks leave the basis dual feasible; anything else may not,
    // and CLP's dual then falls back on its primal where it needs to.
    if (basisChanged_ && warmStart_) {
      model_.primal();
    } else {
      model_.dual();
    }
    basisChanged_ = false;
    iterations_ += model_.numberIterations();
    if (stopped_) return LpOutcome::Cancelled;
    if (model_.status() != 0 && warmStart_) {
      // The sequence's LPs are always feasible and bounded, so anything but an optimum is
      // the warm start's numerical trouble: once more from a slack basis.
      model_.allSlackBasis(true);
      model_.primal();
      iterations_ += model_.numberIterations();
      if (stopped_) return LpOutcome::Cancelled;
    }
    switch (model_.status()) {
      case 0:
        return LpOutcome::Optimal;
      case 1:
        return LpOutcome::Infeasible;
      case 2:
        return LpOutcome::Unbounded;
      default:
        return LpOutcome::Failed;
    }
  }

  double Objective() const override { return model_.objectiveValue(); }
  std::span<const double> ColumnValues() const override {
    return {model_.getColSolution(), static_cast<std::size_t>(model_.numberColumns())};
  }
  std::span<const double> RowActivities() const override {
    return {model_.getRowActivity(), static_cast<std::size_t>(model_.numberRows())};
  }
  std::span<const double> RowDuals() const override {
    return {model_.getRowPrice(), static_cast<std::size_t>(model_.numberRows())};
  }
  std::span<const double> ReducedCosts() const override {
    return {model_.getReducedCost(), static_cast<std::size_t>(model_.numberColumns())};
  }
  long long Iterations() const override { return iterations_; }

 private:
  ClpSimplex model_;
  std::function<bool()> cancelled_;
  bool stopped_ = false;  // the last solve was cancelled
  bool warmStart_ = true;
  bool basisChanged_ = false;  // bounds changed or a nonbasic row came or went
  long long iterations_ = 0;
};

}  // namespace

std::unique_ptr<LpEngine> MakeClpEngine(const LpColumns& columns, bool warmStart) {
  return std::make_unique<ClpEngine>(columns, warmStart);
}

std::unique_ptr<LpEngine> MakeLpEngine(LpLibrary library, const LpColumns& columns,
                                       bool warmStart) {
  if (library == LpLibrary::Glpk) {
#ifdef NUCLEOLUS_WITH_GLPK
    return MakeGlpkEngine(columns, warmStart);
#else
    throw std::invalid_argument("the GLPK back end is not built (NUCLEOLUS_GLPK=ON builds it)");
#endif
  }
  if (library == LpLibrary::ClpDual) return MakeClpDualEngine(columns, warmStart);
  return MakeClpEngine(columns, warmStart);
}

}  // namespace nucleolus
