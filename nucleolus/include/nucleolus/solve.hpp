// The nucleolus of a game: the LP sequence, then its exact certification.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nucleolus/game.hpp"

namespace nucleolus::api {

struct Options {
  bool Prenucleolus = false;  // no lower bounds x_i >= v({i}): the prenucleolus
  bool Certify = true;        // check the answer in exact arithmetic
  // Polled from the solving thread between LP rounds (and before the certification);
  // true stops the solve with api::Cancelled.
  std::function<bool()> Cancelled;
};

struct Solution {
  // x_1..x_n. Certified: the exact point correctly rounded to doubles. Otherwise the LP
  // sequence's floating-point point, which nothing has proven.
  std::vector<double> Payoffs;
  // The exact point of the certification ("p/q" or "p"), whenever it found one; it is
  // the nucleolus only when Certified. Empty without certification.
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
};

// Throws GameError for a game it cannot use (with these options), SolveError when the LP
// library fails, Cancelled when asked to stop; std::bad_alloc when memory runs out.
NUCLEOLUS_API Solution Solve(const Game& game, const Options& options = {});

}  // namespace nucleolus::api
