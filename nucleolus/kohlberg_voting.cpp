/*
 * Returns a default-constructed outcome with only its reason text set, whatever the game, payoffs
 * or other arguments.
 */
#include "kohlberg.hpp"

namespace nucleolus {

KohlbergOutcome CheckKohlbergVotingDp(const Game&, const std::vector<mpq_class>&, bool,
                                      const std::optional<mpq_class>&) {
  KohlbergOutcome outcome;
  outcome.Reason = "the check of large voting games is not built yet";
  return outcome;
}

}  // namespace nucleolus
