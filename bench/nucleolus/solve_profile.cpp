// Where a solve of a generated general game spends its time: oracle passes or the LPs.
//   build/nucleolus_solve_profile TYPE N [SEED] [BATCH]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "oracles/general_oracle.hpp"
#include "published_games.hpp"
#include "sequence/solver.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Wraps the oracle that Solve queries: each MostViolated call passes through to the inner oracle
// and adds its wall time, one call and the number of violations returned to running totals. The
// inner oracle is held by reference, so it must outlive the wrapper.
class TimedOracle : public nucleolus::Oracle {
 public:
  explicit TimedOracle(nucleolus::Oracle& inner) : inner_(inner) {}
  std::vector<nucleolus::Violation> MostViolated(const nucleolus::OracleQuery& q) override {
    const auto start = Clock::now();
    auto found = inner_.MostViolated(q);
    Seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++Calls;
    Returned += static_cast<long long>(found.size());
    return found;
  }
  nucleolus::OracleCounters Counters() const override { return inner_.Counters(); }
  double Seconds = 0;
  long long Calls = 0, Returned = 0;

 private:
  nucleolus::Oracle& inner_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nucleolus_solve_profile TYPE N [SEED] [BATCH]\n");
    return 2;
  }
  const int type = std::atoi(argv[1]), n = std::atoi(argv[2]);
  // Without SEED the seed follows from size and type, so the same arguments give the same one:
  // type 2 with n 10 gives 10000 + 200 + 1 = 10201.
  const unsigned seed = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000u * n + 100u * type + 1;
  nucleolus::Game game;
  game.Players = n;
  game.Values = nucleolus_bench::GeneralGame(type, n, seed);
  nucleolus::Options options;
  if (argc > 4) options.OracleBatch = std::atoi(argv[4]);
  const auto oracle = nucleolus::MakeGeneralOracle(game);
  TimedOracle timed(*oracle);
  // The clock starts after the game and the oracle are built, so the total covers Solve alone.
  const auto start = Clock::now();
  const nucleolus::Result r = nucleolus::Solve(game, options, timed);
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  // The rest is whatever Solve spent outside the oracle. The max keeps the average defined when no
  // call was made.
  std::printf("type %d n %d: solve %.4f s, oracle %.4f s in %lld calls (%.3f ms each, %lld rows), rest %.4f s; "
              "%d LPs, %lld rounds, %lld iterations, settled passed over %lld\n",
              type, n, total, timed.Seconds, timed.Calls, 1e3 * timed.Seconds / std::max(1LL, timed.Calls),
              timed.Returned, total - timed.Seconds, r.LpCount, r.Rounds, r.Iterations,
              static_cast<long long>(oracle->Counters().SettledPassedOver));
}
