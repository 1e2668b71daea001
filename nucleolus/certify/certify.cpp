#include "certify/certify.hpp"

#include <algorithm>

#include "certify/exact_point.hpp"
#include "certify/exact_sequence.hpp"
#include "certify/kohlberg.hpp"
#include "certify/kohlberg_types.hpp"
#include "certify/proportional_cover.hpp"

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

std::optional<mpq_class> Lowest(const std::vector<mpq_class>& levels) {
  // min_element on an empty range returns end(), which must not be dereferenced.
  if (levels.empty()) return std::nullopt;
  return *std::min_element(levels.begin(), levels.end());
}

// Takes a copy because sort and unique rearrange it; levels 3, 1, 3 give 2.
int DistinctCount(std::vector<mpq_class> levels) {
  std::sort(levels.begin(), levels.end());
  return static_cast<int>(std::unique(levels.begin(), levels.end()) - levels.begin());
}

// The floating-point run's structure: its exact point, checked.
Certificate CertifyStructure(const Game& game, const ExactVotingData* v, const FixedStructure& fixed,
                             const std::vector<Coalition>& hints) {
  ExactPoint point = SolveExactPoint(game, v, fixed);
  if (!point.Solved) {
    Certificate c;
    c.Reason = point.Reason;
    return c;
  }
  return FromOutcome(CheckKohlbergExact(game, v, point.Payoffs, fixed.Prenucleolus, Lowest(point.Levels),
                                        2 * DistinctCount(point.Levels) + 2, &hints, fixed.PerCapita),
                     point.Payoffs);
}

}  // namespace

Certificate Certify(const Game& game, const FixedStructure& fixed) {
  // Its caller solves again without the shortcut when this refuses: the structure of all
  // the seeds at one level would only load the exact sequence below.
  if (!fixed.ProportionalDuals.empty()) return CertifyProportionalPoint(game, fixed);
  ExactVotingData voting;
  if (game.Kind == GameKind::Voting) voting = ExactVotingNumbers(game);
  const ExactVotingData* v = game.Kind == GameKind::Voting ? &voting : nullptr;
  std::vector<Coalition> hints;
  for (const auto& level : fixed.CoalitionsAtLevel) hints.insert(hints.end(), level.begin(), level.end());
  Certificate first = fixed.Typed ? CertifyTyped(game, *fixed.Typed, fixed.Prenucleolus)
                                  : CertifyStructure(game, v, fixed, hints);
  if (first.Certified) return first;
  // The exact sequence runs per player: at 10,000 players of few weights it passed 14 GB.
  constexpr int kExactSequenceTypedUpTo = 2000;
  if (fixed.Typed && game.Players > kExactSequenceTypedUpTo) return first;

  // Levels closer than the LPs' tolerance were merged (or a point was off): the sequence
  // again, in exact arithmetic, with the same excesses (plain or per capita).
  const ExactSequence sequence = SolveExactSequence(game, v, fixed);
  if (!sequence.Solved) {
    first.Reason += " (and the exact LP sequence failed: " + sequence.Reason + ")";
    return first;
  }
  Certificate exact = FromOutcome(CheckKohlbergExact(game, v, sequence.Payoffs, fixed.Prenucleolus,
                                                     Lowest(sequence.Levels),
                                                     2 * DistinctCount(sequence.Levels) + 2, &hints,
                                                     fixed.PerCapita),
                                  sequence.Payoffs);
  exact.ExactPath = true;
  exact.Reason = exact.Certified ? first.Reason : "the exact LP sequence's point: " + exact.Reason;
  return exact;
}

Certificate CheckKohlberg(const Game& game, const std::vector<mpq_class>& payoffs,
                          bool prenucleolus, bool perCapita) {
  // Only a point is given here, so no voting numbers, lowest level or hints go along.
  return FromOutcome(CheckKohlbergExact(game, nullptr, payoffs, prenucleolus, std::nullopt, 0,
                                        nullptr, perCapita),
                     payoffs);
}

}  // namespace nucleolus
