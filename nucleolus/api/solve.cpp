#include <chrono>
#include <stdexcept>

#include "api/exact_text.hpp"
#include "api/game_data.hpp"
#include "certify/certify.hpp"
#include "game/exact_numbers.hpp"
#include "nucleolus/solve.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"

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
    for (int i = 0; i < n; ++i) sum += ExactNumber(game.ExactValues, game.Values, std::uint64_t{1} << i);
    if (sum > ExactNumber(game.ExactValues, game.Values, grand)) {
      throw GameError(data.Prefix +
                      "no imputation: the players' own values v({i}) add up to more than v(N)");
    }
    return;
  }
  if (n < 2) return;
  const ExactVotingData voting = ExactVotingNumbers(game);
  int alone = 0;
  for (const mpq_class& w : voting.Weights) alone += w >= voting.Quota;
  if (alone >= 2) {
    throw GameError(data.Prefix + "no imputation: " + std::to_string(alone) +
                    " players reach the quota alone, and each of them would get v(N) = 1");
  }
}

std::vector<std::string> Texts(const std::vector<mpq_class>& numbers) {
  std::vector<std::string> texts;
  for (const mpq_class& q : numbers) texts.push_back(q.get_str());
  return texts;
}

std::vector<double> Nearest(const std::vector<mpq_class>& numbers) {
  std::vector<double> doubles;
  for (const mpq_class& q : numbers) doubles.push_back(NearestDouble(q));
  return doubles;
}

}  // namespace

Solution Solve(const Game& game, const Options& options) {
  const Game::Data& data = game.Internal();
  if (!options.Prenucleolus) CheckImputations(data);
  nucleolus::Options solve;
  solve.Prenucleolus = options.Prenucleolus;
  solve.Cancelled = options.Cancelled;
  const Clock::time_point start = Clock::now();
  Result result;
  try {
    result = nucleolus::Solve(data.Internal, solve);
  } catch (const GameReadError& e) {
    throw GameError(e.what());
  } catch (const std::invalid_argument& e) {
    throw GameError(data.Prefix + e.what());
  }
  Solution s;
  s.Seconds = SecondsSince(start);
  if (result.Status == SolveStatus::Cancelled) throw Cancelled("cancelled");
  if (result.Status != SolveStatus::Solved) throw SolveError(data.Prefix + result.Message);
  s.Payoffs = result.Payoffs;
  s.Levels = result.Levels;
  s.Lps = result.LpCount;
  s.Rounds = result.Rounds;
  s.GeneratedRows = result.GeneratedRows;
  s.SimplexIterations = result.Iterations;
  s.OracleCutShort = result.OracleCutShort;
  s.LpSeconds = result.LpSeconds;
  s.OracleSeconds = result.OracleSeconds;
  if (!options.Certify) return s;
  if (options.Cancelled && options.Cancelled()) throw Cancelled("cancelled");
  const Clock::time_point certifyStart = Clock::now();
  const Certificate check = Certify(data.Internal, result.Fixed);
  s.CertifySeconds = SecondsSince(certifyStart);
  s.Checked = true;
  s.Certified = check.Certified;
  s.Reason = check.Reason;
  s.Fractions = Texts(check.Payoffs);
  if (check.Certified) {
    s.Payoffs = Nearest(check.Payoffs);
    if (!check.Levels.empty()) {
      s.Levels = Nearest(check.Levels);
      s.LevelFractions = Texts(check.Levels);
    }
  }
  return s;
}

}  // namespace nucleolus::api
