#include "concepts/concept_run.hpp"

#include "concepts/value_table.hpp"

namespace nucleolus {

PowerValues PowerValuesOf(Concept power, const Game& game) {
  return power == Concept::Shapley ? ShapleyValue(game) : BanzhafValue(game);
}

void SetSequenceOptions(Concept which, Options& solve) {
  solve.Prenucleolus = which == Concept::Prenucleolus || which == Concept::LeastCore;
  solve.PerCapita = which == Concept::PerCapita;
}

std::optional<Game> SequenceTable(Concept which, const Game& game) {
  // The per-capita oracle and its certification read a value table, not a weight rule.
  if (which == Concept::PerCapita && game.Kind == GameKind::Voting) return VotingAsGeneral(game);
  return std::nullopt;
}

}  // namespace nucleolus
