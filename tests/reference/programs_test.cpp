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

// A run that never ends is cut off; generous, for sanitizer builds on small machines.
constexpr int kRunSeconds = 120;

struct ProgramCase {
  std::string program;  // "karvos" or "dunmerel"
  GameCase game;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.program << " " << c.game.name; }

// Disagreements of the current builds that are already understood. Each is reported as
// a skipped test with what was printed, so it stays visible until it is fixed.
const std::map<std::string, std::string>& KnownDisagreements() {
  static const std::map<std::string, std::string> known = {};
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
