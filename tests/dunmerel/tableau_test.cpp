/*
 * Checks the order in which coalitions are enumerated and the starting tableau that is built on
 * it. Row 1 belongs to the grand coalition, and the k-th enumerated coalition fills row k + 1, so
 * a change in the enumeration moves rows as well. Rows are compared entry by entry and exactly,
 * with the game's values entering through the first column.
 */
#include <gtest/gtest.h>

#include <vector>

#include "games.hpp"

namespace dunmerel {
namespace {

using testing::GeneralGame;
using testing::PreparedTableau;
using testing::RowOf;
using testing::VotingGame;

std::vector<std::vector<int>> MemberLists(int n) {
  std::vector<std::vector<int>> lists;
  for (PlayerSet set : CoalitionOrder(n)) {
    std::vector<int> members;
    for (int j = 1; j <= n; ++j) {
      // Player j sits at bit j and bit 0 stays unused, so {1, 3} is 2 + 8 = 10.
      if (set & (PlayerSet{1} << j)) members.push_back(j);
    }
    lists.push_back(members);
  }
  return lists;
}

TEST(CoalitionOrderTest, LexicographicMemberListsWithoutTheGrandCoalition) {
  EXPECT_EQ(MemberLists(3), (std::vector<std::vector<int>>{{1}, {1, 2}, {1, 3}, {2}, {2, 3}, {3}}));
  EXPECT_EQ(MemberLists(4), (std::vector<std::vector<int>>{{1}, {1, 2}, {1, 2, 3}, {1, 2, 4}, {1, 3},
                                                           {1, 3, 4}, {1, 4}, {2}, {2, 3}, {2, 3, 4},
                                                           {2, 4}, {3}, {3, 4}, {4}}));
  EXPECT_TRUE(MemberLists(1).empty());
  // Of the 2^20 subsets the empty and the grand coalition are left out. With one player nothing
  // else remains, hence the empty list above.
  EXPECT_EQ(CoalitionOrder(20).size(), (std::size_t{1} << 20) - 2);
}

std::vector<long double> RowEntries(const CoalitionTableau& tableau, int i) {
  const long double* row = tableau.Row(i);
  return std::vector<long double>(row, row + tableau.TableauColumnCount);
}

TEST(BuildTableauTest, VotingGameRowsAndLabels) {
  // Quota 4, weights 3 2 1 1; M = v(N) = 1.
  const CoalitionTableau tableau = PreparedTableau(VotingGame(4, {3, 2, 1, 1}));
  ASSERT_EQ(tableau.TableauRowCount, 15);
  ASSERT_EQ(tableau.TableauColumnCount, 5);
  EXPECT_EQ(RowEntries(tableau, 1), (std::vector<long double>{1, 0, 1, 1, 1}));
  EXPECT_EQ(RowEntries(tableau, RowOf(4, {1, 2})), (std::vector<long double>{0, 1, -1, -1, 0}));
  // Weight 4 equals the quota, so {2,3,4} wins.
  EXPECT_EQ(RowEntries(tableau, RowOf(4, {2, 3, 4})), (std::vector<long double>{1, 1, 1, 0, 0}));
  // A coalition with the last player has x(4) replaced by v(N) minus the other payoffs: its first
  // entry is M + v(N) - v(S) = 1 + 1 - 0 = 2, and players 1 and 2, who are outside it, get +1.
  // Without player 4, as in {1, 2}, the first entry is M - v(S) and members get -1.
  EXPECT_EQ(RowEntries(tableau, RowOf(4, {3, 4})), (std::vector<long double>{2, 1, 1, 1, 0}));
  EXPECT_EQ(RowEntries(tableau, RowOf(4, {1, 2, 3})), (std::vector<long double>{0, 1, -1, -1, -1}));

  EXPECT_EQ(tableau.RowLabels[1], 4);
  for (int i = 2; i <= 15; ++i) EXPECT_EQ(tableau.RowLabels[i], 4 + i);
  // Rows and columns together carry each label from 1 to 19 once: 4 and 6 to 19 on the rows, 5, 1,
  // 2, 3 here.
  EXPECT_EQ(tableau.ColumnLabels, (std::vector<int>{0, 5, 1, 2, 3}));
}

TEST(BuildTableauTest, GeneralGameFillsRowsInFileOrder) {
  // v(N), v(1), v(12), v(13), v(2), v(23), v(3); M = 90.
  const CoalitionTableau tableau = PreparedTableau(GeneralGame({100, 0, 60, 80, 0, 90, 0}));
  // M is 90 and not 100 because v(N) stays out of the maximum. Row 4 is {1, 3}: 90 + 100 - 80 =
  // 110.
  const std::vector<std::vector<long double>> expected = {
      {100, 0, 1, 1},  {90, 1, -1, 0},  {30, 1, -1, -1}, {110, 1, 0, 1},
      {90, 1, 0, -1},  {100, 1, 1, 0},  {190, 1, 1, 1}};
  ASSERT_EQ(tableau.TableauRowCount, 7);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(RowEntries(tableau, i), expected[i - 1]) << "row " << i;
  EXPECT_EQ(tableau.ColumnLabels, (std::vector<int>{0, 4, 1, 2}));
}

TEST(BuildTableauTest, ValuesKeepTheirFullPrecision) {
  const long double third = 1.0L / 3.0L;
  const CoalitionTableau tableau = PreparedTableau(GeneralGame({1, third, 0.5L}));
  // M is the largest value rounded to double; the subtraction is in long double.
  const long double m = static_cast<double>(0.5L);
  // An exact comparison: a third narrowed to double on the way would fail it wherever long double
  // is wider.
  EXPECT_EQ(tableau.T(2, 1), m - third);
  EXPECT_EQ(tableau.T(3, 1), (m + 1.0L) - 0.5L);
}

TEST(AllocateTableauTest, SizedFromThePlayerCount) {
  CoalitionTableau small;
  AllocateTableau(small, 3);
  EXPECT_EQ(small.RowCapacity, 7 + 3);
  EXPECT_EQ(small.RowStride, 4);
  EXPECT_LT(small.Tableau.size() * sizeof(long double), 1024u);

  CoalitionTableau one;
  AllocateTableau(one, 1);
  EXPECT_EQ(one.TableauRowCount, 1);
  EXPECT_EQ(one.TableauColumnCount, 2);
}

}  // namespace
}  // namespace dunmerel
