#include "oracles/voting_oracle.hpp"

#include <string>

#include "game_file.hpp"
#include "reading/game_reader.hpp"
#include "oracles/voting_branch_bound.hpp"
#include "oracles/voting_enumeration.hpp"
#include "oracles/voting_weight_dp.hpp"

namespace nucleolus {

std::unique_ptr<Oracle> MakeVotingOracle(const Game& game) {
  std::int64_t cells = -1;
  if (game.IntegerWeights) {
    cells = VotingTableCells(game);
    if (cells >= 0 && cells <= kVotingBranchBoundFromCells) return MakeWeightDpOracle(game);
  }
  // Past small tables a query's table work grows with the weights, the search's does not.
  if (BranchBoundSuits(game)) return MakeBranchBoundOracle(game);
  if (cells >= 0 && cells <= kVotingMaxTableCells) return MakeWeightDpOracle(game);
  if (game.Players <= kVotingMaxEnumerationPlayers) return MakeVotingEnumerationOracle(game);
  // Neither oracle can take the game: a file this program cannot use.
  const std::string source = common::EscapeForMessage(game.Source);
  const std::string players = std::to_string(game.Players) + " players are too many to list every coalition";
  if (!game.IntegerWeights)
    throw GameReadError(source + ": the weights are not integers within 62 bits, and " + players);
  throw GameReadError(source + ": the quota and weights are too large for the weight tables (" +
                      (cells < 0 ? std::string("beyond 2^60") : std::to_string(cells) + " cells") +
                      ", at most " + std::to_string(kVotingMaxTableCells) + "), and " + players);
}

bool VotingOracleListsEveryCoalition(const Game& game) {
  if (game.Kind != GameKind::Voting || game.Rule) return false;
  if (game.IntegerWeights) {
    const std::int64_t cells = VotingTableCells(game);
    if (cells >= 0 && cells <= kVotingMaxTableCells) return false;
  }
  return !BranchBoundSuits(game);
}

}  // namespace nucleolus
