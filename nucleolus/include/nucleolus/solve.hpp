// The nucleolus of a game, or another solution concept: the LP sequence, then its exact
// certification; the Shapley and Banzhaf values exact by construction.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleolus/game.hpp"

namespace nucleolus::api {

// What to compute, as the nucleolus program's --concept names it.
enum class Concept {
  Nucleolus,     // "nucleolus": over the imputations (x_i >= v({i}))
  Prenucleolus,  // "prenucleolus": over x(N) = v(N) alone
  PerCapita,     // "per-capita": the lexicographic centre of (v(S) - x(S)) / |S|
  LeastCore,     // "least-core": its value epsilon, with the prenucleolus as its point
  Shapley,       // "shapley"
  Banzhaf,       // "banzhaf": beta_i = sum_S (v(S u i) - v(S)) / 2^(n-1)
};
NUCLEOLUS_API std::string ConceptName(Concept which);
NUCLEOLUS_API std::optional<Concept> ConceptByName(std::string_view name);

struct Options {
  Concept Computed = Concept::Nucleolus;
  // No lower bounds x_i >= v({i}): the same as Computed = Prenucleolus. With another
  // concept than Nucleolus or Prenucleolus, Solve throws Error.
  bool Prenucleolus = false;
  bool Certify = true;        // check the answer in exact arithmetic
  // Polled from the solving thread between LP rounds (and before the certification);
  // true stops the solve with api::Cancelled.
  std::function<bool()> Cancelled;
};

struct Solution {
  Concept Computed = Concept::Nucleolus;
  // x_1..x_n, the concept's point. Certified: the exact point correctly rounded to
  // doubles. Otherwise the LP sequence's floating-point point, which nothing has proven.
  std::vector<double> Payoffs;
  // The exact point of the certification ("p/q" or "p"), whenever it found one; it is
  // the concept's point only when Certified. Empty without certification. Shapley and
  // Banzhaf: the exact values, Checked and Certified always (exact by construction, no LP).
  std::vector<std::string> Fractions;
  // The excess levels of the LP sequence, largest first (equal consecutive ones merged);
  // when certified, the exact levels correctly rounded, and also as fractions.
  std::vector<double> Levels;
  std::vector<std::string> LevelFractions;

  bool Checked = false;    // the certification ran (Options::Certify)
  bool Certified = false;  // Kohlberg's criterion holds for Fractions, exactly
  std::string Reason;      // why not, when checked and not certified

  int Lps = 0;                   // linear programmes of the sequence
  long long Rounds = 0;          // LP solves over all of them
  long long GeneratedRows = 0;   // coalitions the oracle added
  long long SimplexIterations = 0;
  bool OracleCutShort = false;   // an oracle query stopped at its work limit (see Certified)

  double Seconds = 0;         // the LP sequence, wall clock
  double LpSeconds = 0;       // of which in the LP library
  double OracleSeconds = 0;   // of which in the oracle
  double CertifySeconds = 0;  // the certification

  // Least core: its value epsilon (the largest excess of the prenucleolus), exact when
  // certified (EpsilonFraction), else the first LP's level; none for one player.
  bool EpsilonKnown = false;
  double Epsilon = 0;
  std::string EpsilonFraction;  // empty unless certified
  bool CoreEmpty = false;       // epsilon > 0

  // Shapley and Banzhaf of a voting game: per player the coalitions S without i that lose
  // while S u {i} wins (exact integers as text), and the normalised Banzhaf index
  // swings_i / sum; empty otherwise. Method: how the values were counted.
  std::vector<std::string> Swings;
  std::vector<double> NormalisedBanzhaf;
  std::vector<std::string> NormalisedBanzhafFractions;
  std::string Method;
};

// Throws GameError for a game it cannot use (with these options: no imputation for the
// concepts on the imputations, too many players for a value table or a count), Error for
// inconsistent options, SolveError when the LP library fails, Cancelled when asked to stop
// (the LP concepts; Shapley and Banzhaf run to their end); std::bad_alloc when memory runs
// out.
NUCLEOLUS_API Solution Solve(const Game& game, const Options& options = {});

}  // namespace nucleolus::api
