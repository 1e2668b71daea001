// The passes over the rows split over threads: every figure as on one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "games.hpp"
#include "read_game.hpp"
#include "row_blocks.hpp"
#include "tolerances.hpp"

namespace dunmerel {
namespace {

using testing::GeneralGame;
using testing::VotingGame;

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Rows 1..R and columns 1..C in use, bit for bit, with their labels.
void ExpectSameTableau(const CoalitionTableau& expected, const CoalitionTableau& actual) {
  ASSERT_EQ(actual.TableauRowCount, expected.TableauRowCount);
  ASSERT_EQ(actual.TableauColumnCount, expected.TableauColumnCount);
  for (int i = 1; i <= expected.TableauRowCount; ++i) {
    ASSERT_EQ(actual.RowLabels[i], expected.RowLabels[i]) << "row " << i;
    for (int c = 1; c <= expected.TableauColumnCount; ++c) {
      ASSERT_TRUE(SameBits(actual.T(i, c), expected.T(i, c))) << "row " << i << " column " << c;
    }
  }
  EXPECT_EQ(actual.ColumnLabels, expected.ColumnLabels);
}

// The single scan over rows first..R in increasing order that the blocks must reproduce.
int ScanOneByOne(const CoalitionTableau& tableau, int first, int column, long double threshold) {
  RatioScan scan{column, threshold};
  for (int i = first; i <= tableau.TableauRowCount; ++i) scan.Offer(i, tableau.Row(i));
  return scan.Row;
}

CoalitionTableau TwoColumnTableau(int rows, int threads) {
  CoalitionTableau tableau;
  AllocateTableau(tableau, 12);
  SetThreadCount(tableau, threads);
  tableau.TableauRowCount = rows;
  tableau.TableauColumnCount = 2;
  for (int i = 1; i <= rows; ++i) {
    tableau.T(i, 1) = 1000;  // ratio 1000 / 1: beaten by every case below
    tableau.T(i, 2) = 1;
  }
  return tableau;
}

// Ties placed on the edges of the blocks: the last row of one block and the first of the
// next, blocks left empty, a smaller ratio right after an edge, a row that does not qualify
// at an edge. The merged test must choose what one scan chooses, the lowest of the tied rows.
TEST(MergedRatioTestTest, TiesOnBlockEdgesGoToTheLowestRow) {
  constexpr int kRows = 101;
  const int threads = 3;
  CoalitionTableau probe = TwoColumnTableau(kRows, threads);
  const int blocks = probe.Blocks;
  ASSERT_EQ(blocks, threads * kBlocksPerThread);
  auto lastOf = [&](int b) { return BlockRows(2, kRows, blocks, b).Last; };
  auto firstOf = [&](int b) { return BlockRows(2, kRows, blocks, b).First; };

  struct Entry {
    int row;
    long double rhs, entry;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int chosen;
  } cases[] = {
      {"tie across one edge", {{lastOf(3), 2, 1}, {firstOf(4), 4, 2}}, lastOf(3)},
      {"tie across every edge",
       [&] {
         std::vector<Entry> all;
         for (int b = 0; b + 1 < blocks; ++b) {
           all.push_back({lastOf(b), 3, 3});
           all.push_back({firstOf(b + 1), 1, 1});
         }
         return all;
       }(),
       lastOf(0)},
      {"smaller just after an edge", {{lastOf(5), 2, 1}, {firstOf(6), 1, 1}}, firstOf(6)},
      {"tie at both ends of one block", {{firstOf(7), 5, 10}, {lastOf(7), 1, 2}}, firstOf(7)},
      {"edge row does not qualify", {{lastOf(2), -1, 0}, {firstOf(3), 1, 1}, {lastOf(9), 1, 1}},
       firstOf(3)},
      {"first and last row tie", {{2, 0, 1}, {kRows, 0, 5}}, 2},
      {"last row only", {{kRows, 7, 8}}, kRows},
  };
  for (const Case& c : cases) {
    CoalitionTableau tableau = TwoColumnTableau(kRows, threads);
    for (const Entry& e : c.entries) {
      tableau.T(e.row, 1) = e.rhs;
      tableau.T(e.row, 2) = e.entry;
    }
    const long double threshold = kSoundCoefficientTolerance[12];
    EXPECT_EQ(ScanOneByOne(tableau, 2, 2, threshold), c.chosen) << c.name;
    EXPECT_EQ(ScanRows(tableau, 2, 2, threshold).Row, c.chosen) << c.name;
  }

  // More blocks than rows: most blocks are empty.
  CoalitionTableau few = TwoColumnTableau(6, 4);
  few.T(5, 1) = 1;
  few.T(6, 1) = 1;
  EXPECT_EQ(ScanRows(few, 2, 2, 0.5L).Row, 5);
  few.T(4, 2) = 0;
  few.T(5, 2) = -1;
  few.T(6, 2) = 0;
  few.T(2, 2) = 0;
  few.T(3, 2) = 0;
  EXPECT_EQ(ScanRows(few, 2, 2, 0.5L).Row, 0);
}

// Ratios from a handful of values, so that nearly every block holds ties, on tableaus of
// every size from one row to a few per block.
TEST(MergedRatioTestTest, AgreesWithOneScanOnRandomTies) {
  std::mt19937 random(7);
  const long double rhs[] = {0, 1, 2, 3, -0.0L};
  const long double entries[] = {0, -1, 1, 2, 1e-20L, 4};
  for (int threads : {2, 3, 5}) {
    for (int rows = 1; rows <= 60; ++rows) {
      CoalitionTableau tableau = TwoColumnTableau(rows, threads);
      for (int trial = 0; trial < 5; ++trial) {
        for (int i = 1; i <= rows; ++i) {
          tableau.T(i, 1) = rhs[random() % 5];
          tableau.T(i, 2) = entries[random() % 6];
        }
        for (int first : {1, 2}) {
          ASSERT_EQ(ScanRows(tableau, first, 2, 1e-15L).Row, ScanOneByOne(tableau, first, 2, 1e-15L))
              << threads << " threads, " << rows << " rows, trial " << trial;
        }
      }
    }
  }
}

// The pivot on several threads against the pivot on one: every entry, signs of zero
// included, and the ratio test it forms for the next column.
TEST(ThreadedPivotTest, BitIdenticalToOneThread) {
  std::mt19937 random(2024);
  const long double choices[] = {0.0L, -0.0L, 1.0L, -1.0L, 3.0L, 1e-17L, 0.1L, -7.25L};
  for (int trial = 0; trial < 150; ++trial) {
    const int rows = 2 + static_cast<int>(random() % 70);
    const int columns = 2 + static_cast<int>(random() % 6);
    CoalitionTableau single;
    AllocateTableau(single, 7);
    single.TableauRowCount = rows;
    single.TableauColumnCount = columns;
    for (int i = 1; i <= rows; ++i) {
      for (int c = 1; c <= columns; ++c) {
        single.T(i, c) = random() % 3 == 0 ? std::ldexp(static_cast<long double>(random()), -20)
                                           : choices[random() % 8] * (1 + static_cast<int>(random() % 3));
      }
    }
    const int p = 1 + static_cast<int>(random() % static_cast<unsigned>(rows));
    const int q = 2 + static_cast<int>(random() % static_cast<unsigned>(columns - 1));
    single.T(p, q) = 0.75L + trial;
    // Row 1 negative somewhere, so that a next column is chosen and tested.
    if (p != 1) single.T(1, 2 + static_cast<int>(random() % static_cast<unsigned>(columns - 1))) = -5;

    CoalitionTableau threaded;
    AllocateTableau(threaded, 7);
    SetThreadCount(threaded, 2 + trial % 4);
    threaded.TableauRowCount = rows;
    threaded.TableauColumnCount = columns;
    for (int i = 1; i <= rows; ++i) std::copy_n(single.Row(i), columns, threaded.Row(i));

    Pivot(single, p, q);
    Pivot(threaded, p, q);
    ExpectSameTableau(single, threaded);
    EXPECT_EQ(threaded.NextRatioTest.Column, single.NextRatioTest.Column) << "trial " << trial;
    EXPECT_EQ(threaded.NextRatioTest.Row, single.NextRatioTest.Row) << "trial " << trial;
    EXPECT_TRUE(SameBits(threaded.NextRatioTest.BestRatio, single.NextRatioTest.BestRatio));
  }
}

// Every coalition's row where one scan of the enumeration puts it, however the rows split.
TEST(ThreadedBuildTest, SameTableauAsOneThread) {
  std::mt19937 random(99);
  for (int n = 1; n <= 9; ++n) {
    std::vector<long double> numbers(std::size_t{1} << n);
    numbers.resize(numbers.size() - 1);
    for (long double& v : numbers) v = static_cast<long double>(random() % 50) / 7;
    std::vector<double> weights;
    for (int j = 0; j < n; ++j) weights.push_back(1 + random() % 9);
    for (const common::DunmerelGame& game : {GeneralGame(numbers), VotingGame(n * 2.5, weights)}) {
      for (int threads : {2, 3, 7}) {
        const CoalitionTableau single = testing::PreparedTableau(game);
        CoalitionTableau threaded;
        AllocateTableau(threaded, game.PlayerCount);
        SetThreadCount(threaded, threads);
        BuildTableau(threaded, game);
        InitTableau(threaded, game);
        ExpectSameTableau(single, threaded);
      }
    }
  }
}

struct Run {
  std::string output;  // the Nu lines and the LP-count line
  int pivots = 0;
  int lps = 0;
  SolveOutcome outcome = SolveOutcome::Running;
  bool operator==(const Run&) const = default;
};

void PrintTo(const Run& run, std::ostream* os) {
  *os << run.pivots << " pivots, " << run.lps << " LPs:\n" << run.output;
}

// The whole sequence; the final tableaus must agree as well as the printed figures.
Run Solve(const common::DunmerelGame& game, ToleranceRule rule, int threads,
          CoalitionTableau& tableau) {
  AllocateTableau(tableau, game.PlayerCount);
  SetThreadCount(tableau, threads);
  tableau.Rule = rule;
  BuildTableau(tableau, game);
  InitTableau(tableau, game);
  std::ostringstream out;
  RunLpSequence(tableau, out);
  return {out.str(), tableau.PivotCount, tableau.LpCount, tableau.Outcome};
}

void ExpectSameRunOnThreads(const common::DunmerelGame& game, std::initializer_list<int> threadCounts,
                            const std::string& name) {
  for (ToleranceRule rule : {ToleranceRule::Sound, ToleranceRule::Literal}) {
    CoalitionTableau single;
    const Run expected = Solve(game, rule, 1, single);
    ASSERT_TRUE(single.Finished) << name;
    for (int threads : threadCounts) {
      CoalitionTableau threaded;
      EXPECT_EQ(Solve(game, rule, threads, threaded), expected)
          << name << ", " << threads << " threads, rule " << static_cast<int>(rule);
      ExpectSameTableau(single, threaded);
    }
  }
}

// Generated games of three kinds: values up to 100 |S| (few ties), values 1..n (many ties,
// many LPs and settled rows), and voting games.
TEST(ThreadedRunTest, GeneratedGamesPrintTheSameFiguresAsOnOneThread) {
  std::mt19937 random(31);
  for (int n = 3; n <= 12; ++n) {
    for (int kind = 0; kind < 3; ++kind) {
      common::DunmerelGame game;
      if (kind < 2) {
        std::vector<long double> numbers;
        numbers.push_back(kind == 0 ? 100 * (n - 1) : 1 + random() % n);
        for (PlayerSet members : CoalitionOrder(n)) {
          const int size = __builtin_popcount(members);
          const unsigned high = kind == 0 ? 100 * size : n;
          numbers.push_back(size < 2 ? 0 : 1 + random() % high);
        }
        game = GeneralGame(numbers);
      } else {
        std::vector<double> weights;
        double total = 0;
        for (int j = 0; j < n; ++j) total += weights.emplace_back(1 + random() % 12);
        game = VotingGame(std::floor(total / 2) + 1, weights);
      }
      ExpectSameRunOnThreads(game, {2, 5}, "n = " + std::to_string(n) + ", kind " + std::to_string(kind));
    }
  }
}

common::DunmerelGame ReadPublishedGame(const std::string& name) {
  common::DunmerelGame game;
  std::istringstream answers("N\n" + std::string(BNF_DATA_DIR) + "/games/" + name + ".txt\n");
  std::ostringstream prompts;
  common::ReadGame(answers, prompts, game);
  return game;
}

class PublishedThreadedRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PublishedThreadedRunTest, SameFiguresAsOnOneThread) {
  ExpectSameRunOnThreads(ReadPublishedGame(GetParam()), {3}, GetParam());
}

// 15 players, a general game of each published type: t3n15j43 has 15 LPs, and on t4n15j27
// the two rules part (208 and 211 pivots).
INSTANTIATE_TEST_SUITE_P(Bnf, PublishedThreadedRunTest,
                         ::testing::Values("t1n15j1", "t2n15j1", "t3n15j43", "t4n15j27"));

TEST(ThreadCountTest, FollowsOmpNumThreadsElseTheHardware) {
  const char* saved = std::getenv("OMP_NUM_THREADS");
  const std::string kept = saved ? saved : "";
  const int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  struct Case {
    const char* setting;  // nullptr: unset
    int threads;
  } cases[] = {{nullptr, hardware}, {"3", 3}, {"6,2", 6}, {"0", hardware}, {"many", hardware}};
  for (const Case& c : cases) {
    if (c.setting) {
      setenv("OMP_NUM_THREADS", c.setting, 1);
    } else {
      unsetenv("OMP_NUM_THREADS");
    }
    EXPECT_EQ(DefaultThreadCount(), c.threads) << (c.setting ? c.setting : "unset");
  }
  setenv("OMP_NUM_THREADS", "3", 1);
  CoalitionTableau small;
  AllocateTableau(small, kMinPlayersForThreads - 1);
  EXPECT_EQ(small.Threads, 1);
  CoalitionTableau large;
  AllocateTableau(large, kMinPlayersForThreads);
  EXPECT_EQ(large.Threads, 3);
  if (saved) {
    setenv("OMP_NUM_THREADS", kept.c_str(), 1);
  } else {
    unsetenv("OMP_NUM_THREADS");
  }
}

}  // namespace
}  // namespace dunmerel
