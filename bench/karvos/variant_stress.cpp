// Runs both variants of the solver on the stress families and judges them by the exact
// nucleolus (small games) or by dunmerel's (larger ones, when a dunmerel binary is
// given): games per family, games whose literal run met a fault, games whose output
// changed, games the literal steps got wrong and games the sound steps get wrong.
//
//   karvos_variant_stress [exact player limit] [games per family scale] [dunmerel binary]
//   karvos_variant_stress --game QUOTA W1 W2 ...   both runs of one game, with their faults
//   karvos_variant_stress --restarts               games whose sound run restarts
//
// STRESS_TRACE=1 writes each game to standard error before it runs; STRESS_LIMIT sets
// the iteration limit of --game.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "reference.hpp"
#include "stress.hpp"

namespace {

using karvos::stress::Family;
using karvos::stress::Run;
using karvos::stress::VotingCase;

constexpr long long kIterationLimit = 20000;

// Printed payoffs within half a unit of the 7th decimal of the exact values.
bool Agrees(const Run& run, const std::vector<mpq_class>& exact) {
  if (run.outcome != karvos::SequenceOutcome::Finished) return false;
  std::vector<std::string> printed;
  std::size_t at = 0;
  while ((at = run.printed.find('=', at)) != std::string::npos) {
    const std::size_t end = run.printed.find('\n', at);
    printed.push_back(run.printed.substr(at + 1, end - at - 1));
    at = end;
  }
  if (printed.size() != exact.size()) return false;
  const mpq_class half(1, 20000000);
  for (std::size_t i = 0; i < exact.size(); ++i) {
    const auto value = reference::ParseDecimal(printed[i]);
    if (!value || abs(*value - exact[i]) > half) return false;
  }
  return true;
}

// dunmerel in voting mode; its printed payoffs as exact decimals.
std::vector<mpq_class> Dunmerel(const std::string& binary, const VotingCase& game) {
  const std::string path = "/tmp/karvos_variant_stress_game.txt";
  {
    std::ofstream file(path);
    file << game.quota;
    for (int w : game.weights) file << ' ' << w;
    file << '\n';
  }
  const std::string command = "printf 'j\\n" + path + "\\n\\n' | " + binary + " 2>/dev/null";
  std::vector<mpq_class> payoffs;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return payoffs;
  std::string output;
  char buffer[4096];
  while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  pclose(pipe);
  std::size_t at = 0;
  while ((at = output.find("Nu[", at)) != std::string::npos) {
    const std::size_t eq = output.find('=', at);
    const std::size_t end = output.find('\n', eq);
    std::string text = output.substr(eq + 1, end - eq - 1);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(" \r") + 1);
    const auto value = reference::ParseDecimal(text);
    payoffs.push_back(value ? *value : mpq_class(-1));
    at = end;
  }
  return payoffs;
}

// Within half a unit of the 7th decimal of karvos and of dunmerel's printed digits.
bool AgreesWithDunmerel(const Run& run, const std::vector<mpq_class>& d) {
  if (run.outcome != karvos::SequenceOutcome::Finished || run.payoffs.size() != d.size())
    return false;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (std::fabs(run.payoffs[i] - static_cast<long double>(d[i].get_d())) >
        0.5e-7L + 0.5e-8L + 1e-12L) {
      return false;
    }
  }
  return true;
}

void Show(const char* name, const Run& run) {
  std::printf(
      "%s: outcome %d, faults artificial %d, capacity-0 %d, stale mark %d, settled open row %d, "
      "tied rows overflow %d, drift %d, repeated row %d, LP failure %d, tiny pivot %d, phase-one "
      "round-off %d; settled proposals %d, restarts %d\n%s%s",
      name, static_cast<int>(run.outcome), run.faults.ArtificialGrowth,
      run.faults.WeightZeroAtCapacity0, run.faults.StaleFirstMark, run.faults.SettledOpenRow,
      run.faults.TiedRowsOverflow, run.faults.LevelDrift, run.faults.RepeatedReopenedRow, run.faults.LpFailure, run.faults.TinyPivot,
      run.faults.PhaseOneRoundOff, run.faults.SettledProposal, run.restarts,
      run.printed.c_str(), run.counters.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--game") {
    VotingCase game;
    game.quota = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i) game.weights.push_back(std::atoi(argv[i]));
    const long long limit =
        std::getenv("STRESS_LIMIT") ? std::atoll(std::getenv("STRESS_LIMIT")) : kIterationLimit;
    Show("literal", karvos::stress::Solve(game, karvos::Variant::Literal, limit));
    Show("sound", karvos::stress::Solve(game, karvos::Variant::Sound, limit));
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--restarts") {
    // Games whose sound run restarts, and whether the literal run met a fault.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      const Family family{"restarts", seed, 100, 6, 12, 12, 3, 0};
      for (const VotingCase& game : karvos::stress::Generate(family)) {
        const Run sound = karvos::stress::Solve(game, karvos::Variant::Sound, 3000);
        if (sound.restarts > 0) {
          const Run literal = karvos::stress::Solve(game, karvos::Variant::Literal, 3000);
          std::printf("%s  restarts %d, literal faults %d\n%s", game.Text().c_str(), sound.restarts,
                      literal.faults.Total(), sound.counters.c_str());
        }
      }
    }
    return 0;
  }
  const int exactLimit = argc > 1 ? std::atoi(argv[1]) : 10;
  const int scale = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::string dunmerel = argc > 3 ? argv[3] : "";
  const Family families[] = {
      {"tied", 501, 200 * scale, 4, 12, 4, 0, 0},
      {"few-distinct", 502, 200 * scale, 5, 14, 12, 2, 0},
      {"one-zero", 503, 200 * scale, 4, 12, 10, 0, 1},
      {"two-zeros", 504, 200 * scale, 4, 12, 10, 0, 2},
      {"tied-large", 505, 30 * scale, 13, 22, 4, 0, 0},
      {"few-distinct-large", 506, 30 * scale, 13, 22, 9, 3, 0},
      {"zeros-large", 507, 30 * scale, 13, 22, 9, 0, 2},
      {"wide-weights", 508, 20 * scale, 15, 20, 1000, 0, 0},
  };
  // set.chg: output changed although the literal run met no fault, at most settled
  // proposals (which both variants take alike); it must stay 0. set.any: the same with the
  // two settled proposals where the sound steps part (an open row of the LP, tied rows
  // overflowing the row store) allowed as well; set.bad: how many of those literal runs
  // were wrong or did not end.
  std::printf("%-20s %6s %7s %7s %7s %7s %7s %7s %7s %7s %7s %8s\n", "family", "games", "judged",
              "faulty", "changed", "nuk.chg", "lit.bad", "snd.bad", "set.chg", "set.any", "set.bad",
              "time s");
  for (const Family& family : families) {
    const auto start = std::chrono::steady_clock::now();
    int kinds[11] = {};
    int judged = 0, faulty = 0, changed = 0, nukChanged = 0, literalBad = 0, soundBad = 0;
    int settledChanged = 0, anySettledChanged = 0, anySettledBad = 0;
    for (const VotingCase& game : karvos::stress::Generate(family)) {
      if (std::getenv("STRESS_TRACE") != nullptr) std::fprintf(stderr, "%s\n", game.Text().c_str());
      const Run literal = karvos::stress::Solve(game, karvos::Variant::Literal, kIterationLimit);
      const Run sound = karvos::stress::Solve(game, karvos::Variant::Sound, kIterationLimit);
      const bool same = literal.outcome == sound.outcome && literal.printed == sound.printed &&
                        literal.counters == sound.counters;
      if (literal.faults.Total() > 0) ++faulty;
      const karvos::FaultCounts& f = literal.faults;
      const int counts[11] = {
          f.ArtificialGrowth, f.WeightZeroAtCapacity0, f.StaleFirstMark,   f.SettledOpenRow,
          f.TiedRowsOverflow, f.LevelDrift,            f.RepeatedReopenedRow, f.LpFailure,
          f.TinyPivot,        f.PhaseOneRoundOff,      f.SettledProposal};
      for (int k = 0; k < 11; ++k) kinds[k] += counts[k] > 0;
      if (!same) ++changed;
      if (literal.printed != sound.printed) ++nukChanged;
      if (literal.faults.Total() == 0 && !same) {
        ++settledChanged;
        std::printf("  DIFFERS WITHOUT A FAULT: %s\n", game.Text().c_str());
      }
      bool literalOk = false, soundOk = false, isJudged = false;
      if (static_cast<int>(game.weights.size()) <= exactLimit) {
        std::vector<long long> weights(game.weights.begin(), game.weights.end());
        const auto exact =
            reference::ExactNucleolus(reference::VotingGame(game.quota, weights)).payoffs;
        literalOk = Agrees(literal, exact);
        soundOk = Agrees(sound, exact);
        isJudged = true;
      } else if (!dunmerel.empty() && game.weights.size() <= 20) {
        const auto d = Dunmerel(dunmerel, game);
        literalOk = AgreesWithDunmerel(literal, d);
        soundOk = AgreesWithDunmerel(sound, d);
        isJudged = true;
      }
      if (!isJudged) soundOk = sound.outcome == karvos::SequenceOutcome::Finished;
      if (!same && f.Total() == f.SettledOpenRow + f.TiedRowsOverflow) {
        ++anySettledChanged;
        const bool literalRight =
            isJudged ? literalOk : literal.outcome == karvos::SequenceOutcome::Finished;
        anySettledBad += !literalRight;
        std::printf("  CHANGED AT A SETTLED PROPOSAL%s: %s\n", literalRight ? "" : " (literal wrong)",
                    game.Text().c_str());
      }
      judged += isJudged;
      literalBad += isJudged && !literalOk;
      soundBad += !soundOk;
      if (!soundOk) {
        std::printf("  SOUND WRONG: %s\n", game.Text().c_str());
        Show("  sound", sound);
      }
    }
    std::printf(
        "  faults of the literal runs (games): artificial %d, capacity-0 %d, stale mark %d, "
        "settled open row %d, tied rows overflow %d, drift %d, repeated row %d, LP failure %d, "
        "tiny pivot %d, phase-one round-off %d; games with settled proposals %d\n",
        kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], kinds[5], kinds[6], kinds[7], kinds[8],
        kinds[9], kinds[10]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-20s %6d %7d %7d %7d %7d %7d %7d %7d %7d %7d %8.1f\n", family.name, family.games,
                judged, faulty, changed, nukChanged, literalBad, soundBad, settledChanged,
                anySettledChanged, anySettledBad, seconds);
    std::fflush(stdout);
  }
  return 0;
}
