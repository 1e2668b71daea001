// Values from a few coalitions' worths: v(N), v({i}) and v(N \ {i}) for equal division,
// CIS, ENSC and the Gately point; the tau value adds the minimal rights, from every
// coalition of a general game and, for a voting game of any size, from its veto players.
#include <algorithm>

#include "concepts/concept_tables.hpp"
#include "concepts/more_concepts.hpp"
#include "game/exact_numbers.hpp"

namespace nucleolus {
namespace {

// v(N), v({i}) and the utopia payoffs M_i = v(N) - v(N \ {i}).
struct FewValues {
  mpq_class Grand;
  std::vector<mpq_class> Alone;
  std::vector<mpq_class> Utopia;
};

FewValues FewValuesOf(const Game& game) {
  const int n = game.Players;
  ExactVotingData voting;
  if (game.Kind == GameKind::Voting && !game.Rule) voting = ExactVotingNumbers(game);
  FewValues f;
  if (game.Kind == GameKind::Voting && !game.Rule) {
    // One weight sum, not n: hundreds of players.
    mpq_class total = 0;
    for (const mpq_class& w : voting.Weights) total += w;
    f.Grand = 1;
    for (int i = 0; i < n; ++i) {
      f.Alone.push_back(n == 1 || voting.Weights[i] >= voting.Quota ? 1 : 0);
      f.Utopia.push_back(total - voting.Weights[i] >= voting.Quota ? 0 : 1);
    }
    return f;
  }
  Coalition all(n);
  for (int i = 0; i < n; ++i) all.Add(i);
  f.Grand = ExactValue(game, &voting, all);
  f.Alone = ExactSingletonValues(game, &voting);
  for (int i = 0; i < n; ++i) {
    Coalition others = all;
    others.Remove(i);
    f.Utopia.push_back(f.Grand - ExactValue(game, &voting, others));
  }
  return f;
}

mpq_class Sum(const std::vector<mpq_class>& xs) {
  mpq_class s = 0;
  for (const mpq_class& x : xs) s += x;
  return s;
}

}  // namespace

// base_i plus an equal share of what v(N) leaves over them: equal division (base 0), the
// CIS value (base v({i})) and the ENSC value (base the utopia payoffs M_i).
namespace {
ConceptPoint EqualSharesOver(const Game& game, const std::vector<mpq_class>& base, const mpq_class& grand) {
  ConceptPoint p;
  p.Method = "formula";
  const mpq_class rest = (grand - Sum(base)) / game.Players;
  for (const mpq_class& b : base) p.Values.push_back(b + rest);
  return p;
}
}  // namespace

ConceptPoint EqualDivision(const Game& game) {
  const FewValues f = FewValuesOf(game);
  return EqualSharesOver(game, std::vector<mpq_class>(game.Players, 0), f.Grand);
}

ConceptPoint CisValue(const Game& game) {
  const FewValues f = FewValuesOf(game);
  return EqualSharesOver(game, f.Alone, f.Grand);
}

ConceptPoint EnscValue(const Game& game) {
  const FewValues f = FewValuesOf(game);
  return EqualSharesOver(game, f.Utopia, f.Grand);
}

ConceptPoint GatelyPoint(const Game& game) {
  const FewValues f = FewValuesOf(game);
  const mpq_class alone = Sum(f.Alone);
  const mpq_class gain = Sum(f.Utopia) - alone;  // sum of M_i - v({i})
  // Equal propensities to disrupt, d = (x(N \ i) - v(N \ i)) / (x_i - v({i})), need both
  // v(N) - sum v({i}) and sum (M_i - v({i})) nonzero.
  if (f.Grand == alone)
    RefuseConcept(game, "the Gately point needs v(N) != the sum of v({i}) (an essential game)");
  if (gain == 0)
    RefuseConcept(game,
                  "the Gately point needs the sum of v(N) - v(N \\ {i}) - v({i}) to be nonzero");
  ConceptPoint p;
  p.Method = "formula";
  const mpq_class factor = (f.Grand - alone) / gain;
  for (int i = 0; i < game.Players; ++i)
    p.Values.push_back(f.Alone[i] + (f.Utopia[i] - f.Alone[i]) * factor);
  return p;
}

ConceptPoint TauValue(const Game& game) {
  const int n = game.Players;
  const FewValues f = FewValuesOf(game);
  std::vector<mpq_class> minimal(n);  // m_i = max over S with i of v(S) - sum_{j in S \ i} M_j
  ConceptPoint p;
  if (game.Kind == GameKind::General) {
    const IntegerTable table = IntegerValueTable(game);
    const std::size_t size = table.Numerators.size();
    mpz_class den = table.Denominator;
    for (const mpq_class& m : f.Utopia)
      mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), m.get_den_mpz_t());
    const mpz_class scale = den / table.Denominator;
    std::vector<mpz_class> utopia;  // M_i * den
    for (const mpq_class& m : f.Utopia) utopia.push_back(m.get_num() * (den / m.get_den()));
    // R(S) = v(S) - M(S), the best over S with i, then m_i = M_i + that best.
    std::vector<mpz_class> sums(size, 0), best(n);
    std::vector<bool> seen(n, false);
    mpz_class r;
    for (std::size_t s = 1; s < size; ++s) {
      const int low = std::countr_zero(s);
      sums[s] = sums[s & (s - 1)] + utopia[low];
      r = table.Numerators[s] * scale - sums[s];
      for (std::size_t bits = s; bits; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        if (!seen[i] || r > best[i]) {
          best[i] = r;
          seen[i] = true;
        }
      }
    }
    for (int i = 0; i < n; ++i) {
      minimal[i] = mpq_class(best[i] + utopia[i], den);
      minimal[i].canonicalize();
    }
    p.Method = "value table";
  } else {
    // A simple game: M_i = 1 for a veto player, else 0; every winning coalition holds the
    // V veto players, so m_i = max(v({i}), 1 - V + M_i, 0).
    int vetoes = 0;
    for (const mpq_class& m : f.Utopia) vetoes += m == 1;
    for (int i = 0; i < n; ++i) {
      const mpq_class withVetoes = mpq_class(1 - vetoes) + f.Utopia[i];
      minimal[i] = std::max(std::max(f.Alone[i], withVetoes), mpq_class(0));
    }
    p.Method = "veto players";
  }
  const mpq_class sumM = Sum(f.Utopia), summ = Sum(minimal);
  for (int i = 0; i < n; ++i) {
    if (minimal[i] > f.Utopia[i]) {
      RefuseConcept(game, "the tau value needs a quasi-balanced game, and player " +
                              std::to_string(i + 1) + "'s minimal right " + minimal[i].get_str() +
                              " exceeds its utopia payoff " + f.Utopia[i].get_str());
    }
  }
  if (summ > f.Grand || f.Grand > sumM) {
    RefuseConcept(game, "the tau value needs a quasi-balanced game, and v(N) = " +
                            f.Grand.get_str() + " is not between the minimal rights' sum " +
                            summ.get_str() + " and the utopia payoffs' sum " + sumM.get_str());
  }
  const mpq_class lambda =
      sumM == summ ? mpq_class(0) : mpq_class((f.Grand - summ) / (sumM - summ));
  for (int i = 0; i < n; ++i) p.Values.push_back(minimal[i] + lambda * (f.Utopia[i] - minimal[i]));
  return p;
}

}  // namespace nucleolus
