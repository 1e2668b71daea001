#include "sequence/proportional_point.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "sequence/lp/tight_duals.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

// The seeds of weight exactly q, each once.
std::vector<Coalition> AtQuota(const Game& game, const std::vector<Coalition>& seeds) {
  const int n = game.Players;
  std::vector<Coalition> kept;
  for (const Coalition& s : seeds) {
    __int128 w = 0;
    for (int i = 0; i < n; ++i)
      if (s.Has(i)) w += game.IntegerWeightValues[i];
    if (w == game.IntegerQuota) kept.push_back(s);
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

// Two players in exactly the same seeds leave the seeds' rank short; so does a player in
// none (no duals then cover it). Cheap necessary conditions of rank n, where the exact
// rank waits for the certification.
bool PlayersSeparated(int n, const std::vector<Coalition>& seeds) {
  const std::size_t words = (seeds.size() + 63) / 64;
  std::vector<std::vector<std::uint64_t>> member(n, std::vector<std::uint64_t>(words, 0));
  for (std::size_t j = 0; j < seeds.size(); ++j)
    for (int i = 0; i < n; ++i)
      if (seeds[j].Has(i)) member[i][j / 64] |= std::uint64_t{1} << (j % 64);
  for (const std::vector<std::uint64_t>& m : member)
    if (std::all_of(m.begin(), m.end(), [](std::uint64_t w) { return w == 0; })) return false;
  std::sort(member.begin(), member.end());
  return std::adjacent_find(member.begin(), member.end()) == member.end();
}

}  // namespace

std::optional<ProportionalPoint> FindProportionalPoint(const Game& game, const std::vector<Coalition>& seeds,
                                                        const std::function<bool()>& cancelled) {
  const int n = game.Players;
  if (game.Kind != GameKind::Voting || !game.IntegerWeights || game.Rule || n < 2) return std::nullopt;
  const std::int64_t q = game.IntegerQuota;
  __int128 total = 0;
  for (std::int64_t w : game.IntegerWeightValues) {
    if (w < 0) return std::nullopt;
    total += w;
  }
  // Past 2^53 the payoffs w_i / W would not come out as the doubles nearest them.
  if (q <= 0 || total < q || total > (__int128{1} << 53)) return std::nullopt;
  ProportionalPoint point;
  point.Coalitions = AtQuota(game, seeds);
  if (static_cast<int>(point.Coalitions.size()) < n || !PlayersSeparated(n, point.Coalitions)) return std::nullopt;

  std::vector<std::vector<int>> members(point.Coalitions.size());
  for (std::size_t j = 0; j < point.Coalitions.size(); ++j)
    for (int i = 0; i < n; ++i)
      if (point.Coalitions[j].Has(i)) members[j].push_back(i);
  const std::vector<double> ones(n, 1.0);
  std::vector<TightRow> rows;
  rows.reserve(members.size());
  for (const std::vector<int>& m : members) rows.push_back({m, std::span<const double>(ones.data(), m.size()), false});
  std::optional<std::vector<double>> duals = InteriorDuals(n, rows, ones, kProportionalDualsResidual, cancelled);
  if (!duals) return std::nullopt;
  for (double p : *duals)
    if (!(p > 0) || !std::isfinite(p)) return std::nullopt;
  point.Duals = std::move(*duals);

  const double W = static_cast<double>(total);  // exact below 2^53, so each quotient is correctly rounded
  for (std::int64_t w : game.IntegerWeightValues) point.Payoffs.push_back(static_cast<double>(w) / W);
  point.Level = static_cast<double>(total - q) / W;
  return point;
}

}  // namespace nucleolus
