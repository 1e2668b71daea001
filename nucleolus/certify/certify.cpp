#include "certify/certify.hpp"

#include <algorithm>

#include "certify/exact_point.hpp"
#include "certify/kohlberg.hpp"
#include "certify/kohlberg_types.hpp"

namespace nucleolus {
namespace {

Certificate FromOutcome(KohlbergOutcome outcome, std::vector<mpq_class> payoffs) {
  Certificate c;
  c.Certified = outcome.Holds;
  c.Reason = std::move(outcome.Reason);
  c.Payoffs = std::move(payoffs);
  c.Levels = std::move(outcome.Levels);
  return c;
}

}  // namespace

Certificate Certify(const Game& game, const FixedStructure& fixed) {
  if (fixed.Typed) return CertifyTyped(game, *fixed.Typed, fixed.Prenucleolus);
  ExactVotingData voting;
  if (game.Kind == GameKind::Voting) voting = ExactVotingNumbers(game);
  const ExactVotingData* v = game.Kind == GameKind::Voting ? &voting : nullptr;
  ExactPoint point = SolveExactPoint(game, v, fixed);
  if (!point.Solved) {
    Certificate c;
    c.Reason = point.Reason;
    return c;
  }
  std::optional<mpq_class> floor;
  if (!point.Levels.empty()) floor = *std::min_element(point.Levels.begin(), point.Levels.end());
  std::vector<mpq_class> distinct = point.Levels;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<Coalition> hints;
  for (const auto& level : fixed.CoalitionsAtLevel) hints.insert(hints.end(), level.begin(), level.end());
  return FromOutcome(CheckKohlbergExact(game, v, point.Payoffs, fixed.Prenucleolus, floor,
                                        2 * static_cast<int>(distinct.size()) + 2, &hints,
                                        fixed.PerCapita),
                     point.Payoffs);
}

Certificate CheckKohlberg(const Game& game, const std::vector<mpq_class>& payoffs,
                          bool prenucleolus, bool perCapita) {
  return FromOutcome(CheckKohlbergExact(game, nullptr, payoffs, prenucleolus, std::nullopt, 0,
                                        nullptr, perCapita),
                     payoffs);
}

}  // namespace nucleolus
