#include "api/more_solve.hpp"

#include <chrono>
#include <stdexcept>

#include "api/exact_text.hpp"
#include "api/game_data.hpp"
#include "concepts/more_concepts.hpp"
#include "reading/game_reader.hpp"

namespace nucleolus::api {
namespace {

using Clock = std::chrono::steady_clock;
using nucleolus::Concept;

// The library's reading errors as GameError; a game in memory has no name to show.
template <class F>
auto GameErrors(const Game::Data& data, F&& run) {
  try {
    return run();
  } catch (const GameReadError& e) {
    const std::string message = e.what();
    throw GameError(data.Prefix.empty() && message.rfind(": ", 0) == 0 ? message.substr(2)
                                                                       : message);
  }
}

std::string PublicName(Concept which) { return std::string(nucleolus::ConceptName(which)); }

// Options that belong to one concept are refused with another.
void CheckOptions(const Game& game, const Options& options, Concept which) {
  const std::string name = PublicName(which);
  if (!options.Partition.empty() && which != Concept::Owen)
    throw Error("a partition is for the concept owen, not " + name);
  if (!options.Edges.empty() && which != Concept::Myerson)
    throw Error("a graph's edges are for the concept myerson, not " + name);
  if (!options.Point.empty() && which != Concept::Prekernel && which != Concept::Kernel)
    throw Error("a point to check is for the concepts prekernel and kernel, not " + name);
  const int n = game.Players();
  const std::string prefix = game.Internal().Prefix;
  if (which == Concept::Owen) {
    if (options.Partition.empty())
      throw Error("the Owen value needs a coalition structure (a partition)");
    std::vector<int> block(n, -1);
    for (std::size_t b = 0; b < options.Partition.size(); ++b) {
      if (options.Partition[b].empty()) throw Error("the partition has an empty block");
      for (int i : options.Partition[b]) {
        if (i < 1 || i > n)
          throw GameError(prefix + "the partition names player " + std::to_string(i) +
                          ", and the game has " + std::to_string(n) + " players");
        if (block[i - 1] >= 0)
          throw Error("the partition names player " + std::to_string(i) + " twice");
        block[i - 1] = static_cast<int>(b);
      }
    }
    for (int i = 0; i < n; ++i)
      if (block[i] < 0)
        throw GameError(prefix + "the partition leaves out player " + std::to_string(i + 1));
  }
  if (which == Concept::Myerson) {
    if (options.Edges.empty()) throw Error("the Myerson value needs a graph (its edges)");
    for (const auto& [a, b] : options.Edges) {
      if (a == b)
        throw Error("the edge " + std::to_string(a) + "-" + std::to_string(b) + " is a loop");
      for (int i : {a, b})
        if (i < 1 || i > n)
          throw GameError(prefix + "the edge " + std::to_string(a) + "-" + std::to_string(b) +
                          " names player " + std::to_string(i) + ", and the game has " +
                          std::to_string(n) + " players");
    }
  }
  if (!options.Point.empty() && static_cast<int>(options.Point.size()) != n)
    throw GameError(prefix + "the point has " + std::to_string(options.Point.size()) +
                    " numbers, and the game has " + std::to_string(n) + " players");
}

Solution ExactSolution(Concept which, const ConceptPoint& point, double seconds) {
  Solution s;
  s.Computed = static_cast<api::Concept>(static_cast<int>(which));
  s.Seconds = seconds;
  s.Payoffs = Nearest(point.Values);
  s.Fractions = Texts(point.Values);
  s.Checked = true;
  s.Certified = true;
  s.Method = point.Method;
  for (const mpz_class& k : point.Counts) s.Counts.push_back(k.get_str());
  if (!point.Counts.empty()) s.CountTotal = point.Total.get_str();
  return s;
}

ConceptPoint ExactPointOf(const Game::Data& data, const Options& options, Concept which) {
  const nucleolus::Game& game = data.Internal;
  switch (which) {
    case Concept::Tau:
      return TauValue(game);
    case Concept::Gately:
      return GatelyPoint(game);
    case Concept::EqualDivision:
      return EqualDivision(game);
    case Concept::Cis:
      return CisValue(game);
    case Concept::Ensc:
      return EnscValue(game);
    case Concept::Owen: {
      std::vector<std::vector<int>> blocks;
      for (const std::vector<int>& block : options.Partition) {
        blocks.emplace_back();
        for (int i : block) blocks.back().push_back(i - 1);
      }
      return OwenValue(game, blocks);
    }
    case Concept::Myerson: {
      std::vector<std::pair<int, int>> edges;
      for (const auto& [a, b] : options.Edges) edges.emplace_back(a - 1, b - 1);
      return MyersonValue(game, edges);
    }
    case Concept::DeeganPackel:
      return VotingPowerIndex(game, VotingIndex::DeeganPackel);
    case Concept::PublicGood:
      return VotingPowerIndex(game, VotingIndex::PublicGood);
    case Concept::Johnston:
      return VotingPowerIndex(game, VotingIndex::Johnston);
    case Concept::ColemanPrevent:
      return VotingPowerIndex(game, VotingIndex::ColemanPrevent);
    case Concept::ColemanInitiate:
      return VotingPowerIndex(game, VotingIndex::ColemanInitiate);
    default:
      throw std::logic_error("not an exact value: " + PublicName(which));
  }
}

void SetSurplusCheck(Solution& s, const Game::Data& data, const std::vector<mpq_class>& x,
                     bool kernel) {
  const SurplusCheck check = GameErrors(data, [&] { return CheckSurpluses(data.Internal, x); });
  s.SurplusChecked = true;
  const mpq_class& difference = kernel ? check.KernelViolation : check.MaxDifference;
  s.SurplusDifference = difference.get_str();
  s.SurplusI = (kernel ? check.KernelI : check.I) + 1;
  s.SurplusJ = (kernel ? check.KernelJ : check.J) + 1;
  s.InSet = kernel ? check.InKernel : check.InPrekernel;
  s.NotInSetBecause = !check.Efficient              ? "not efficient"
                      : kernel && !check.Imputation ? "not an imputation"
                                                    : "";
}

// The given point checked, no LP.
Solution CheckedPoint(const Game::Data& data, const Options& options, Concept which) {
  const Clock::time_point start = Clock::now();
  std::vector<mpq_class> x(options.Point.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    if (ParseExact(options.Point[i], x[i]) != TextFault::None)
      throw Error("the point's number " + std::to_string(i + 1) + " (\"" + options.Point[i] +
                  "\") is no number");
  ConceptPoint point;
  point.Values = x;
  point.Method = "surplus check";
  Solution s = ExactSolution(which, point, 0);
  SetSurplusCheck(s, data, x, which == Concept::Kernel);
  s.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return s;
}

// The (pre)nucleolus as the point of the (pre)kernel, checked where the game is small.
Solution KernelPoint(const Game& game, const Options& options, Concept which) {
  Options inner = options;
  inner.Computed = which == Concept::Kernel ? api::Concept::Nucleolus : api::Concept::Prenucleolus;
  Solution s = Solve(game, inner);
  s.Computed = static_cast<api::Concept>(static_cast<int>(which));
  if (s.Certified &&
      game.Players() <= (game.IsVoting() ? kSurplusVotingPlayers : kSurplusPlayers)) {
    std::vector<mpq_class> x;
    for (const std::string& f : s.Fractions) x.emplace_back(f);
    SetSurplusCheck(s, game.Internal(), x, which == Concept::Kernel);
  }
  return s;
}

// The prenucleolus of the dual cover, on the first n players.
Solution Modiclus(const Game& game, const Options& options) {
  const Game::Data& data = game.Internal();
  const int n = game.Players();
  const std::vector<mpq_class> cover =
      GameErrors(data, [&] { return DualCoverValues(data.Internal); });
  const std::vector<std::string> texts =
      Texts(std::vector<mpq_class>(cover.begin() + 1, cover.end()));
  const Game coverGame = Game::FromValues(std::span<const std::string>(texts), Order::Binary);
  Options inner = options;
  inner.Computed = api::Concept::Prenucleolus;
  Solution s = Solve(coverGame, inner);
  s.Computed = api::Concept::Modiclus;
  s.Payoffs.resize(n);
  if (s.Fractions.size() > static_cast<std::size_t>(n)) s.Fractions.resize(n);
  s.Method = "dual cover";
  return s;
}

}  // namespace

Solution MoreSolution(const Game& game, const Options& options, nucleolus::Concept which) {
  CheckOptions(game, options, which);
  const Game::Data& data = game.Internal();
  if (which == nucleolus::Concept::Prekernel || which == nucleolus::Concept::Kernel) {
    if (!options.Point.empty()) return CheckedPoint(data, options, which);
    return KernelPoint(game, options, which);
  }
  if (which == nucleolus::Concept::Modiclus) return Modiclus(game, options);
  const Clock::time_point start = Clock::now();
  const ConceptPoint point = GameErrors(data, [&] { return ExactPointOf(data, options, which); });
  return ExactSolution(which, point, std::chrono::duration<double>(Clock::now() - start).count());
}

}  // namespace nucleolus::api
