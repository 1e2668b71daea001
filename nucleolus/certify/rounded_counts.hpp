// The count vectors of a typed voting game listed by decreasing exact excess at an exact
// point, from count tables in doubles (oracles/count_search.hpp): for the typed check where
// its 128-bit tables do not fit, and for the exact sequence over types.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <vector>

#include "oracles/count_search.hpp"
#include "oracles/voting_types.hpp"

namespace nucleolus {

// Count vectors by decreasing exact excess from the tables in doubles, for points whose
// numbers pass the 128-bit tables (or whose 128-bit tables would pass 1 GiB). Every
// rounding in the tables and the search is of a number below M (a count vector's cost plus
// the window's shift j y_t, j <= Q / w_t) and moves it by at most u M, u = 2^-53: a table
// entry gains at most 4 u M per type, a key 2 u M more per type and 4 u M at the end, and
// the payoffs' own rounding moves a cost by at most 2 u sum m_t |y_t|. So every key is
// within E of the exact best excess below its node, and a count vector held back whose
// exact excess lies more than a margin beyond E above the largest key left is the next by
// exact excess: none left can reach it. The cut lies as far below the floor.
class RoundedCounts {
 public:
  explicit RoundedCounts(const PlayerTypes& types) : types_(types), search_(types) {}

  void Start(const std::vector<mpq_class>& y, const mpz_class& D, const std::vector<mpz_class>& scaled,
             const mpz_class& floorScaled) {
    const int T = types_.Count();
    D_ = D;
    scaled_ = scaled;
    pending_ = {};
    cutShort_ = false;
    std::vector<double> rounded(T);
    double sum = 1, shift = 0;
    for (int t = 0; t < T; ++t) {
      rounded[t] = y[t].get_d();
      sum += types_.Size[t] * std::fabs(rounded[t]);
      const double rows = static_cast<double>(types_.Quota) / static_cast<double>(std::max<std::int64_t>(types_.Weight[t], 1));
      shift = std::max(shift, (rows + 2) * std::fabs(rounded[t]));
    }
    const double u = std::numeric_limits<double>::epsilon() / 2;
    const double M = 2 * (sum + 2 * shift + 1);
    const double E = (6.0 * T + 10) * u * M + 2 * u * sum;
    margin_ = 4 * E + 1e-300;
    const double floor = mpq_class(floorScaled, D).get_d();
    search_.Start(rounded, 1.0, floor - 2 * margin_ - 4 * u * std::fabs(floor));
  }

  bool Next(Counts& counts, mpz_class& excess, bool& wins) {
    while (true) {
      if (!pending_.empty()) {
        const Item& top = pending_.top();
        if (search_.Empty() || top.Approximate > search_.TopKey() + margin_) {
          counts = top.C;
          excess = top.Excess;
          wins = top.Wins;
          pending_.pop();
          return true;
        }
      } else if (search_.Empty()) {
        return false;
      }
      if (search_.Solutions() >= budget_) {
        cutShort_ = true;
        return false;
      }
      Prune(budget_ - search_.Solutions());
      Item item;
      double key = 0;
      search_.Next(item.C, key, item.Wins);
      item.Excess = item.Wins ? D_ : mpz_class(0);
      for (int t = 0; t < types_.Count(); ++t)
        if (item.C[t] != 0) item.Excess -= scaled_[t] * item.C[t];
      item.Approximate = mpq_class(item.Excess, D_).get_d();
      pending_.push(std::move(item));
    }
  }
  std::int64_t Solutions() const { return search_.Solutions(); }
  // At most `budget` more count vectors will be asked for: the search's other nodes can go.
  // Once some went, the end of the listing no longer means the end of the count vectors.
  void Prune(std::int64_t budget) {
    const std::size_t before = search_.Pending();
    search_.Prune(budget);
    cutShort_ = cutShort_ || search_.Pending() < before;
  }
  bool CutShort() const { return cutShort_; }
  // The search's solutions at most (ties within the margin are all taken before one is
  // given out, so they are bounded here); past it Next gives none and CutShort is set.
  void SetBudget(std::int64_t budget) { budget_ = budget; }

 private:
  struct Item {
    mpz_class Excess;       // times D, exact
    double Approximate = 0; // the excess
    Counts C;
    bool Wins = false;
  };
  struct ByExcess {
    bool operator()(const Item& a, const Item& b) const { return a.Excess < b.Excess; }
  };
  const PlayerTypes& types_;
  CountSearch<double> search_;
  mpz_class D_;
  std::vector<mpz_class> scaled_;
  double margin_ = 0;
  bool cutShort_ = false;
  std::int64_t budget_ = std::numeric_limits<std::int64_t>::max();
  std::priority_queue<Item, std::vector<Item>, ByExcess> pending_;
};

}  // namespace nucleolus
