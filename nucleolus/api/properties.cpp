// The properties, the core and the least core's set over the exact table of a game.
#include "nucleolus/properties.hpp"

#include <stdexcept>

#include "api/exact_text.hpp"
#include "api/game_data.hpp"
#include "game/exact_numbers.hpp"
#include "nucleolus/solve.hpp"
#include "properties/core_vertices.hpp"
#include "properties/properties.hpp"
#include "reading/game_reader.hpp"

namespace nucleolus::api {
namespace {

namespace core = nucleolus::properties;
static_assert(kCoreVertexPlayers == core::kCoreVertexPlayers);

core::ExactTable Table(const Game& game, int limit, const std::string& what) {
  try {
    return core::MakeExactTable(game.Internal().Internal, limit, what);
  } catch (const std::invalid_argument& e) {
    throw GameError(e.what());
  }
}

std::vector<Members> Coalitions(const std::vector<std::uint64_t>& masks) {
  std::vector<Members> result;
  for (std::uint64_t m : masks) result.push_back(core::CoalitionPlayers(m));
  return result;
}

std::vector<ExactPoint> Points(const std::vector<std::vector<mpq_class>>& points) {
  std::vector<ExactPoint> result;
  for (const auto& p : points) {
    ExactPoint& shown = result.emplace_back();
    for (const mpq_class& x : p) shown.push_back(x.get_str());
  }
  return result;
}

// The least core's value and point (the prenucleolus), certified.
Solution LeastCorePoint(const Game& game) {
  Options options;
  options.Computed = Concept::LeastCore;
  Solution s = Solve(game, options);
  if (!s.Certified) throw Error("the least core was not certified: " + s.Reason);
  return s;
}

std::vector<mpq_class> Exact(const std::vector<std::string>& texts) {
  std::vector<mpq_class> x;
  for (const std::string& t : texts) x.emplace_back(t);
  for (mpq_class& q : x) q.canonicalize();
  return x;
}

mpq_class Epsilon(const Solution& s) {
  return s.EpsilonFraction.empty() ? mpq_class(0) : mpq_class(s.EpsilonFraction);
}

}  // namespace

std::vector<Property> Properties(const Game& game) {
  const core::ExactTable table = Table(game, kPropertyPlayers, "the properties");
  std::vector<Property> result;
  for (core::Finding& f : core::Properties(table)) {
    result.push_back({f.Name, f.Holds, Coalitions(f.Witness), f.Detail, f.Players});
  }
  // Balanced, after zero-normalised: the core is nonempty when the least core's value is <= 0.
  Property balanced{"balanced", true, {}, {}, {}};
  if (table.Players > 1) {
    const Solution s = LeastCorePoint(game);
    const mpq_class epsilon = Epsilon(s);
    balanced.Holds = sgn(epsilon) <= 0;
    balanced.Detail = "least core value " + epsilon.get_str();
    if (!balanced.Holds) balanced.Witness = Coalitions(core::LargestExcessCoalitions(table, Exact(s.Fractions)));
  }
  result.insert(result.begin() + 5, std::move(balanced));
  return result;
}

CoreMembership InCore(const Game& game, std::span<const std::string> x) {
  const core::ExactTable table = Table(game, kCoreTestPlayers, "the core test");
  if (x.size() != static_cast<std::size_t>(table.Players)) {
    throw GameError("the point has " + std::to_string(x.size()) + " numbers; the game has " +
                    std::to_string(table.Players) + " players");
  }
  std::vector<mpq_class> point;
  for (std::size_t k = 0; k < x.size(); ++k) {
    mpq_class q;
    if (ParseExact(x[k], q) != TextFault::None)
      throw GameError("x_" + std::to_string(k + 1) + " (\"" + x[k] + "\") is not a number");
    point.push_back(q);
  }
  const core::CoreTest t = core::TestCore(table, point);
  CoreMembership m;
  m.Efficient = t.Efficient;
  m.Sum = t.Sum.get_str();
  if (t.Worst != 0) {
    m.MostViolated = core::CoalitionPlayers(t.Worst);
    m.Excess = t.WorstExcess.get_str();
  }
  m.InCore = t.Efficient && (t.Worst == 0 || sgn(t.WorstExcess) <= 0);
  return m;
}

std::vector<ExactPoint> CoreVertices(const Game& game) {
  const core::ExactTable table = Table(game, kCoreVertexPlayers, "the core's vertices");
  try {
    return Points(core::CoreVertices(table, 0));
  } catch (const std::invalid_argument& e) {
    throw GameError(e.what());
  }
}

LeastCoreSet LeastCore(const Game& game) {
  const core::ExactTable table = Table(game, kCoreVertexPlayers, "the least core's vertices");
  LeastCoreSet set;
  const mpq_class epsilon = table.Players > 1 ? Epsilon(LeastCorePoint(game)) : mpq_class(0);
  set.Epsilon = epsilon.get_str();
  try {
    set.Vertices = Points(core::CoreVertices(table, epsilon));
  } catch (const std::invalid_argument& e) {
    throw GameError(e.what());
  }
  return set;
}

std::vector<std::string> ExactValues(const Game& game, Order order) {
  const nucleolus::Game& g = game.Internal().Internal;
  const int n = g.Players;
  if (n > 28) throw GameError("the table of values takes at most 28 players (this game has " + std::to_string(n) + ")");
  ExactVotingData voting;
  if (g.Kind == GameKind::Voting && !g.Rule) voting = ExactVotingNumbers(g);
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  std::vector<std::string> values;
  values.reserve(grand);
  std::uint64_t mask = order == Order::Lex ? grand : 1;
  for (std::uint64_t k = 0; k < grand; ++k) {
    values.push_back(ExactValue(g, &voting, nucleolus::Coalition::FromMask(n, mask)).get_str());
    mask = NextInOrder(order, mask, n, grand);
  }
  return values;
}

}  // namespace nucleolus::api
