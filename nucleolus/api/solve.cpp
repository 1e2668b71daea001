#include <chrono>
#include <stdexcept>

#include "api/exact_text.hpp"
#include "api/game_data.hpp"
#include "certify/additive.hpp"
#include "api/more_solve.hpp"
#include "certify/cancellation.hpp"
#include "certify/certify.hpp"
#include "certify/proportional_cover.hpp"
#include "certify/uncertified_point.hpp"
#include "concepts/concept.hpp"
#include "concepts/least_core.hpp"
#include "concepts/concept_run.hpp"
#include "game/exact_numbers.hpp"
#include "game/rounding.hpp"
#include "game/rounded_weights.hpp"
#include "game/smaller_weights.hpp"
#include "oracles/voting_oracle.hpp"
#include "nucleolus/solve.hpp"
#include "parallel/team.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"
#include "sequence/typed_sequence.hpp"

namespace nucleolus::api {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// x(N) = v(N) with every x_i >= v({i}) needs an imputation; decided exactly, with the
// reader's words.
void CheckImputations(const Game::Data& data) {
  const nucleolus::Game& game = data.Internal;
  const int n = game.Players;
  if (game.Kind == GameKind::General) {
    const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
    mpq_class sum = 0;
    // Summed as rationals: 0.1 + 0.2 against v(N) = 0.3, given as texts, is an exact tie and
    // passes, where the double sum 0.30000000000000004 would be refused.
    for (int i = 0; i < n; ++i) sum += ExactNumber(game.ExactValues, game.Values, std::uint64_t{1} << i);
    if (sum > ExactNumber(game.ExactValues, game.Values, grand)) {
      throw GameError(data.Prefix +
                      "no imputation: the players' own values v({i}) add up to more than v(N)");
    }
    return;
  }
  // The conflict below takes two players, so a single player passes without converting the
  // numbers.
  if (n < 2) return;
  const ExactVotingData voting = ExactVotingNumbers(game);
  int alone = 0;
  // Each comparison adds 1 or 0. With quota 5 and weights 5, 6, 1 alone becomes 2; both players
  // would need a payoff of 1 out of v(N) = 1, so the game is refused.
  for (const mpq_class& w : voting.Weights) alone += w >= voting.Quota;
  if (alone >= 2) {
    throw GameError(data.Prefix + "no imputation: " + std::to_string(alone) +
                    " players reach the quota alone, and each of them would get v(N) = 1");
  }
}

// The public names are the library's own, in the same order.
nucleolus::Concept Internal(Concept which) {
  static_assert(static_cast<int>(Concept::ColemanInitiate) ==
                static_cast<int>(nucleolus::Concept::ColemanInitiate));
  return static_cast<nucleolus::Concept>(static_cast<int>(which));
}
Concept Public(nucleolus::Concept which) { return static_cast<Concept>(static_cast<int>(which)); }

void SetLeastCore(Solution& s, const LeastCoreValue& value) {
  s.EpsilonKnown = value.Known;
  s.Epsilon = value.Epsilon;
  if (value.Exact) s.EpsilonFraction = value.Exact->get_str();
  s.CoreEmpty = CoreIsEmpty(value);
}

nucleolus::Concept Resolved(const Options& options) {
  // The flag turns Nucleolus into Prenucleolus and changes nothing for Prenucleolus itself; with
  // another concept it contradicts the request and throws.
  if (!options.Prenucleolus) return Internal(options.Computed);
  if (options.Computed != Concept::Nucleolus && options.Computed != Concept::Prenucleolus)
    throw Error("Options::Prenucleolus is the concept prenucleolus, not " + ConceptName(options.Computed));
  return nucleolus::Concept::Prenucleolus;
}

// The library's reading errors carry the reader's words; in memory they name no file.
template <class F>
auto AsGameErrors(const Game::Data& data, F&& run) {
  try {
    return run();
  } catch (const GameReadError& e) {
    // A game in memory has no name: its messages lose the empty one's ": ".
    const std::string message = e.what();
    throw GameError(data.Prefix.empty() && message.rfind(": ", 0) == 0 ? message.substr(2) : message);
  } catch (const std::invalid_argument& e) {
    // Unlike in the case above, the prefix is added here, so that the message names the game file.
    throw GameError(data.Prefix + e.what());
  }
}

Solution PowerSolution(const Game::Data& data, nucleolus::Concept which) {
  const Clock::time_point start = Clock::now();
  const PowerValues values = AsGameErrors(data, [&] { return PowerValuesOf(which, data.Internal); });
  Solution s;
  s.Computed = Public(which);
  s.Seconds = SecondsSince(start);
  s.Payoffs = Nearest(values.Values);
  s.Fractions = Texts(values.Values);
  // No certificate is run: the values are exact rationals already, and Payoffs are their rounding.
  s.Checked = true;
  s.Certified = true;
  for (const mpz_class& k : values.Swings) s.Swings.push_back(k.get_str());
  s.NormalisedBanzhaf = Nearest(values.Normalised);
  s.NormalisedBanzhafFractions = Texts(values.Normalised);
  s.Method = values.Method;
  return s;
}

// The LP sequence's answer and counters.
void TakeSequence(const Result& result, Solution& s) {
  s.Payoffs = result.Payoffs;
  s.Levels = result.Levels;
  s.Lps = result.LpCount;
  s.Rounds = result.Rounds;
  s.GeneratedRows = result.GeneratedRows;
  s.SimplexIterations = result.Iterations;
  s.OracleCutShort = result.OracleCutShort;
  s.LpSeconds = result.LpSeconds;
  s.OracleSeconds = result.OracleSeconds;
}

// Some players of one weight (a game of one rule).
bool HasTiedWeights(const nucleolus::Game& game) {
  if (game.Kind != GameKind::Voting || game.Rule) return false;
  std::vector<mpq_class> w = ExactVotingNumbers(game).Weights;
  std::sort(w.begin(), w.end());
  return std::adjacent_find(w.begin(), w.end()) != w.end();
}

// An additive game (the zero game too): its own values are the answer of the nucleolus
// concepts, every excess 0; the exact check of additivity is the certificate.
std::optional<Solution> AdditiveSolution(const Game::Data& data, nucleolus::Concept which, bool certify) {
  if (which != nucleolus::Concept::Nucleolus && which != nucleolus::Concept::Prenucleolus &&
      which != nucleolus::Concept::PerCapita)
    return std::nullopt;
  if (data.Internal.Players < 2)
    return std::nullopt;
  const Clock::time_point start = Clock::now();
  const std::optional<std::vector<mpq_class>> own = AdditiveValues(data.Internal);
  if (!own) return std::nullopt;
  Solution s;
  s.Computed = Public(which);
  s.Payoffs = Nearest(*own);
  s.Levels = {0.0};
  s.Checked = certify;
  s.Certified = certify;
  if (certify) {
    s.Fractions = Texts(*own);
    s.LevelFractions = {"0"};
  }
  s.CertifySeconds = SecondsSince(start);
  return s;
}

}  // namespace

std::string ConceptName(Concept which) { return std::string(nucleolus::ConceptName(Internal(which))); }

std::optional<Concept> ConceptByName(std::string_view name) {
  const std::optional<nucleolus::Concept> found = nucleolus::ConceptByName(name);
  if (!found) return std::nullopt;
  return Public(*found);
}

bool LpLibraryBuilt(LpLibrary library) { return library == LpLibrary::Clp || kGlpkBuilt; }

std::string DecimalText(double value, int digits) { return nucleolus::DecimalText(value, digits); }

std::vector<std::string> ConceptNames() { return nucleolus::ConceptNames(); }

bool NeedsImputations(Concept which) { return nucleolus::NeedsImputations(Internal(which)); }

Solution Solve(const Game& game, const Options& options) {
  parallel::Prepare();
  const Game::Data& data = game.Internal();
  const nucleolus::Concept which = Resolved(options);
  if (NeedsImputations(which)) CheckImputations(data);
  if (IsPowerConcept(which)) return PowerSolution(data, which);
  if (std::optional<Solution> additive = AdditiveSolution(data, which, options.Certify)) return *additive;
  if (IsMoreConcept(which)) return MoreSolution(game, options, which);
  const std::optional<nucleolus::Game> table =
      AsGameErrors(data, [&] { return SequenceTable(which, data.Internal); });
  const nucleolus::Game& asRead = table ? *table : data.Internal;
  // The same game in smaller weights, where they exist, for the solve and the check.
  std::optional<nucleolus::Game> smaller = SmallerEquivalentWeights(asRead);
  // Tied weights past 30 players that the typed tables cannot take: rounded, where the
  // count vectors prove that the rounding keeps the game.
  if (asRead.Players > kRoundedWeightsPastPlayers && HasTiedWeights(smaller ? *smaller : asRead) &&
      !TypesThatFit(smaller ? *smaller : asRead))
    if (std::optional<nucleolus::Game> rounded = RoundedEquivalentWeights(smaller ? *smaller : asRead))
      smaller = std::move(rounded);
  const nucleolus::Game& solved = smaller ? *smaller : asRead;
  // Weights the float oracles cannot take past 30 players: the float solve on the weights
  // rounded to 53 bits, whose structure only seeds the certificate of the game itself.
  const std::optional<nucleolus::Game> nearby =
      options.Certify && solved.Players > kRoundedWeightsPastPlayers && VotingOracleListsEveryCoalition(solved)
          ? RoundedWeights(solved)
          : std::nullopt;
  nucleolus::Options solve;
  SetSequenceOptions(which, solve);
  solve.Cancelled = options.Cancelled;
  if (options.Measurement.Library == LpLibrary::Glpk && !kGlpkBuilt)
    throw Error("the LP library GLPK is not built in");
  solve.Library = options.Measurement.Library == LpLibrary::Glpk ? nucleolus::LpLibrary::Glpk
                                                                 : nucleolus::LpLibrary::Clp;
  solve.WarmStart = options.Measurement.WarmStart;
  solve.OracleBatch = options.Measurement.OracleBatch;
  if (options.OnProgress) {
    solve.Progress = [&options](const SolveProgress& p) {
      Progress shown;
      shown.Lp = p.Lp;
      shown.Rounds = p.Rounds;
      shown.Rows = p.Rows;
      shown.Rank = p.Rank;
      shown.Level = p.Level;
      options.OnProgress(shown);
    };
  }
  solve.ProportionalPoint = (which == nucleolus::Concept::Nucleolus || which == nucleolus::Concept::Prenucleolus) &&
                           solved.Players >= kProportionalPointPlayers && !nearby;
  const Clock::time_point start = Clock::now();
  auto run = [&] {
    Result r = AsGameErrors(data, [&] { return nucleolus::Solve(nearby ? *nearby : solved, solve); });
    if (nearby) r.Fixed.Typed.reset();  // its types are the nearby game's
    return r;
  };
  Result result = run();
  auto certify = [&](const Result& solution) {
    if (options.Cancelled && options.Cancelled()) throw Cancelled("cancelled");
    if (options.OnProgress) {
      Progress certifying;
      certifying.Lp = solution.LpCount;
      certifying.Rounds = solution.Rounds;
      certifying.Rank = game.Players();
      certifying.Certifying = true;
      options.OnProgress(certifying);
    }
    try {
      const CancellationScope scope(options.Cancelled);
      return Certify(solved, solution.Fixed);
    } catch (const CertifyCancelled&) {
      throw Cancelled("cancelled");
    }
  };
  // A proportional point taken without the LPs is certified here, or the LPs run after all;
  // uncertified, it still needs coalitions that span, which its float check only suggests.
  std::optional<Certificate> proportional;
  double proportionalSeconds = 0;
  if (!options.Certify && !result.Fixed.ProportionalDuals.empty() &&
      !ProportionalCoalitionsSpan(solved, result.Fixed)) {
    solve.ProportionalPoint = false;
    result = run();
  }
  if (options.Certify && !result.Fixed.ProportionalDuals.empty()) {
    const Clock::time_point coverStart = Clock::now();
    proportional = certify(result);
    proportionalSeconds = SecondsSince(coverStart);
    if (!proportional->Certified) {
      proportional.reset();
      proportionalSeconds = 0;
      solve.ProportionalPoint = false;
      result = run();
    }
  }
  Solution s;
  s.Computed = Public(which);
  s.Seconds = SecondsSince(start) - proportionalSeconds;
  if (result.Status == SolveStatus::Cancelled) throw Cancelled("cancelled");
  if (result.Status != SolveStatus::Solved) throw SolveError(data.Prefix + result.Message);
  TakeSequence(result, s);
  // An uncertified answer still keeps the nucleolus' symmetries (per capita has its own).
  const bool keepShape = which != nucleolus::Concept::PerCapita;
  if (!options.Certify) {
    if (keepShape) KeepNucleolusShape(data.Internal, s.Payoffs, s.Levels);
    if (which == nucleolus::Concept::LeastCore) SetLeastCore(s, LeastCoreFrom(result, nullptr));
    return s;
  }
  const Clock::time_point certifyStart = Clock::now();
  Certificate check = proportional ? std::move(*proportional) : certify(result);
  double typedSeconds = 0;
  // Tied players whose per-player answer the check could not confirm: the typed sequence,
  // which the players per type alone had turned down, and its own check.
  if (!check.Certified && solve.TypedPlayers && !solve.PerCapita && !TypesWorthUsing(solved))
    if (const std::optional<PlayerTypes> types = TypesThatFit(solved)) {
      const Clock::time_point typedStart = Clock::now();
      Result typed = AsGameErrors(data, [&] { return SolveTyped(solved, solve, *types); });
      typedSeconds = SecondsSince(typedStart);
      if (typed.Status == SolveStatus::Cancelled) throw Cancelled("cancelled");
      if (typed.Status == SolveStatus::Solved) {
        Certificate typedCheck = certify(typed);
        if (typedCheck.Certified) {
          const double lpSeconds = s.LpSeconds, oracleSeconds = s.OracleSeconds;
          result = std::move(typed);
          check = std::move(typedCheck);
          TakeSequence(result, s);
          s.LpSeconds += lpSeconds;
          s.OracleSeconds += oracleSeconds;
        }
      }
    }
  s.Seconds += typedSeconds;
  s.CertifySeconds = proportional ? proportionalSeconds : SecondsSince(certifyStart) - typedSeconds;
  s.Checked = true;
  s.Certified = check.Certified;
  s.Reason = check.Reason;
  if (nearby && !check.Certified) s.Reason += " (the float solve ran on the weights rounded to 53 bits)";
  s.ExactPath = check.ExactPath;
  // Fractions read as exact: only a certified answer has them.
  if (check.Certified) {
    s.Fractions = Texts(check.Payoffs);
    s.LevelFractions = Texts(check.Levels);
    s.Payoffs = Nearest(check.Payoffs);
    s.Levels = Nearest(check.Levels);
  } else if (keepShape) {
    KeepNucleolusShape(data.Internal, s.Payoffs, s.Levels);
  }
  if (which == nucleolus::Concept::LeastCore) SetLeastCore(s, LeastCoreFrom(result, &check));
  return s;
}

}  // namespace nucleolus::api
