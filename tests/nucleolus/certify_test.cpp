// The exact certification against the exact reference: the reference's nucleoli are
// certified, wrong points and wrong fixed structures are refused. The reference works
// over x >= 0; the nucleolus over the imputations is the reference's nucleolus of the
// 0-normalised game shifted back, the prenucleolus that of a game shifted so far that
// no bound binds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "certify/certify.hpp"
#include "certify/exact_lattice.hpp"
#include "certify/exact_lp.hpp"
#include "certify/exact_sequence.hpp"
#include "families.hpp"
#include "reading/game_reader.hpp"
#include "certify/kohlberg.hpp"
#include "reference.hpp"
#include "sequence/solver.hpp"
#include "span.hpp"

namespace nucleolus {
namespace {

namespace fam = reference::families;
using RefCoalition = reference::Coalition;

// Exact values as rationals, or (integral games) as decimals with 0 places.
Game FromReference(const reference::Game& ref, bool asDecimals = false) {
  Game game;
  game.Players = ref.playerCount;
  game.Source = "test";
  bool integral = true;
  for (const mpq_class& v : ref.values) {
    game.Values.push_back(v.get_d());
    game.ExactValues.Rationals.push_back(v);
    integral = integral && v.get_den() == 1;
  }
  if (asDecimals && integral) game.ExactValues.Rationals.clear();
  return game;
}

Game VotingGame(long long quota, const std::vector<long long>& weights) {
  std::string text = std::to_string(quota);
  for (long long w : weights) text.append(" ").append(std::to_string(w));
  ReadOptions options;
  options.Kind = GameKind::Voting;
  options.Prenucleolus = true;
  return ParseGame(text, "test", options);
}

reference::Game Shifted(const reference::Game& game, const std::vector<mpq_class>& c) {
  reference::Game shifted = game;
  for (RefCoalition s = 1; s <= game.Grand(); ++s)
    for (int i = 0; i < game.playerCount; ++i)
      if (s >> i & 1) shifted.values[s] -= c[i];
  return shifted;
}

bool HasImputations(const reference::Game& game) {
  mpq_class sum = 0;
  for (int i = 0; i < game.playerCount; ++i) sum += game.values[RefCoalition(1) << i];
  return sum <= game.values[game.Grand()];
}

// Computed once per game: the exact reference is the slow part of these tests.
std::vector<mpq_class> ExactAnswer(const reference::Game& game, bool prenucleolus) {
  static std::map<std::string, std::vector<mpq_class>> known;
  std::string key = prenucleolus ? "p" : "n";
  for (const mpq_class& v : game.values) key.append(" ").append(v.get_str());
  if (auto it = known.find(key); it != known.end()) return it->second;
  const int n = game.playerCount;
  std::vector<mpq_class> c(n);
  mpq_class largest = 1;
  for (const mpq_class& v : game.values) largest = std::max(largest, mpq_class(abs(v)));
  for (int i = 0; i < n; ++i)
    c[i] = prenucleolus ? mpq_class(-8 * n * largest) : game.values[RefCoalition(1) << i];
  std::vector<mpq_class> x = reference::ExactNucleolus(Shifted(game, c)).payoffs;
  for (int i = 0; i < n; ++i) {
    if (prenucleolus) {
      EXPECT_GT(x[i], 0) << "shift too small";
    }
    x[i] += c[i];
  }
  known.emplace(key, x);
  return x;
}

// The reference takes seconds past 10 players; larger cases only go end to end.
constexpr int kReferencePlayers = 10;

std::vector<fam::GameCase> Cases(bool voting, bool large = false) {
  std::vector<fam::GameCase> all;
  for (auto family : {fam::WorkedExamples, fam::RandomGeneralGames, fam::RandomVotingGames,
                      fam::DegenerateGames, fam::BankruptcyGames, fam::FaultReportGames}) {
    for (fam::GameCase& c : family())
      if (c.voting == voting && (fam::PlayerCount(c) > kReferencePlayers) == large)
        all.push_back(std::move(c));
  }
  return all;
}

Game GameOf(const fam::GameCase& c, const reference::Game& ref) {
  return c.voting ? VotingGame(c.quota, c.weights) : FromReference(ref, c.name.size() % 2 == 0);
}

// The fixed structure the LP sequence should hand over: each distinct level of the
// exact point down to the rank n, all its coalitions.
FixedStructure StructureOf(const reference::Game& ref, const std::vector<mpq_class>& x,
                           bool prenucleolus) {
  const int n = ref.playerCount;
  FixedStructure fixed;
  fixed.Prenucleolus = prenucleolus;
  std::vector<std::pair<mpq_class, RefCoalition>> excess;
  for (RefCoalition s = 1; s < ref.Grand(); ++s) {
    mpq_class e = ref.values[s];
    for (int i = 0; i < n; ++i)
      if (s >> i & 1) e -= x[i];
    excess.emplace_back(e, s);
  }
  std::sort(excess.begin(), excess.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (!prenucleolus)
    for (int i = 0; i < n; ++i)
      if (x[i] == ref.values[RefCoalition(1) << i]) fixed.PlayersAtLowerBound.push_back(i);
  for (std::size_t k = 0; k < excess.size(); ++k) {
    if (k == 0 || excess[k].first != excess[k - 1].first) fixed.CoalitionsAtLevel.emplace_back();
    fixed.CoalitionsAtLevel.back().push_back(Coalition::FromMask(n, excess[k].second));
  }
  for (const mpq_class& xi : x) fixed.Payoffs.push_back(xi.get_d());
  return fixed;
}

TEST(Certify, ExactNucleoliOfTheFamiliesAreCertified) {
  for (bool voting : {false, true}) {
    for (const fam::GameCase& c : Cases(voting)) {
      const reference::Game ref = fam::ToGame(c);
      const Game game = GameOf(c, ref);
      for (bool prenucleolus : {false, true}) {
        if (!prenucleolus && !HasImputations(ref)) continue;
        SCOPED_TRACE(c.name + (prenucleolus ? " (prenucleolus)" : ""));
        const std::vector<mpq_class> x = ExactAnswer(ref, prenucleolus);
        const Certificate checked = CheckKohlberg(game, x, prenucleolus);
        EXPECT_TRUE(checked.Certified) << checked.Reason;
        ASSERT_FALSE(checked.Levels.empty());
        const Certificate certified = Certify(game, StructureOf(ref, x, prenucleolus));
        EXPECT_TRUE(certified.Certified) << certified.Reason;
        EXPECT_EQ(certified.Payoffs, x);
        EXPECT_EQ(certified.Levels.front(), checked.Levels.front());
      }
    }
  }
}

// The exact LP sequence alone (no hint from a floating-point run) finds the reference's
// nucleolus and prenucleolus.
TEST(Certify, TheExactSequenceFindsTheReferenceNucleoli) {
  for (bool voting : {false, true}) {
    for (const fam::GameCase& c : Cases(voting)) {
      const reference::Game ref = fam::ToGame(c);
      const Game game = GameOf(c, ref);
      ExactVotingData numbers;
      if (voting) numbers = ExactVotingNumbers(game);
      for (bool prenucleolus : {false, true}) {
        if (!prenucleolus && !HasImputations(ref)) continue;
        SCOPED_TRACE(c.name + (prenucleolus ? " (prenucleolus)" : ""));
        FixedStructure none;
        none.Prenucleolus = prenucleolus;
        const ExactSequence sequence = SolveExactSequence(game, voting ? &numbers : nullptr, none);
        ASSERT_TRUE(sequence.Solved) << sequence.Reason;
        EXPECT_EQ(sequence.Payoffs, ExactAnswer(ref, prenucleolus));
      }
    }
  }
}

// What the LP sequence hands over certifies, end to end.
TEST(Certify, TheSolversAnswersAreCertified) {
  for (bool voting : {false, true}) {
    for (const fam::GameCase& c : Cases(voting)) {
      const reference::Game ref = fam::ToGame(c);
      if (!HasImputations(ref)) continue;
      SCOPED_TRACE(c.name);
      const Game game = GameOf(c, ref);
      const Result result = Solve(game, Options{});
      ASSERT_EQ(result.Status, SolveStatus::Solved) << result.Message;
      const Certificate certificate = Certify(game, result.Fixed);
      EXPECT_TRUE(certificate.Certified) << certificate.Reason;
      EXPECT_EQ(certificate.Payoffs, ExactAnswer(ref, false));
    }
    for (const fam::GameCase& c : Cases(voting, true)) {
      SCOPED_TRACE(c.name);
      const Game game = GameOf(c, fam::ToGame(c));
      const Result result = Solve(game, Options{});
      ASSERT_EQ(result.Status, SolveStatus::Solved) << result.Message;
      const Certificate certificate = Certify(game, result.Fixed);
      EXPECT_TRUE(certificate.Certified) << certificate.Reason;
    }
  }
}

// Wrong points: a payoff moved by 1e-9, the nucleolus of a game with one value changed,
// the prenucleolus checked as the nucleolus where bounds bind and the other way round.
TEST(Certify, WrongPointsAreRefused) {
  const mpq_class tiny(1, 1000000000);
  int neighbours = 0, bounds = 0;
  for (bool voting : {false, true}) {
    for (const fam::GameCase& c : Cases(voting)) {
      const reference::Game ref = fam::ToGame(c);
      if (!HasImputations(ref)) continue;
      SCOPED_TRACE(c.name);
      const Game game = GameOf(c, ref);
      const int n = ref.playerCount;
      const std::vector<mpq_class> x = ExactAnswer(ref, false);
      for (int i = 0; i < n; ++i) {
        std::vector<mpq_class> moved = x;
        moved[i] += tiny;
        moved[(i + 1) % n] -= tiny;  // x(N) kept
        EXPECT_FALSE(CheckKohlberg(game, moved, false).Certified) << "player " << i + 1;
        moved = x;
        moved[i] += tiny;
        EXPECT_FALSE(CheckKohlberg(game, moved, false).Certified);
      }
      if (!voting) {
        reference::Game neighbour = ref;
        const RefCoalition s = RefCoalition(1) << (n - 1) | 1;
        neighbour.values[s] += 1 + ref.values[s] / 2;
        if (HasImputations(neighbour)) {
          const std::vector<mpq_class> y = ExactAnswer(neighbour, false);
          if (y != x) {
            ++neighbours;
            EXPECT_FALSE(CheckKohlberg(game, y, false).Certified);
          }
        }
      }
      const std::vector<mpq_class> pre = ExactAnswer(ref, true);
      if (pre != x) {
        ++bounds;
        EXPECT_FALSE(CheckKohlberg(game, pre, false).Certified);
        EXPECT_FALSE(CheckKohlberg(game, x, true).Certified);
      }
    }
  }
  EXPECT_GT(neighbours, 20);
  EXPECT_GT(bounds, 5);
}

// The weight dynamic programming decides as the listing of all coalitions does, on the
// nucleolus, the prenucleolus and moved points, and finds the same levels.
TEST(Certify, VotingDynamicProgrammingAgreesWithListing) {
  const mpq_class tiny(1, 1000000000);
  for (const fam::GameCase& c : Cases(true)) {
    const reference::Game ref = fam::ToGame(c);
    if (!HasImputations(ref)) continue;
    const Game game = GameOf(c, ref);
    const int n = game.Players;
    std::vector<std::pair<std::vector<mpq_class>, bool>> points = {{ExactAnswer(ref, false), false},
                                                                   {ExactAnswer(ref, true), true}};
    std::vector<mpq_class> moved = points[0].first;
    moved[0] += tiny;
    moved[n - 1] -= tiny;
    points.emplace_back(moved, false);
    points.emplace_back(moved, true);
    for (const auto& [x, prenucleolus] : points) {
      SCOPED_TRACE(c.name + (prenucleolus ? " (prenucleolus)" : ""));
      std::vector<int> atBound;
      bool feasible = true;
      for (int i = 0; i < n && !prenucleolus; ++i) {
        const mpq_class bound = ref.values[RefCoalition(1) << i];
        if (x[i] == bound) atBound.push_back(i);
        feasible = feasible && x[i] >= bound;
      }
      if (!feasible) continue;
      const Certificate listed = CheckKohlberg(game, x, prenucleolus);
      const KohlbergOutcome dp = CheckKohlbergVotingDp(game, x, atBound, std::nullopt);
      EXPECT_EQ(dp.Holds, listed.Certified) << dp.Reason << " / " << listed.Reason;
      EXPECT_EQ(dp.Levels, listed.Levels);
    }
  }
}

// The lattice basis decides membership in the span as exact rational elimination does,
// up to full rank, and stays orthogonal to every coalition added.
TEST(Certify, OrthogonalLatticeTracksTheExactSpan) {
  for (int seed = 0; seed < 12; ++seed) {
    const int n = 4 + 3 * (seed % 5);  // up to 16 players
    OrthogonalLattice lattice(n);
    reference::RowSpan exact(n);
    exact.Add(reference::Indicator(n, (RefCoalition(1) << n) - 1), 0);
    unsigned state = 7u + 131u * seed;
    auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
    std::vector<Coalition> added;
    // The GMP complement (where 128 bits overflow) agrees, and a lattice rebuilt from it
    // halfway goes on as the one it replaces.
    ExactComplement wide(OrthogonalLattice{n});
    for (int step = 0; step < 6 * n && exact.Rank() < n; ++step) {
      const std::uint64_t mask = 1 + next() % ((1u << n) - 2);
      const Coalition s = Coalition::FromMask(n, mask);
      const bool independent = exact.Add(reference::Indicator(n, RefCoalition(mask)), 0);
      ASSERT_EQ(lattice.Add(s), independent ? LatticeAdd::Independent : LatticeAdd::Dependent);
      ASSERT_EQ(lattice.Rank(), exact.Rank());
      ASSERT_EQ(wide.Add(s), independent);
      ASSERT_EQ(static_cast<int>(wide.Basis.size()), n - exact.Rank());
      if (independent) added.push_back(s);
      if (step == 2 * n) {
        ASSERT_TRUE(RebuildLattice(lattice, OrthogonalLattice{n}, added));
      }
    }
    EXPECT_EQ(lattice.Rank(), n);
    EXPECT_TRUE(lattice.Basis.empty());
    EXPECT_TRUE(wide.Basis.empty());
  }
  // A rank short of full: every vector left is orthogonal to what was added.
  OrthogonalLattice lattice(6);
  const std::vector<std::uint64_t> masks = {0b000011, 0b000110, 0b001100, 0b010000};
  for (std::uint64_t m : masks) ASSERT_EQ(lattice.Add(Coalition::FromMask(6, m)), LatticeAdd::Independent);
  ASSERT_EQ(lattice.Basis.size(), 1u);
  for (std::uint64_t m : masks) {
    Wide sum = 0;
    for (int i = 0; i < 6; ++i)
      if (m >> i & 1) sum += lattice.Basis[0][i];
    EXPECT_EQ(sum, 0);
  }
}

// 0 in g + cone(pool), g the sum of the first columns: the kernel shortcut (m + 1
// columns of rank m) and the simplex, both ways.
TEST(Certify, ExactConeLp) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> pool;
    std::size_t inG;  // g = sum of the first inG columns
    ConeOutcome expected;
  };
  const std::vector<Case> cases = {
      {"positive kernel", {{1, 0}, {0, 1}, {-1, -1}}, 2, ConeOutcome::Reached},
      {"kernel changes sign", {{1, 0}, {0, 1}, {1, 1}}, 2, ConeOutcome::NotReached},
      {"two kernel directions, combined", {{1, 0}, {0, 1}, {-2, 1}, {1, -2}}, 4, ConeOutcome::Reached},
      {"two kernel directions, none positive", {{1, 0}, {0, 1}, {-1, 2}, {2, -1}}, 4, ConeOutcome::NotReached},
      {"opposite columns", {{1, 0}, {-1, 0}}, 1, ConeOutcome::Reached},
      {"one column", {{1, 1}}, 1, ConeOutcome::NotReached},
      {"free column not last", {{1, 0, 0}, {2, 0, 0}, {0, 1, -1}, {-1, -1, 1}}, 3, ConeOutcome::Reached},
      {"needs the rest", {{2, -1, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, -1}, {1, 0, 0}}, 1, ConeOutcome::Reached},
      {"blocked", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}, 4, ConeOutcome::NotReached},
  };
  for (const Case& c : cases) {
    const int m = static_cast<int>(c.pool[0].size());
    std::vector<mpz_class> g(m, mpz_class(0));
    std::vector<IntColumn> pool;
    for (std::size_t r = 0; r < c.pool.size(); ++r) {
      pool.emplace_back(c.pool[r].begin(), c.pool[r].end());
      if (r < c.inG)
        for (int j = 0; j < m; ++j) g[j] += c.pool[r][j];
    }
    EXPECT_EQ(ZeroInCone(m, g, pool, nullptr).Outcome, c.expected) << c.name;
  }
}

// A point with the levels of the nucleolus in the wrong order: the fixed structure with
// its first two levels' coalitions exchanged gives a point whose top level is wrong.
// A wrong structure is refused, and the exact LP sequence then finds the nucleolus.
TEST(Certify, LevelsInTheWrongOrderAreRefusedAndRecovered) {
  int tried = 0;
  for (const fam::GameCase& c : fam::RandomGeneralGames()) {
    const reference::Game ref = fam::ToGame(c);
    if (!HasImputations(ref)) continue;
    const std::vector<mpq_class> x = ExactAnswer(ref, false);
    FixedStructure fixed = StructureOf(ref, x, false);
    if (fixed.CoalitionsAtLevel.size() < 2) continue;
    std::swap(fixed.CoalitionsAtLevel[0].front(), fixed.CoalitionsAtLevel[1].front());
    const Certificate certificate = Certify(FromReference(ref), fixed);
    ++tried;
    EXPECT_TRUE(certificate.ExactPath) << c.name;
    EXPECT_TRUE(certificate.Certified) << c.name << ": " << certificate.Reason;
    EXPECT_EQ(certificate.Payoffs, x) << c.name;
  }
  EXPECT_GT(tried, 10);
}

TEST(Certify, FixedStructuresThatFixNoSinglePointAreRefusedAndRecovered) {
  reference::Game ref;
  ref.playerCount = 4;
  ref.values.assign(16, 0);
  for (RefCoalition s = 1; s < 16; ++s) ref.values[s] = __builtin_popcount(s) * __builtin_popcount(s) + s % 3;
  const Game game = FromReference(ref);
  auto at = [](std::initializer_list<std::uint64_t> masks) {
    std::vector<Coalition> level;
    for (std::uint64_t m : masks) level.push_back(Coalition::FromMask(4, m));
    return level;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<Coalition>> levels;
    std::vector<int> atBound;
    const char* reason;
  };
  // v({1}) - v({2}) = 1 - 2 but v({1,3}) - v({2,3}) = 4 + 2 - (4 + 0).
  const std::vector<Case> cases = {
      {"inconsistent", {at({0b0001, 0b0010}), at({0b0101, 0b0110}), at({0b1000})}, {}, "inconsistent"},
      {"insufficient", {at({0b0011}), at({0b0101})}, {}, "rank"},
      {"empty level", {at({0b0011}), {}}, {}, "no coalition"},
      {"not proper", {at({0b1111})}, {}, "not proper"},
      {"no such player", {at({0b0011})}, {7}, "does not exist"},
  };
  for (const Case& c : cases) {
    FixedStructure fixed;
    fixed.CoalitionsAtLevel = c.levels;
    fixed.PlayersAtLowerBound = c.atBound;
    const Certificate certificate = Certify(game, fixed);
    EXPECT_TRUE(certificate.ExactPath) << c.name;
    EXPECT_NE(certificate.Reason.find(c.reason), std::string::npos) << c.name << ": " << certificate.Reason;
    EXPECT_TRUE(certificate.Certified) << c.name;
    EXPECT_EQ(certificate.Payoffs, ExactAnswer(ref, false)) << c.name;
  }
}

// Values far beyond 64 bits take the 128-bit and the GMP paths of the excess pass.
TEST(Certify, LargeValuesAreCheckedExactly) {
  for (const char* factor : {"1", "1000000000000", "100000000000000000000000000000/7"}) {
    for (const fam::GameCase& c : fam::RandomGeneralGames()) {
      if (fam::PlayerCount(c) != 5) continue;
      reference::Game ref = fam::ToGame(c);
      if (!HasImputations(ref)) continue;
      for (mpq_class& v : ref.values) v *= mpq_class(factor);
      SCOPED_TRACE(c.name + " times " + factor);
      const Game game = FromReference(ref);
      std::vector<mpq_class> x = ExactAnswer(ref, false);
      EXPECT_TRUE(CheckKohlberg(game, x, false).Certified);
      x[0] += mpq_class(1, 1000000000);
      x[1] -= mpq_class(1, 1000000000);
      EXPECT_FALSE(CheckKohlberg(game, x, false).Certified);
    }
  }
}

TEST(Certify, PointsOutsideThePayoffSetAreRefusedWithAReason) {
  const Game game = VotingGame(3, {2, 1, 1});
  const mpq_class third(1, 3);
  struct Case {
    std::vector<mpq_class> x;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {{third, third}, "2 payoffs for 3 players"},
      {{third, third, 0}, "add up to"},
      {{mpq_class(4, 3), third, -third * 2}, "less than"},
  };
  for (const Case& c : cases) {
    const Certificate certificate = CheckKohlberg(game, c.x, false);
    EXPECT_FALSE(certificate.Certified);
    EXPECT_NE(certificate.Reason.find(c.reason), std::string::npos) << certificate.Reason;
  }
  // Player 1 is a veto player and the core is the single point (1, 0, 0).
  EXPECT_TRUE(CheckKohlberg(game, {1, 0, 0}, false).Certified);
  EXPECT_FALSE(CheckKohlberg(game, {mpq_class(1, 2), mpq_class(1, 4), mpq_class(1, 4)}, false).Certified);
}

}  // namespace
}  // namespace nucleolus
