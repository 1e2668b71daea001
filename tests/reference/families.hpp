// Generated game families with fixed seeds, shared by the reference's own tests and the
// tests that run the programs against it.
#pragma once

#include <string>
#include <vector>

#include "reference.hpp"

namespace reference::families {

struct GameCase {
  std::string name;
  bool voting = false;
  long long quota = 0;              // voting game
  std::vector<long long> weights;   // voting game, player 1 first
  std::vector<mpq_class> numbers;   // general game, file layout (v(N) first)
  std::vector<mpq_class> expected;  // known nucleolus (closed form), empty when none
};

Game ToGame(const GameCase& c);
// The game file: "q w1 .. wn" or the general layout, one number per line.
std::string FileText(const GameCase& c);
int PlayerCount(const GameCase& c);

std::vector<GameCase> WorkedExamples();
std::vector<GameCase> RandomGeneralGames();
std::vector<GameCase> RandomVotingGames();
std::vector<GameCase> DegenerateGames();
std::vector<GameCase> BankruptcyGames();
// Voting games named with the programs' known literal faults, without a closed form.
std::vector<GameCase> FaultReportGames();

// Aumann-Maschler's Talmud rule, the nucleolus of the bankruptcy game.
std::vector<mpq_class> TalmudRule(const mpq_class& estate, const std::vector<mpq_class>& claims);

}  // namespace reference::families
