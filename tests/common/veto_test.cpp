/*
 * Runs common::TestVeto on small weighted voting games and compares the printed text exactly, in
 * both dialects. Both tests go through VetoOutput, which also ties the returned flag to whether
 * anything was printed.
 */
#include "veto.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

struct VetoCase {
  double quota;
  std::vector<double> weights;
  const char* karvosOutput;  // "" when no veto player
};

std::string VetoOutput(const VetoCase& c, common::Dialect dialect) {
  // Players count from 1, so slot 0 is a filler that the player count passed on leaves out.
  std::vector<double> weights = {0.0};
  weights.insert(weights.end(), c.weights.begin(), c.weights.end());
  std::ostringstream out;
  const bool veto =
      common::TestVeto(out, static_cast<int>(c.weights.size()), weights.data(), c.quota, dialect);
  EXPECT_EQ(veto, !out.str().empty());
  return out.str();
}

TEST(TestVeto, ClosedFormForVetoGames) {
  // A player has a veto when the others together stay below the quota: in {4, {3, 1, 1}} they hold
  // 2 without player 1, but 4 without player 2. Veto players share 1 equally, even when quota 9
  // exceeds the total weight 2.
  const VetoCase cases[] = {
      {2, {1, 1, 1}, ""},
      {2, {2, 2}, ""},
      {4, {3, 1, 1},
       "DAS SPIEL IST EIN VETOSPIEL!\nDIE VETOSPIELER SIND       :   1\n"
       "Nu[1]= 1.00000000\nNu[2]= 0.00000000\nNu[3]= 0.00000000\n"},
      {3, {2, 2},
       "DAS SPIEL IST EIN VETOSPIEL!\nDIE VETOSPIELER SIND       :   1  2\n"
       "Nu[1]= 0.50000000\nNu[2]= 0.50000000\n"},
      {3, {1, 1, 1},
       "DAS SPIEL IST EIN VETOSPIEL!\nDIE VETOSPIELER SIND       :   1  2  3\n"
       "Nu[1]= 0.33333333\nNu[2]= 0.33333333\nNu[3]= 0.33333333\n"},
      {9, {1, 1},
       "DAS SPIEL IST EIN VETOSPIEL!\nDIE VETOSPIELER SIND       :   1  2\n"
       "Nu[1]= 0.50000000\nNu[2]= 0.50000000\n"},
      // Sums formed in double: 0.1 + 0.2 > 0.3, so player 3 is no veto player at quota 0.3.
      {0.3, {0.1, 0.2, 0.5, 0.0}, ""},
  };
  for (const VetoCase& c : cases) EXPECT_EQ(VetoOutput(c, common::Dialect::Karvos), c.karvosOutput);
}

TEST(TestVeto, DunmerelHasItsOwnLabel) {
  const std::string out = VetoOutput({4, {3, 1, 1}, ""}, common::Dialect::Dunmerel);
  EXPECT_EQ(out,
            "DAS SPIEL IST EIN VETOSPIEL!\nDIE VETOSPIELER SIND           :   1\n"
            "Nu[1]= 1.00000000\nNu[2]= 0.00000000\nNu[3]= 0.00000000\n");
}

}  // namespace
