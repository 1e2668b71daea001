// The sound steps against the exact nucleolus, and against the literal steps: wherever
// a literal run meets none of the faults, both print the same lines and counters.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reference.hpp"
#include "solver.hpp"
#include "stress.hpp"

namespace karvos {
namespace {

using SolverRun = stress::Run;
using stress::VotingCase;

constexpr long long kIterationLimit = 5000;
// Literal runs that never end add a row per LP; their faults show long before this.
constexpr long long kLiteralIterationLimit = 120;

std::vector<std::string> Printed(const SolverRun& run) {
  std::vector<std::string> printed;
  std::istringstream lines(run.printed);
  std::string line;
  while (std::getline(lines, line)) printed.push_back(line.substr(line.find('=') + 1));
  return printed;
}

std::vector<mpq_class> ExactNucleolus(const VotingCase& game) {
  const std::vector<long long> weights(game.weights.begin(), game.weights.end());
  return reference::ExactNucleolus(reference::VotingGame(game.quota, weights)).payoffs;
}

// Empty when every printed payoff lies within half a unit of its 7th decimal of the
// exact nucleolus; otherwise what differs.
std::string CompareWithExact(const SolverRun& run, const std::vector<mpq_class>& exact) {
  if (run.outcome != SequenceOutcome::Finished)
    return "no end, outcome " + std::to_string(static_cast<int>(run.outcome));
  const std::vector<std::string> printed = Printed(run);
  if (printed.size() != exact.size()) return "wrong number of payoffs";
  const mpq_class half(1, 20000000);
  for (std::size_t i = 0; i < exact.size(); ++i) {
    const auto value = reference::ParseDecimal(printed[i]);
    if (!value || abs(*value - exact[i]) > half) {
      return "player " + std::to_string(i + 1) + " printed " + printed[i] + ", nucleolus " +
             reference::DecimalString(exact[i], 10);
    }
  }
  return "";
}

std::string CompareWithExact(const VotingCase& game, const SolverRun& run) {
  return CompareWithExact(run, ExactNucleolus(game));
}

// What holds of the nucleolus of any weighted voting game without a veto player: the
// payoffs sum to 1, a heavier player gets at least as much as a lighter one (so equal
// weights get equal payoffs), and a player of weight 0 gets nothing. Within the printed
// digits.
std::string CheckShape(const VotingCase& game, const SolverRun& run) {
  if (run.outcome != SequenceOutcome::Finished)
    return "no end, outcome " + std::to_string(static_cast<int>(run.outcome));
  const std::size_t n = game.weights.size();
  if (run.payoffs.size() != n) return "wrong number of payoffs";
  const long double digit = 1e-7L;
  long double sum = 0.0L;
  for (std::size_t i = 0; i < n; ++i) {
    sum += run.payoffs[i];
    if (game.weights[i] == 0 && std::fabs(run.payoffs[i]) > digit / 2)
      return "a weight-0 player is paid";
    for (std::size_t j = 0; j < n; ++j) {
      if (game.weights[i] >= game.weights[j] && run.payoffs[i] < run.payoffs[j] - digit) {
        return "player " + std::to_string(i + 1) + " is paid less than the lighter player " +
               std::to_string(j + 1);
      }
    }
  }
  if (std::fabs(sum - 1.0L) > static_cast<long double>(n) * digit / 2)
    return "the payoffs do not sum to 1";
  return "";
}

int FaultCounts::*const kArtificial = &FaultCounts::ArtificialGrowth;
int FaultCounts::*const kCapacity0 = &FaultCounts::WeightZeroAtCapacity0;
int FaultCounts::*const kStaleMark = &FaultCounts::StaleFirstMark;
int FaultCounts::*const kDrift = &FaultCounts::LevelDrift;
int FaultCounts::*const kTiedOverflow = &FaultCounts::TiedRowsOverflow;

// The games of the fault report, each with the fault its literal run shows. The exact
// nucleolus of the 14-player games takes the reference seconds each, so it stands here
// per weight, as the reference computed it (the reference's own tests of the programs
// recompute it). One case per game, so that they run side by side: the sound runs of the
// games with tied levels walk the tie through every restart (up to 3349 LPs).
struct ReportedCase {
  VotingCase game;
  int FaultCounts::*fault;
  std::map<int, mpq_class> byWeight = {};  // empty: ask the reference
};

void PrintTo(const ReportedCase& c, std::ostream* os) { *os << c.game.Text(); }

const ReportedCase kReportedCases[] = {
    {{8, {4, 2, 1, 4, 3}}, kArtificial},
    {{36, {4, 6, 10, 8, 8, 9, 6, 1}}, kArtificial},
    {{72, {19, 15, 14, 12, 12, 8, 8, 5}}, kArtificial},
    {{81, {20, 13, 13, 7, 10, 15, 10, 12, 4}}, kArtificial},
    {{9, {0, 2, 2, 5, 0, 7}}, kCapacity0},
    {{8, {0, 2, 2, 1, 4, 1, 3}}, kCapacity0},
    {{26, {0, 7, 5, 8, 3, 2, 4, 7, 0, 6}}, kCapacity0},
    {{14, {8, 10, 1, 5}}, kStaleMark},
    {{14, {5, 6, 3, 1, 7}}, kStaleMark},
    {{25, {4, 8, 5, 1, 3, 7, 1, 6}}, kStaleMark},
    {{60, {9, 9, 9, 9, 9, 9, 6, 6, 6, 6, 6, 6}}, kDrift},
    {{75, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 2, 2}},
     kDrift,
     {{9, mpq_class(1, 13)}, {2, mpq_class(1, 26)}}},
    {{32, {10, 1, 1, 3, 3, 10, 4, 3, 1, 8, 2, 2}}, kDrift},
    {{60, {7, 7, 5, 7, 7, 5, 7, 5, 5, 5, 5, 7, 5, 7}},
     kDrift,
     {{7, mpq_class(3, 35)}, {5, mpq_class(2, 35)}}},
    {{49, {6, 7, 7, 7, 7, 7, 7, 6, 7, 6, 6, 7, 7, 6}},
     kDrift,
     {{7, mpq_class(1, 13)}, {6, mpq_class(4, 65)}}},
    {{33, {8, 9, 6, 3, 0, 0, 6, 9, 9, 2, 1, 4}}, kDrift},
    {{59, {9, 4, 8, 9, 8, 4, 8, 4, 8, 8, 4, 9, 8, 4}},
     kTiedOverflow,
     {{9, mpq_class(7, 72)}, {8, mpq_class(1, 12)}, {4, mpq_class(1, 24)}}},
    {{48, {7, 7, 9, 7, 7, 7, 9, 9, 9, 9}}, kArtificial},
};

class ReportedGame : public ::testing::TestWithParam<ReportedCase> {};

TEST_P(ReportedGame, SoundStepsPrintTheExactNucleolus) {
  const ReportedCase& c = GetParam();
  const SolverRun literal = stress::Solve(c.game, Variant::Literal, kLiteralIterationLimit);
  EXPECT_GT(literal.faults.*c.fault, 0);
  const SolverRun sound = stress::Solve(c.game, Variant::Sound, kIterationLimit);
  std::vector<mpq_class> exact;
  for (int w : c.game.weights) exact.push_back(c.byWeight.empty() ? mpq_class() : c.byWeight.at(w));
  if (c.byWeight.empty()) exact = ExactNucleolus(c.game);
  EXPECT_EQ(CompareWithExact(sound, exact), "");
  EXPECT_EQ(sound.faults.LpFailure, 0);
  EXPECT_EQ(sound.faults.RepeatedReopenedRow, 0);
}

INSTANTIATE_TEST_SUITE_P(FaultReport, ReportedGame, ::testing::ValuesIn(kReportedCases),
                         [](const auto& info) {
                           std::string name = "q";
                           name += std::to_string(info.param.game.quota);
                           for (int w : info.param.game.weights) {
                             name += '_';
                             name += std::to_string(w);
                           }
                           return name;
                         });

// Proposals tied at a level fixed before cost the steps two LPs and an equality row each,
// and the point comes out right: the sound steps take them as proposed and print the
// literal counters. On the 10-player game the literal steps also store a fixed level 2/3
// one ulp off the double stored for it before; the sound steps store that double, which
// saves one pivot.
TEST(SoundSteps, SettledProposalsKeepTheCounters) {
  struct Case {
    VotingCase game;
    const char* literalCounters;  // LPs, pivots, winning coalitions
    const char* soundCounters;
  };
  const Case cases[] = {
      {{12, {4, 4, 4, 2, 2, 1}}, "15 108 11", "15 108 11"},
      {{13, {7, 5, 4, 3, 2, 1}}, "16 195 14", "16 195 14"},
      {{41, {5, 6, 5, 5, 3, 10, 5, 7, 7, 9}}, "93 2033 57", "93 2032 57"},
  };
  auto counters = [](const SolverRun& run) {
    std::istringstream lines(run.counters);
    std::ostringstream text;
    std::string line;
    for (const char* gap = ""; std::getline(lines, line); gap = " ") text << gap << line.substr(line.rfind(' ') + 1);
    return text.str();
  };
  for (const Case& c : cases) {
    const SolverRun literal = stress::Solve(c.game, Variant::Literal, kIterationLimit);
    const SolverRun sound = stress::Solve(c.game, Variant::Sound, kIterationLimit);
    EXPECT_GT(literal.faults.SettledProposal, 0) << c.game.Text();
    EXPECT_EQ(literal.faults.Total(), literal.faults.LevelDrift) << c.game.Text();
    EXPECT_EQ(CompareWithExact(c.game, sound), "") << c.game.Text();
    EXPECT_EQ(sound.printed, literal.printed) << c.game.Text();
    EXPECT_EQ(counters(literal), c.literalCounters) << c.game.Text();
    EXPECT_EQ(counters(sound), c.soundCounters) << c.game.Text();
  }
}

// Games with weights up to 1000, where the literal ratio test pivots on an entry that is
// round-off of a zero and the point leaves x(N) = 1. The 20-player games are judged by
// dunmerel's printed nucleolus (too large for the exact reference), the 30- and 28-player
// games, beyond both, by the shape every nucleolus of a voting game has.
TEST(SoundSteps, LargeWeightGames) {
  struct Case {
    int quota;
    const char* weights;
    const char* other;  // dunmerel's payoffs; empty: check the shape only
  };
  const Case cases[] = {
      {8318, "432 886 869 465 131 906 888 92 949 496 460 962 897 908 322 909 665 839 563 675",
       "0.03244705 0.06654649 0.06526964 0.03492564 0.00983927 0.06804867 0.06669671 0.00691002 "
       "0.07127835 0.03725402 0.03455010 0.07225477 0.06737269 0.06819889 0.02418507 0.06827400 "
       "0.04994742 0.06301637 0.04228632 0.05069851"},
      {8858, "806 440 738 619 830 224 878 950 603 261 208 821 286 997 550 288 972 888 301 751",
       "0.06494239 0.03545242 0.05946338 0.04987511 0.06687616 0.01804851 0.07074370 0.07654500 "
       "0.04858593 0.02102973 0.01675933 0.06615100 0.02304407 0.08033196 0.04431553 0.02320522 "
       "0.07831762 0.07154943 0.02425268 0.06051084"},
      {4853, "612 115 48 278 307 311 137 323 286 243 247 744 733 272 414 430 19 11 418 580",
       "0.09375559 0.01753444 0.00733584 0.04258365 0.04705672 0.04759349 0.02093398 0.04938272 "
       "0.04383611 0.03721596 0.03775273 0.11415280 0.11236357 0.04168903 0.06351762 0.06584362 "
       "0.00286277 0.00161031 0.06405439 0.08892467"},
      {16480,
       "321 377 350 945 436 784 484 610 936 636 817 685 489 981 164 970 832 584 331 561 935 566 "
       "945 850 690 363 729 558 838 991",
       ""},
      {104134,
       "9681 2393 4995 9109 8844 1880 2063 8355 9360 1584 3857 1588 3865 2241 9423 1771 9184 1648 "
       "7401 2493 396 1295 4860 8763 6101 3437 7137 5280",
       ""},
  };
  for (const Case& c : cases) {
    VotingCase game{c.quota, {}};
    std::istringstream weights(c.weights);
    for (int w; weights >> w;) game.weights.push_back(w);
    const SolverRun literal = stress::Solve(game, Variant::Literal, kIterationLimit);
    EXPECT_GT(literal.faults.TinyPivot, 0) << game.Text();
    const SolverRun sound = stress::Solve(game, Variant::Sound, kIterationLimit);
    EXPECT_EQ(CheckShape(game, sound), "") << game.Text();
    std::istringstream other(c.other);
    std::size_t i = 0;
    for (long double payoff; other >> payoff; ++i) {
      ASSERT_LT(i, sound.payoffs.size()) << game.Text();
      // Half a unit of karvos' 7th decimal and of dunmerel's 8th.
      EXPECT_NEAR(sound.payoffs[i], payoff, 0.5e-7L + 0.5e-8L + 1e-12L) << game.Text() << ", player " << i + 1;
    }
  }
}

struct FamilyCase {
  stress::Family family;
  int exactPlayers;  // games of at most this many players are checked against the exact nucleolus
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.family.name; }

class StressFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(StressFamily, SoundStepsPrintTheNucleolusAndKeepTheLiteralRunsWithoutFaults) {
  const FamilyCase& c = GetParam();
  int faulty = 0, changed = 0, literalWrong = 0;
  for (const VotingCase& game : stress::Generate(c.family)) {
    const SolverRun literal = stress::Solve(game, Variant::Literal, kLiteralIterationLimit);
    const SolverRun sound = stress::Solve(game, Variant::Sound, kIterationLimit);
    const bool exact = static_cast<int>(game.weights.size()) <= c.exactPlayers;
    EXPECT_EQ(exact ? CompareWithExact(game, sound) : CheckShape(game, sound), "") << game.Text();
    EXPECT_EQ(sound.faults.LpFailure, 0) << game.Text();
    const bool same = literal.outcome == sound.outcome && literal.printed == sound.printed &&
                      literal.counters == sound.counters;
    changed += !same;
    if (literal.faults.Total() > 0) {
      ++faulty;
      literalWrong += (exact ? CompareWithExact(game, literal) : CheckShape(game, literal)) != "";
      continue;
    }
    EXPECT_TRUE(same) << game.Text() << ": no fault in the literal run, yet\n"
                      << literal.printed << literal.counters << "against\n"
                      << sound.printed << sound.counters;
  }
  RecordProperty("games", c.family.games);
  RecordProperty("literal_faulty", faulty);
  RecordProperty("output_changed", changed);
  RecordProperty("literal_wrong", literalWrong);
  std::cout << c.family.name << ": " << c.family.games << " games, literal run met a fault in "
            << faulty << ", output changed in " << changed << ", literal output wrong in "
            << literalWrong << "\n";
}

// Tied weights 1 to 4, few distinct weights, one or two players of weight 0, up to 22
// players, and weights up to 1000 with up to 30 players; quotas from just over half of the total weight to the largest without a veto.
INSTANTIATE_TEST_SUITE_P(Generated, StressFamily,
                         ::testing::Values(FamilyCase{{"tied", 601, 40, 4, 10, 4, 0, 0}, 10},
                                           FamilyCase{{"few_distinct", 602, 40, 5, 10, 12, 2, 0},
                                                      10},
                                           FamilyCase{{"one_zero", 603, 40, 4, 10, 10, 0, 1}, 10},
                                           FamilyCase{{"two_zeros", 604, 40, 4, 10, 10, 0, 2}, 10},
                                           FamilyCase{{"large", 605, 12, 13, 22, 4, 3, 1}, 0},
                                           FamilyCase{{"wide_weights", 606, 6, 20, 30, 1000, 0, 0}, 0}),
                         [](const auto& info) { return std::string(info.param.family.name); });

}  // namespace
}  // namespace karvos
