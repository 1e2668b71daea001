// The LP engine on GLPK, for comparison with CLP: the same warm starts (rows appended
// to the problem object, glp_simplex going on from its current basis).
#include <glpk.h>

#include "sequence/lp/lp.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

// Holds an LP in one GLPK problem object and answers the engine interface from it. Rows and bounds
// are edited in place, so the basis left by one solve is where the next begins; Solve then runs
// the simplex, retries from a crash basis on certain failures, and copies the results into vectors
// that the accessors return as spans. Indices are 0-based outside and 1-based in GLPK, so each
// call shifts them by one. StartFrom and SetCancelled keep their empty defaults here, so a solve
// runs to its end.
void SetBounds(int type_free, double lower, double upper, int& type, double& lb, double& ub) {
  const bool hasLower = lower > -kLpInfinity, hasUpper = upper < kLpInfinity;
  lb = hasLower ? lower : 0.0;
  ub = hasUpper ? upper : 0.0;
  // Equal bounds must become GLP_FX, since GLPK wants a double-bounded variable to have lower <
  // upper: (1, 1) gives GLP_FX, (0, 1) gives GLP_DB. The 0.0 put in for an infinite side is not
  // read, because the type says which bounds count.
  if (hasLower && hasUpper) {
    type = lower == upper ? GLP_FX : GLP_DB;
  } else if (hasLower) {
    type = GLP_LO;
  } else if (hasUpper) {
    type = GLP_UP;
  } else {
    type = type_free;
  }
}

class GlpkEngine : public LpEngine {
 public:
  GlpkEngine(const LpColumns& columns, bool warmStart) : warmStart_(warmStart) {
    glp_term_out(GLP_OFF);  // the crash basis reports on the terminal otherwise
    lp_ = glp_create_prob();
    glp_set_obj_dir(lp_, GLP_MIN);
    columns_ = static_cast<int>(columns.Cost.size());
    glp_add_cols(lp_, columns_);
    for (int j = 0; j < columns_; ++j) {
      SetColumnBoundsNow(j, columns.Lower[j], columns.Upper[j]);
      glp_set_obj_coef(lp_, j + 1, columns.Cost[j]);
    }
    // Fills in every control parameter with its default, so it has to come before the settings
    // below.
    glp_init_smcp(&parm_);
    parm_.msg_lev = GLP_MSG_OFF;
    parm_.meth = GLP_DUALP;
    parm_.tol_bnd = kLpPrimalTolerance;
    parm_.tol_dj = kLpDualTolerance;
  }
  ~GlpkEngine() override { glp_delete_prob(lp_); }
  // The engine owns the raw problem pointer; a copy would delete it twice.
  GlpkEngine(const GlpkEngine&) = delete;
  GlpkEngine& operator=(const GlpkEngine&) = delete;

  int RowCount() const override { return glp_get_num_rows(lp_); }

  void AddRows(std::span<const LpRow> rows) override {
    // GLPK treats a request for zero rows as an error, so an empty batch must not reach it.
    if (rows.empty()) return;
    const int first = glp_add_rows(lp_, static_cast<int>(rows.size()));
    std::vector<int> index;
    std::vector<double> value;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const LpRow& row = rows[k];
      const int i = first + static_cast<int>(k);
      int type;
      double lb, ub;
      SetBounds(GLP_FR, row.Lower, row.Upper, type, lb, ub);
      glp_set_row_bnds(lp_, i, type, lb, ub);
      // GLPK reads these arrays from element 1, so element 0 is a filler: columns {0, 3} are
      // passed as {0, 1, 4}.
      index.assign(1, 0);
      value.assign(1, 0.0);
      for (std::size_t e = 0; e < row.Columns.size(); ++e) {
        index.push_back(row.Columns[e] + 1);
        value.push_back(row.Coefficients[e]);
      }
      glp_set_mat_row(lp_, i, static_cast<int>(row.Columns.size()), index.data(), value.data());
      if (row.Start == RowStart::AtBound) {
        // For a row with a single bound GLPK takes GLP_NL as plain nonbasic and uses the bound the
        // row has, so an upper-only row rests at its upper bound.
        glp_set_row_stat(lp_, i, type == GLP_FX ? GLP_NS : GLP_NL);
      } else {
        glp_set_row_stat(lp_, i, GLP_BS);
      }
    }
  }

  void DeleteRows(std::span<const int> rows) override {
    if (rows.empty()) return;
    std::vector<int> number{0};
    for (int r : rows) number.push_back(r + 1);
    glp_del_rows(lp_, static_cast<int>(rows.size()), number.data());
  }

  void SetColumnBounds(int column, double lower, double upper) override {
    SetColumnBoundsNow(column, lower, upper);
  }

  LpOutcome Solve() override {
    if (!warmStart_) glp_std_basis(lp_);
    int code = glp_simplex(lp_, &parm_);
    if (code == GLP_EBADB || code == GLP_ESING || code == GLP_ECOND) {
      // Deleted nonbasic rows leave too many basic variables; start from a crash basis.
      glp_adv_basis(lp_, 0);
      code = glp_simplex(lp_, &parm_);
    }
    // Also catches a failure of the retry above, so one call may run the simplex three times.
    if (code == GLP_EFAIL) {
      // A numerical failure of the dual simplex: once more from a crash basis, primal.
      glp_adv_basis(lp_, 0);
      // A copy, so that later solves use the dual method again.
      glp_smcp primal = parm_;
      primal.meth = GLP_PRIMAL;
      code = glp_simplex(lp_, &primal);
    }
    // The results of the previous successful run stay in place on this path, since Collect is not
    // reached.
    if (code != 0) return LpOutcome::Failed;
    // GLPK's counter runs on over the life of the problem object, hence assignment and not
    // addition.
    iterations_ = glp_get_it_cnt(lp_);
    Collect();
    switch (glp_get_status(lp_)) {
      case GLP_OPT:
        return LpOutcome::Optimal;
      case GLP_NOFEAS:
        return LpOutcome::Infeasible;
      case GLP_UNBND:
        return LpOutcome::Unbounded;
      default:
        return LpOutcome::Failed;
    }
  }

  double Objective() const override { return objective_; }
  std::span<const double> ColumnValues() const override { return columnValues_; }
  std::span<const double> RowActivities() const override { return rowActivities_; }
  std::span<const double> RowDuals() const override { return rowDuals_; }
  std::span<const double> ReducedCosts() const override { return reducedCosts_; }
  long long Iterations() const override { return iterations_; }

 private:
  void SetColumnBoundsNow(int column, double lower, double upper) {
    int type;
    double lb, ub;
    SetBounds(GLP_FR, lower, upper, type, lb, ub);
    glp_set_col_bnds(lp_, column + 1, type, lb, ub);
  }

  // Sizes the row vectors to the rows of this solve; after AddRows or DeleteRows they match
  // RowCount again only once the next solve has collected. Spans handed out earlier may dangle
  // after the resize.
  void Collect() {
    const int rows = glp_get_num_rows(lp_);
    objective_ = glp_get_obj_val(lp_);
    columnValues_.resize(columns_);
    reducedCosts_.resize(columns_);
    for (int j = 0; j < columns_; ++j) {
      columnValues_[j] = glp_get_col_prim(lp_, j + 1);
      reducedCosts_[j] = glp_get_col_dual(lp_, j + 1);
    }
    rowActivities_.resize(rows);
    rowDuals_.resize(rows);
    for (int i = 0; i < rows; ++i) {
      rowActivities_[i] = glp_get_row_prim(lp_, i + 1);
      rowDuals_[i] = glp_get_row_dual(lp_, i + 1);
    }
  }

  glp_prob* lp_ = nullptr;
  glp_smcp parm_;
  int columns_ = 0;
  bool warmStart_ = true;
  long long iterations_ = 0;
  double objective_ = 0;
  std::vector<double> columnValues_, rowActivities_, rowDuals_, reducedCosts_;
};

}  // namespace

std::unique_ptr<LpEngine> MakeGlpkEngine(const LpColumns& columns, bool warmStart) {
  return std::make_unique<GlpkEngine>(columns, warmStart);
}

}  // namespace nucleolus
