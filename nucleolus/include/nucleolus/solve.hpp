// The nucleolus of a game, or another solution concept: the LP sequence, then its exact
// certification; the Shapley and Banzhaf values exact by construction.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  // A point of the prekernel (the prenucleolus) or the kernel (the nucleolus), or with
  // Options::Point the check of that point by the surpluses s_ij = max over S with i,
  // without j of v(S) - x(S).
  Prekernel,        // "prekernel"
  Kernel,           // "kernel": over the imputations
  Tau,              // "tau": the tau value, of quasi-balanced games
  Gately,           // "gately": the Gately point
  Modiclus,         // "modiclus": the prenucleolus of the dual cover, certified (small n)
  EqualDivision,    // "equal-division": v(N) / n
  Cis,              // "cis": v({i}) + (v(N) - sum_j v({j})) / n
  Ensc,             // "ensc": M_i + (v(N) - sum_j M_j) / n, M_i = v(N) - v(N \ {i})
  Owen,             // "owen": with the coalition structure Options::Partition
  Myerson,          // "myerson": on the graph Options::Edges
  DeeganPackel,     // "deegan-packel": voting games, by minimal winning coalitions
  PublicGood,       // "public-good": Holler's public good index
  Johnston,         // "johnston"
  ColemanPrevent,   // "coleman-prevent": swings_i / winning coalitions
  ColemanInitiate,  // "coleman-initiate": swings_i / losing coalitions
};
NUCLEOLUS_API std::string ConceptName(Concept which);
NUCLEOLUS_API std::optional<Concept> ConceptByName(std::string_view name);
NUCLEOLUS_API std::vector<std::string> ConceptNames();  // every name, in the order above
// The concepts over the imputations (Nucleolus, PerCapita): a game without one is refused.
NUCLEOLUS_API bool NeedsImputations(Concept which);

// Where the LP sequence stands, after each LP round.
struct Progress {
  int Lp = 0;              // 0-based index of the LP being solved
  long long Rounds = 0;    // LP solves so far, over all LPs
  int Rows = 0;            // rows in the LP now
  int Rank = 0;            // rank of the fixed rows (the sequence ends at the players' count)
  double Level = 0;        // the current LP's value, in the game's units
  bool Certifying = false; // the sequence has ended and the certification starts (once)
};

// For measurements only: how the LP sequence runs. The defaults are the product's; the
// answer is certified the same way whatever they are.
enum class LpLibrary { Clp, Glpk };
NUCLEOLUS_API bool LpLibraryBuilt(LpLibrary library);  // GLPK only in measurement builds
struct Tuning {
  LpLibrary Library = LpLibrary::Clp;  // Solve throws Error for one not built
  bool WarmStart = true;               // false: every LP solve from a fresh basis
  int OracleBatch = 0;                 // coalitions asked per oracle round; 0: by the oracle
};

struct Options {
  Concept Computed = Concept::Nucleolus;
  // No lower bounds x_i >= v({i}): the same as Computed = Prenucleolus. With another
  // concept than Nucleolus or Prenucleolus, Solve throws Error.
  bool Prenucleolus = false;
  bool Certify = true;        // check the answer in exact arithmetic
  // Polled from the solving thread between LP rounds and, at most every 20 ms, between an
  // LP's simplex iterations and the certification's exact steps; true stops the solve
  // with api::Cancelled.
  std::function<bool()> Cancelled;
  // Called from the solving thread after every LP round of the LP concepts, and once as
  // the certification starts.
  std::function<void(const Progress&)> OnProgress;
  Tuning Measurement;
  // Owen: the coalition structure, blocks of 1-based players, each player in one block.
  std::vector<std::vector<int>> Partition;
  // Myerson: the graph's edges, pairs of 1-based players.
  std::vector<std::pair<int, int>> Edges;
  // Prekernel and kernel: the point to check (exact numbers as text, one per player);
  // empty: compute a point and check it.
  std::vector<std::string> Point;
};

struct Solution {
  Concept Computed = Concept::Nucleolus;
  // x_1..x_n, the concept's point. Certified: the exact point correctly rounded to
  // doubles. Otherwise the LP sequence's floating-point point, which nothing has proven
  // (in a voting game kept to its symmetries: players alike paid alike, null players 0).
  std::vector<double> Payoffs;
  // The exact point of the certification ("p/q" or "p"), only when Certified. Shapley and
  // Banzhaf: the exact values, Checked and Certified always (exact by construction, no LP).
  std::vector<std::string> Fractions;
  // The excess levels of the LP sequence, largest first (equal consecutive ones merged);
  // when certified, the exact levels correctly rounded. LevelFractions: the exact point's
  // distinct levels as far as the certification found them (all of them when Certified).
  std::vector<double> Levels;
  std::vector<std::string> LevelFractions;

  bool Checked = false;    // the certification ran (Options::Certify)
  bool Certified = false;  // Kohlberg's criterion holds for Fractions, exactly
  std::string Reason;      // why not, when checked and not certified
  // The floating-point sequence's structure did not certify, and the exact point came
  // from the LP sequence in exact arithmetic.
  bool ExactPath = false;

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
  // swings_i / sum; empty otherwise. Method: how the values were counted (also for the
  // exact concepts after Banzhaf: "formula", "value table", "veto players", "weight table",
  // "coalition listing", "surplus check"; "dual cover" for the modiclus).
  std::vector<std::string> Swings;
  std::vector<double> NormalisedBanzhaf;
  std::vector<std::string> NormalisedBanzhafFractions;
  std::string Method;

  // The voting indices: per player the coalitions counted (minimal winning ones with it,
  // the vulnerable ones where it is critical, or its swings), and what they are divided by
  // (for the public good index the sum of the counts).
  std::vector<std::string> Counts;
  std::string CountTotal;

  // Prekernel and kernel: the surplus check of the point (up to 20 players, voting games
  // 24), when SurplusChecked. SurplusDifference: the largest s_ij - s_ji over i != j (for the
  // kernel over j with x_j > v({j}), and 0 when none is positive), attained by the
  // 1-based players SurplusI, SurplusJ (0 for one player); InSet: the point lies in the
  // prekernel (kernel) exactly; NotInSetBecause: "not efficient", "not an imputation" or "".
  bool SurplusChecked = false;
  bool InSet = false;
  std::string SurplusDifference;
  int SurplusI = 0, SurplusJ = 0;
  std::string NotInSetBecause;
};

// Throws GameError for a game it cannot use (with these options: no imputation for the
// concepts on the imputations, too many players for a value table or a count), Error for
// inconsistent options, SolveError when the LP library fails, Cancelled when asked to stop
// (the LP concepts; Shapley and Banzhaf run to their end); std::bad_alloc when memory runs
// out.
NUCLEOLUS_API Solution Solve(const Game& game, const Options& options = {});

// A double as the nucleolus program prints it: printf's %.<digits>g layout, with the
// shortest digits that read back as value when at most `digits` of them do (5e-321, not
// 4.999944336e-321); a zero of either sign is "0".
NUCLEOLUS_API std::string DecimalText(double value, int digits = 10);

}  // namespace nucleolus::api
