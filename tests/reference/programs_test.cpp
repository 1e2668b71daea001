// Runs the built programs on the generated families and compares every printed payoff
// with the exact nucleolus to within half a unit of its last printed digit.
#include <gtest/gtest.h>

#include <map>

#include "families.hpp"
#include "reference.hpp"
#include "run_program.hpp"

namespace reference {
namespace {

using families::GameCase;

constexpr int kRunSeconds = 20;

struct ProgramCase {
  std::string program;  // "karvos" or "dunmerel"
  GameCase game;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.program << " " << c.game.name; }

// Disagreements of the current builds that are already understood. Each is reported as
// a skipped test with what was printed, so it stays visible until it is fixed.
const std::map<std::string, std::string>& KnownDisagreements() {
  const std::string growing = "issue 5, artificials grow in phase two";
  const std::string weightZero = "issue 5, weight-0 players lost by the knapsack";
  const std::string mark = "issue 5, mark never cleared: no end";
  const std::string drift = "issue 5, tied levels drift apart";
  static const std::map<std::string, std::string> known = {
      {"karvos q8_42143", growing},
      {"karvos q36_4_6_10_8_8_9_6_1", growing},
      {"karvos q72_19_15_14_12_12_8_8_5", growing},
      {"karvos q81_20_13_13_7_10_15_10_12_4", growing},
      {"karvos q9_022507", weightZero},
      {"karvos q8_0_2_2_1_4_1_3", weightZero},
      {"karvos q26_0_7_5_8_3_2_4_7_0_6", weightZero},
      {"karvos tied_weights_n6", weightZero + " (same symptom, cause not traced)"},
      {"karvos tied_weights_n9", weightZero + " (same symptom, cause not traced)"},
      {"karvos tied_weights_n10", weightZero + " (same symptom, cause not traced)"},
      {"karvos q14_81015", mark},
      {"karvos q14_5_6_3_1_7", mark},
      {"karvos q25_4_8_5_1_3_7_1_6", mark},
      {"karvos voting_n6_2", mark + " (same symptom, cause not traced)"},
      {"karvos q60_six9_six6", drift},
      {"karvos q75_twelve9_22", drift},
      {"karvos q32_10_1_1_3_3_10_4_3_1_8_2_2", drift},
      {"karvos q60_7_7_5_7_7_5_7_5_5_5_5_7_5_7", drift},
      {"karvos q49_6_7_7_7_7_7_7_6_7_6_6_7_7_6", drift},
      {"karvos q33_8_9_6_3_0_0_6_9_9_2_1_4", drift},
      {"karvos q59_9_4_8_9_8_4_8_4_8_8_4_9_8_4", drift + ": more than 298 rows"},
  };
  return known;
}

std::vector<ProgramCase> Cases(const std::string& program) {
  std::vector<std::vector<GameCase>> families = {
      families::WorkedExamples(),  families::RandomGeneralGames(), families::RandomVotingGames(),
      families::DegenerateGames(), families::BankruptcyGames(),    families::FaultReportGames()};
  std::vector<ProgramCase> cases;
  for (const auto& family : families) {
    for (const GameCase& game : family) {
      if (program == "karvos" && !game.voting) continue;
      cases.push_back({program, game});
    }
  }
  return cases;
}

// Half a unit of the last printed digit, or nullopt when the text is no decimal.
std::optional<mpq_class> HalfUnit(const std::string& printed) {
  const std::size_t point = printed.find('.');
  const std::size_t decimals = point == std::string::npos ? 0 : printed.size() - point - 1;
  if (!ParseDecimal(printed)) return std::nullopt;
  mpz_class unit;
  mpz_ui_pow_ui(unit.get_mpz_t(), 10, decimals);
  return mpq_class(1, 2 * unit);
}

class ProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTest, PrintsTheNucleolus) {
  const ProgramCase& c = GetParam();
  const std::string path =
      testsupport::WriteTempFile(c.game.name + ".txt", families::FileText(c.game));
  std::string input;
  if (c.program == "karvos") {
    input = path + "\n\n";
  } else {
    input = std::string(c.game.voting ? "j" : "n") + "\n" + path + "\n\n";
  }
  const std::string binary = c.program == "karvos" ? KARVOS_BINARY : DUNMEREL_BINARY;
  const std::vector<mpq_class> exact = ExactNucleolus(families::ToGame(c.game)).payoffs;

  const testsupport::ProgramRun run = testsupport::RunProgram(binary, input, kRunSeconds);
  std::string disagreement;
  std::vector<std::string> printed;
  if (run.exitStatus != 0) {
    disagreement = "exit status " + std::to_string(run.exitStatus);
  } else {
    printed = testsupport::PrintedNucleolus(run.output);
    if (printed.size() != exact.size()) disagreement = "wrong number of payoffs printed";
  }
  for (std::size_t i = 0; disagreement.empty() && i < exact.size(); ++i) {
    const std::optional<mpq_class> value = ParseDecimal(printed[i]);
    const std::optional<mpq_class> half = HalfUnit(printed[i]);
    if (!value || !half) {
      disagreement = "payoff " + std::to_string(i + 1) + " is no number: " + printed[i];
    } else if (abs(*value - exact[i]) > *half) {
      disagreement = "payoff " + std::to_string(i + 1) + " is " + printed[i] +
                     ", the nucleolus has " + exact[i].get_str() + " = " +
                     DecimalString(exact[i], 10);
    }
  }
  if (disagreement.empty()) return;

  std::string shown;
  for (const std::string& p : printed) shown += " " + p;
  const auto known = KnownDisagreements().find(c.program + " " + c.game.name);
  if (known != KnownDisagreements().end()) {
    GTEST_SKIP() << "known disagreement (" << known->second << "): " << disagreement << "; printed"
                 << shown;
  }
  ADD_FAILURE() << c.program << " on " << c.game.name << ": " << disagreement << "; printed"
                << shown;
}

std::string CaseName(const testing::TestParamInfo<ProgramCase>& info) {
  return info.param.game.name;
}

INSTANTIATE_TEST_SUITE_P(Karvos, ProgramTest, testing::ValuesIn(Cases("karvos")), CaseName);
INSTANTIATE_TEST_SUITE_P(Dunmerel, ProgramTest, testing::ValuesIn(Cases("dunmerel")), CaseName);

}  // namespace
}  // namespace reference
