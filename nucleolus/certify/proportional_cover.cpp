#include "certify/proportional_cover.hpp"

#include "certify/balanced_cover.hpp"
#include "certify/exact_lifting.hpp"

namespace nucleolus {
namespace {

// The coalition's row for the lifting: 1 for each member.
void Indicator(const Coalition& s, int n, std::vector<Wide>& out) {
  out.assign(n, 0);
  for (int i = 0; i < n; ++i) out[i] = s.Has(i) ? 1 : 0;
}

Certificate Refused(const std::string& why) {
  Certificate c;
  c.Reason = "the proportional point: " + why;
  return c;
}

}  // namespace

Certificate CertifyProportionalPoint(const Game& game, const FixedStructure& fixed) {
  const int n = game.Players;
  if (game.Kind != GameKind::Voting || !game.IntegerWeights || game.Rule || fixed.PerCapita)
    return Refused("the game is not one of integer weights");
  if (fixed.CoalitionsAtLevel.size() != 1 || fixed.CoalitionsAtLevel[0].size() != fixed.ProportionalDuals.size())
    return Refused("its coalitions and duals do not match");
  const std::vector<Coalition>& rows = fixed.CoalitionsAtLevel[0];
  const mpz_class q(static_cast<long>(game.IntegerQuota));
  mpz_class total = 0;
  for (std::int64_t w : game.IntegerWeightValues) {
    if (w < 0) return Refused("a weight is negative");
    total += static_cast<long>(w);
  }
  if (sgn(q) <= 0 || total < q) return Refused("no coalition wins at its quota");
  // With the lower bounds, x_i = w_i / W >= v({i}): a player who wins alone holds every weight.
  if (!fixed.Prenucleolus)
    for (std::int64_t w : game.IntegerWeightValues)
      if (mpz_class(static_cast<long>(w)) >= q && mpz_class(static_cast<long>(w)) != total)
        return Refused("a player wins alone, and w / W is not an imputation");
  for (const Coalition& s : rows) {
    if (static_cast<int>(s.Words.size()) != (n + 63) / 64) return Refused("a coalition has the wrong size");
    mpz_class w = 0;
    for (int i = 0; i < n; ++i)
      if (s.Has(i)) w += static_cast<long>(game.IntegerWeightValues[i]);
    if (w != q) return Refused("a coalition does not weigh the quota");
  }
  const std::vector<mpz_class> ones(n, mpz_class(1));
  std::string reason;
  const std::optional<BalancedCover> cover = ExactBalancedCover(
      n, rows.size(),
      [&](std::size_t r, std::vector<Wide>& out) { Indicator(rows[r], n, out); },
      ones, fixed.ProportionalDuals, reason);
  if (!cover) return Refused("its coalitions of weight q have no exact balanced cover: " + reason);
  Certificate c;
  c.Certified = true;
  for (std::int64_t w : game.IntegerWeightValues) {
    mpq_class x(mpz_class(static_cast<long>(w)), total);
    x.canonicalize();
    c.Payoffs.push_back(x);
  }
  mpq_class level(total - q, total);
  level.canonicalize();
  c.Levels = {level};
  return c;
}

bool ProportionalCoalitionsSpan(const Game& game, const FixedStructure& fixed) {
  const int n = game.Players;
  if (fixed.CoalitionsAtLevel.size() != 1) return false;
  const std::vector<Coalition>& rows = fixed.CoalitionsAtLevel[0];
  LiftingSolver rank(n);
  OfferRows(rank, rows.size(), [&](std::size_t r, std::vector<Wide>& out) { Indicator(rows[r], n, out); });
  return rank.Rank() == n;
}

}  // namespace nucleolus
