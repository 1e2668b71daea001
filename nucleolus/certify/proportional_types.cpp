#include "certify/proportional_types.hpp"

#include "certify/balanced_cover.hpp"
#include "certify/exact_lifting.hpp"

namespace nucleolus {
namespace {

// Each row a proper count vector within the sizes weighing exactly Q; for the nucleolus
// every type's weight below Q.
bool RowsWeighTheQuota(const PlayerTypes& types, const std::vector<Counts>& rows, bool prenucleolus,
                       std::string& reason) {
  const int T = types.Count();
  if (!prenucleolus && types.Weight.front() >= types.Quota) {
    reason = "a player alone wins, so the proportional point is not an imputation";
    return false;
  }
  for (const Counts& c : rows) {
    if (static_cast<int>(c.size()) != T || !types.Proper(c)) {
      reason = "a row is not a proper count vector";
      return false;
    }
    __int128 weight = 0;
    for (int t = 0; t < T; ++t) {
      if (c[t] < 0 || c[t] > types.Size[t]) {
        reason = "a row has more members of a type than there are";
        return false;
      }
      weight += static_cast<__int128>(c[t]) * types.Weight[t];
    }
    if (weight != types.Quota) {
      reason = "a row does not weigh the quota exactly";
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<ProportionalCover> ProportionalCoverOf(const PlayerTypes& types, const std::vector<Counts>& counts,
                                                     std::span<const double> duals, bool prenucleolus,
                                                     std::string& reason) {
  if (!RowsWeighTheQuota(types, counts, prenucleolus, reason)) return std::nullopt;
  const int T = types.Count();
  std::vector<mpz_class> target(T);
  for (int t = 0; t < T; ++t) target[t] = types.Size[t];
  const auto row = [&](std::size_t r, std::vector<Wide>& out) {
    for (int t = 0; t < T; ++t) out[t] = counts[r][t];
  };
  const std::optional<BalancedCover> found = ExactBalancedCover(T, counts.size(), row, target, duals, reason);
  if (!found) return std::nullopt;
  ProportionalCover cover;
  for (std::size_t r = 0; r < counts.size(); ++r) {
    if (sgn(found->Weights[r]) <= 0) continue;
    cover.Rows.push_back(counts[r]);
    cover.Weights.push_back(found->Weights[r]);
  }
  return cover;
}

bool ProportionalCoverHolds(const PlayerTypes& types, const std::vector<Counts>& rows,
                            const std::vector<mpq_class>& weights, bool prenucleolus, std::string& reason) {
  const int T = types.Count();
  if (rows.size() != weights.size() || rows.empty()) {
    reason = "the cover's rows and weights do not match";
    return false;
  }
  if (!RowsWeighTheQuota(types, rows, prenucleolus, reason)) return false;
  std::vector<mpq_class> sum(T, mpq_class(0));
  LiftingSolver rank(T);
  std::vector<Wide> wide(T);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (sgn(weights[r]) <= 0) {
      reason = "a weight of the cover is not positive";
      return false;
    }
    for (int t = 0; t < T; ++t) {
      if (rows[r][t] != 0) sum[t] += weights[r] * rows[r][t];
      wide[t] = rows[r][t];
    }
    if (rank.Rank() < T) rank.Offer(wide);
  }
  for (int t = 0; t < T; ++t) {
    if (sum[t] != types.Size[t]) {
      reason = "the cover's weighted rows do not sum to the type sizes";
      return false;
    }
  }
  // Full rank mod p is full rank; short of it mod p only rarely means short over Q, and
  // then the full check decides.
  if (rank.Rank() < T) {
    reason = "the cover's rows have rank " + std::to_string(rank.Rank()) + " of " + std::to_string(T) + " mod p";
    return false;
  }
  return true;
}

Certificate ProportionalCertificate(const PlayerTypes& types) {
  Certificate c;
  c.Certified = true;
  const mpz_class total = types.Total;
  for (int i = 0; i < types.Players(); ++i) {
    mpq_class x(mpz_class(types.Weight[types.TypeOf[i]]), total);
    x.canonicalize();
    c.Payoffs.push_back(x);
  }
  mpq_class level = 1 - mpq_class(mpz_class(types.Quota), total);
  level.canonicalize();
  c.Levels.push_back(level);
  return c;
}

}  // namespace nucleolus
