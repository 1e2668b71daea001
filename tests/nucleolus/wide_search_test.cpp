// The searches over the players in integers past 64 bits: the meet in the middle in
// __int128 and in GMP integers against a listing of every coalition, and voting games past
// 30 players whose weights pass 62 bits certified with the fractions of the same game in
// small weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "certify/exact_sequence.hpp"
#include "certify/kohlberg.hpp"
#include "certify/kohlberg_meet_middle.hpp"
#include "certify/scaled_values.hpp"
#include "nucleolus/nucleolus.hpp"
#include "oracles/voting_weight_dp.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

Game VotingText(const mpz_class& quota, const std::vector<mpz_class>& weights) {
  std::string text = quota.get_str();
  for (const mpz_class& w : weights) text.append(" ").append(w.get_str());
  ReadOptions options;
  options.Kind = GameKind::Voting;
  options.Prenucleolus = false;
  return ParseGame(text, "test", options);
}

template <class T>
class WideMeetInMiddle : public testing::Test {};
using WideTypes = testing::Types<__int128, mpz_class>;
TYPED_TEST_SUITE(WideMeetInMiddle, WideTypes);

// Every question against the listing, on weights near 2^90 (__int128) or 2^200 (GMP):
// distinct, tied, or zero; payoffs near the weights' proportions at a denominator past 64
// bits, so that the excesses come near ties.
TYPED_TEST(WideMeetInMiddle, AgreesWithListing) {
  using T = TypeParam;
  const int bits = std::is_same_v<T, mpz_class> ? 200 : 90;
  gmp_randclass random(gmp_randinit_default);
  random.seed(91);
  std::mt19937_64 rng(91);
  for (int t = 0; t < 24; ++t) {
    const int n = 2 + t % 11;
    std::vector<mpz_class> w(n), X(n);
    mpz_class total = 0;
    for (auto& wi : w) {
      const int kind = t % 3;
      wi = kind == 0   ? mpz_class((mpz_class(1) << bits) + random.get_z_bits(bits - 4))
           : kind == 1 ? mpz_class(mpz_class(static_cast<unsigned long>(rng() % 4)) << bits)
                       : mpz_class(static_cast<unsigned long>(rng() % 3) * ((mpz_class(1) << bits) + 1));
      total += wi;
    }
    if (total == 0) total = w[0] = 1;
    const mpz_class q = random.get_z_range(total) + 1;
    const mpz_class D = (mpz_class(1) << (bits - 20)) + 7;
    for (int i = 0; i < n; ++i) X[i] = D * w[i] / total + static_cast<long>(rng() % 7) - 3;
    std::vector<T> wT, xT;
    for (int i = 0; i < n; ++i) wT.push_back(FromMpz<T>(w[i])), xT.push_back(FromMpz<T>(X[i]));
    const std::size_t bytes = std::is_same_v<T, mpz_class> ? 64 : 16;
    // The second sweeps every cost question instead of listing the level.
    const auto search = MakeMeetInMiddleSearchOf<T>(wT, xT, FromMpz<T>(q), FromMpz<T>(D), bytes),
               sweep = MakeMeetInMiddleSearchOf<T>(wT, xT, FromMpz<T>(q), FromMpz<T>(D), bytes, 0);
    ASSERT_NE(search, nullptr);
    struct Row {
      bool Wins;
      mpz_class X, E;
      std::uint64_t Mask;
    };
    std::vector<Row> rows;
    for (std::uint64_t mask = 1; mask + 1 < (std::uint64_t{1} << n); ++mask) {
      mpz_class weight = 0, x = 0;
      for (int i = 0; i < n; ++i)
        if (mask >> i & 1) weight += w[i], x += X[i];
      rows.push_back({weight >= q, x, (weight >= q ? D : mpz_class(0)) - x, mask});
    }
    SCOPED_TRACE(testing::Message() << "game " << t << ", n " << n);
    for (int k = 0; k < 6; ++k) {
      const Row& pick = rows[rng() % rows.size()];
      for (bool winning : {true, false}) {
        const mpz_class low = pick.X + (k % 3) - 1;
        std::optional<mpz_class> want;
        for (const Row& r : rows)
          if (r.Wins == winning && r.X >= low && (!want || r.X < *want)) want = r.X;
        const std::optional<T> got = search->LeastX(winning, FromMpz<T>(low), std::nullopt);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (got) {
          EXPECT_EQ(ToMpz(*got), *want);
        }
        const mpz_class best = pick.X + 2;
        const std::optional<T> bounded = search->LeastX(winning, FromMpz<T>(low), FromMpz<T>(best));
        ASSERT_TRUE(bounded.has_value());
        EXPECT_EQ(ToMpz(*bounded), want && *want < best ? *want : best);
      }
      std::vector<Wide> c(n);
      for (auto& ci : c) ci = k % 2 ? static_cast<Wide>(rng() % 7) - 3 : (static_cast<Wide>(rng()) - (Wide(1) << 63)) << 40;
      const mpz_class d = pick.E - (k % 3);
      auto cost = [&](std::uint64_t mask) {
        Wide sum = 0;
        for (int i = 0; i < n; ++i)
          if (mask >> i & 1) sum += c[i];
        return sum;
      };
      Wide least = 0;
      std::vector<mpz_class> excesses;  // of E >= d and c != 0
      for (const Row& r : rows) {
        if (r.E < d) continue;
        least = std::min(least, cost(r.Mask));
        if (cost(r.Mask) != 0) excesses.push_back(r.E);
      }
      for (CoalitionSearchOf<T>* s : {search.get(), sweep.get()}) {
        const std::optional<Coalition> got = s->Cheapest(c, FromMpz<T>(d));
        ASSERT_EQ(got.has_value(), least < 0);
        if (got) {
          const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.Mask == got->Mask(); });
          ASSERT_NE(at, rows.end());  // proper
          EXPECT_GE(at->E, d);
          EXPECT_TRUE(cost(at->Mask) == least);
        }
      }
      std::sort(excesses.begin(), excesses.end(), std::greater<>());
      excesses.resize(std::min<std::size_t>(excesses.size(), 5));
      const std::optional<std::vector<Coalition>> listed = search->Largest(c, FromMpz<T>(d), 5);
      ASSERT_TRUE(listed.has_value());
      std::vector<mpz_class> listedExcesses;
      for (const Coalition& s : *listed) {
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.Mask == s.Mask(); });
        ASSERT_NE(at, rows.end());
        listedExcesses.push_back(at->E);
      }
      std::sort(listedExcesses.begin(), listedExcesses.end(), std::greater<>());
      EXPECT_EQ(listedExcesses, excesses);
    }
  }
}

// A game of small weights a_i (ties) and its copy in weights a_i G + r_i, quota q G: the
// remainders add up to less than G, so every coalition wins or loses as before, while the
// weights are distinct, share no divisor and pass 62 bits (G = 3^45 for __int128, 3^90 for
// GMP integers). The copy is certified at the small game's nucleolus, by its own exact
// sequence too (one row: its passes take a second), and a point moved by 1/D between two
// players fails.
TEST(WideVoting, CertifiedAsTheSameGameInSmallWeights) {
  struct Row {
    int Players;
    unsigned long Base;  // G = 3^Base
    int Kinds;           // small weights 1..Kinds
    bool Sequence;       // the exact sequence too
  };
  const bool sanitized = std::getenv("NUCLEOLUS_SANITIZED") != nullptr;
  for (const Row row : {Row{32, 45, 3, true}, Row{31, 90, 9, false}}) {
    if (sanitized && row.Players != 32) continue;
    SCOPED_TRACE(testing::Message() << row.Players << " players, G = 3^" << row.Base);
    std::mt19937_64 rng(row.Players);
    std::vector<mpz_class> small(row.Players), wide(row.Players);
    mpz_class total = 0, G;
    mpz_ui_pow_ui(G.get_mpz_t(), 3, row.Base);
    for (int i = 0; i < row.Players; ++i) {
      small[i] = 1 + static_cast<long>(rng() % row.Kinds);
      total += small[i];
      wide[i] = small[i] * G + (i + 1);  // remainders add up to n(n+1)/2 < G
    }
    const mpz_class quota = total / 2 + 1;
    const Game smallGame = VotingText(quota, small), wideGame = VotingText(quota * G, wide);
    const std::unique_ptr<Oracle> tables = MakeWeightDpOracle(smallGame);
    const Result solved = Solve(smallGame, Options{}, *tables);
    ASSERT_EQ(solved.Status, SolveStatus::Solved);
    const Certificate reference = Certify(smallGame, solved.Fixed);
    ASSERT_TRUE(reference.Certified) << reference.Reason;

    const KohlbergOutcome held = CheckKohlbergExact(wideGame, nullptr, reference.Payoffs, false, std::nullopt);
    EXPECT_TRUE(held.Holds) << held.Reason;
    std::vector<mpq_class> moved = reference.Payoffs;
    mpz_class D = 1;
    for (const mpq_class& x : moved) D = lcm(D, mpz_class(x.get_den()));
    const auto [poorest, richest] = std::minmax_element(moved.begin(), moved.end());
    *poorest += mpq_class(1, D), *richest -= mpq_class(1, D);
    const KohlbergOutcome failed = CheckKohlbergExact(wideGame, nullptr, moved, false, std::nullopt);
    EXPECT_FALSE(failed.Holds);
    EXPECT_FALSE(failed.Undecided) << failed.Reason;

    if (!row.Sequence || sanitized) continue;
    const ExactVotingData voting = ExactVotingNumbers(wideGame);
    const ExactSequence sequence = SolveExactSequence(wideGame, &voting, FixedStructure{});
    ASSERT_TRUE(sequence.Solved) << sequence.Reason;
    EXPECT_EQ(sequence.Payoffs, reference.Payoffs);
  }
}

// The whole solve through the API, where the float solve runs on the weights rounded to 53
// bits: a copy as above of a small game of 33 players (weights 1..60) in weights past 2^71
// gets the small game's certified fractions.
TEST(WideVoting, WholeSolveGivesTheSmallGamesFractions) {
  const int n = 33;
  std::mt19937_64 rng(33);
  mpz_class G, total = 0;
  mpz_ui_pow_ui(G.get_mpz_t(), 3, 45);
  std::vector<std::string> small, wide;
  for (int i = 0; i < n; ++i) {
    const mpz_class a = 1 + static_cast<long>(rng() % 60);
    total += a;
    small.push_back(a.get_str());
    wide.push_back(mpz_class(a * G + (i + 1)).get_str());
  }
  const mpz_class quota = total / 2 + 1;
  const api::Solution reference = api::Solve(api::Game::FromVotingRule(quota.get_str(), small), {});
  const api::Solution copy = api::Solve(api::Game::FromVotingRule(mpz_class(quota * G).get_str(), wide), {});
  ASSERT_TRUE(reference.Certified) << reference.Reason;
  ASSERT_TRUE(copy.Certified) << copy.Reason;
  EXPECT_EQ(copy.Fractions, reference.Fractions);
}

// Past the lists' memory the reason names it, with the size.
TEST(WideVoting, RefusalNamesTheMemory) {
  const int n = 60;
  std::vector<mpz_class> w(n);
  for (int i = 0; i < n; ++i) w[i] = (mpz_class(1) << 80) + i;
  const Game game = VotingText((mpz_class(1) << 80) * n / 2 + 1, w);
  const std::vector<mpq_class> x(n, mpq_class(1, n));
  const std::optional<KohlbergOutcome> outcome = CheckKohlbergVotingWide(game, x, {}, std::nullopt);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->Undecided);
  EXPECT_NE(outcome->Reason.find("60 players would hold"), std::string::npos) << outcome->Reason;
  EXPECT_NE(outcome->Reason.find("GB"), std::string::npos) << outcome->Reason;
}

}  // namespace
}  // namespace nucleolus
