// Placeholder: a plain scan of every coalition, one thread. To be replaced by the
// parallel pass.
#include "general_oracle.hpp"

#include <algorithm>

namespace nucleolus {
namespace {

class ScanOracle : public Oracle {
 public:
  explicit ScanOracle(const Game& game) : game_(game) {}
  std::vector<Violation> MostViolated(const OracleQuery& query) override {
    const int n = game_.Players;
    const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
    std::vector<Violation> found;
    for (std::uint64_t mask = 1; mask < grand; ++mask) {
      double sum = 0;
      for (int i = 0; i < n; ++i)
        if (mask >> i & 1) sum += query.Payoffs[i];
      const double excess = game_.Values[mask] - sum;
      if (excess <= query.Threshold) continue;
      Coalition s = Coalition::FromMask(n, mask);
      if (query.Settled && query.Settled->IsSettled(s)) continue;
      found.push_back({std::move(s), excess});
    }
    std::sort(found.begin(), found.end(),
              [](const Violation& a, const Violation& b) { return a.Excess > b.Excess; });
    if (found.size() > static_cast<std::size_t>(query.MaxCount)) found.resize(query.MaxCount);
    return found;
  }

 private:
  const Game& game_;
};

}  // namespace

std::unique_ptr<Oracle> MakeGeneralOracle(const Game& game) {
  return std::make_unique<ScanOracle>(game);
}

}  // namespace nucleolus
