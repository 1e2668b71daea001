/*
 * Picks the oracle of a voting game: integer weights whose tables fit go to the weight programme,
 * other games of few enough players to the enumeration, and the rest are refused with
 * std::length_error.
 */
#include "voting_oracle.hpp"

#include <stdexcept>

#include "voting_enumeration.hpp"
#include "voting_weight_dp.hpp"

namespace nucleolus {

std::unique_ptr<Oracle> MakeVotingOracle(const Game& game) {
  if (game.IntegerWeights) {
    const std::int64_t cells = VotingTableCells(game);
    if (cells >= 0 && cells <= kVotingMaxTableCells) return MakeWeightDpOracle(game);
  }
  if (game.Players <= kVotingMaxEnumerationPlayers) return MakeVotingEnumerationOracle(game);
  throw std::length_error(game.IntegerWeights
                              ? "the quota and weights are too large for the weight tables"
                              : "non-integer weights: too many players to enumerate the coalitions");
}

}  // namespace nucleolus
