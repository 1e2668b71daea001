#include "sequence/solver.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>
#include <unordered_set>

#include "sequence/final_point.hpp"
#include "game/game_values.hpp"
#include "oracles/general_oracle.hpp"
#include "oracles/reach_bits.hpp"
#include "oracles/rules_oracle.hpp"
#include "sequence/settled_space.hpp"
#include "oracles/voting_oracle.hpp"
#include "reading/game_reader.hpp"
#include "sequence/lp_round.hpp"
#include "sequence/proportional_point.hpp"
#include "sequence/row_store.hpp"
#include "sequence/seed_tail.hpp"
#include "sequence/typed_sequence.hpp"

namespace nucleolus {
namespace {

struct CoalitionHash {
  std::size_t operator()(const Coalition& s) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::uint64_t w : s.Words) h = (h ^ w) * 0xbf58476d1ce4e5b9ULL;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};

using RowRecord = nucleolus::RowRecord<Coalition>;

// The state of the sequence.
struct SequenceState {
  int Players = 0;                   // n
  int LevelColumn = 0;               // index of t; x_i is column i
  bool PerCapita = false;            // t's coefficient in a coalition row is |S|, not 1
  double Scale = 1;                  // the game's largest |value|
  std::vector<double> LowerBounds;   // v({i}) in the game's scale, [0..n-1]
  std::vector<char> PlayerFixed;     // 1: x_i = v({i}) for the rest of the sequence
  std::vector<RowRecord> Rows;       // [LP row]
  std::unordered_set<Coalition, CoalitionHash> OpenRows;  // the coalitions of the open rows
  NullSpace Fixed;                   // null space of the fixed rows
  SettledSpace Settled;              // what the oracle sees of it
  std::mt19937_64 Random{20261223};  // draws the directions; seeded, so runs repeat
  std::vector<double> Point;         // x of the last solve, game's units, [0..n-1]
  std::vector<Coalition> Seeds;      // rows for the first solve beside the singletons'
  std::vector<double> StartPoint;    // x where the seeds are tight, scaled, [0..n-1]
  double Level = 0;                  // t of the last solve, game's scale
};

LpRow CoalitionRow(const SequenceState& state, const Coalition& s, bool withLevel, double lower,
                   double upper, RowStart start) {
  LpRow row;
  for (int i = 0; i < state.Players; ++i) {
    if (s.Has(i)) {
      row.Columns.push_back(i);
      row.Coefficients.push_back(1.0);
    }
  }
  if (withLevel) {
    row.Columns.push_back(state.LevelColumn);
    row.Coefficients.push_back(state.PerCapita ? static_cast<double>(s.Size()) : 1.0);
  }
  row.Lower = lower;
  row.Upper = upper;
  row.Start = start;
  return row;
}

void AddOpenRows(SequenceState& state, LpEngine& lp, const CoalitionValues& values,
                 const std::vector<Coalition>& coalitions) {
  std::vector<LpRow> rows;
  for (const Coalition& s : coalitions) {
    if (!state.OpenRows.insert(s).second) continue;
    const double v = values.Value(s) / state.Scale;
    rows.push_back(CoalitionRow(state, s, true, v, kLpInfinity, RowStart::Basic));
    state.Rows.push_back({s, RowKind::Open, v, 0});
  }
  lp.AddRows(rows);
}

bool ReadSolution(SequenceState& state, const LpEngine& lp) {
  const std::span<const double> y = lp.ColumnValues();
  state.Level = y[state.LevelColumn];
  for (int i = 0; i < state.Players; ++i) state.Point[i] = y[i] * state.Scale;
  return std::isfinite(state.Level);
}

// Coalitions of the least weight that wins, drawn at random: at x proportional to the
// weights they have the largest excess, and with many players of distinct weights the
// least core is that point, spanned by such coalitions.
std::vector<Coalition> LightestWinning(const Game& game, int count, std::mt19937_64& random) {
  const int n = game.Players;
  const std::int64_t q = game.IntegerQuota;
  const auto limit = static_cast<std::int64_t>(kSeedTableBits);
  std::int64_t heaviest = 0;
  for (std::int64_t w : game.IntegerWeightValues) {
    if (w < 0) return {};
    heaviest = std::max(heaviest, w);
  }
  if (q <= 0) return {};
  // Past the table's size the draws hit the quota itself, from a short tail's table.
  if (q > limit || heaviest > limit ||
      64.0 * static_cast<double>((q + heaviest) / 64 + 1) * (n + 1) > kSeedTableBits)
    return ExactQuotaCoalitions(game.IntegerWeightValues, q, count, kSeedTableBits, random);
  std::int64_t total = 0;  // below n times the limit: no overflow
  for (std::int64_t w : game.IntegerWeightValues) total += w;
  const std::int64_t top = q + heaviest;  // a minimal winning coalition weighs less
  const std::int64_t words = top / 64 + 1;
  if (q > total) return {};
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  // reach[k]: the weights that players order[k..] can make, below top.
  std::vector<std::uint64_t> reach(static_cast<std::size_t>(n + 1) * words, 0);
  auto row = [&](int k) { return reach.data() + static_cast<std::size_t>(k) * words; };
  row(n)[0] = 1;
  for (int k = n - 1; k >= 0; --k) {
    const std::uint64_t* from = row(k + 1);
    std::uint64_t* to = row(k);
    std::copy_n(from, words, to);
    OrShifted(to, words, game.IntegerWeightValues[order[k]]);
    to[words - 1] &= top % 64 == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (top % 64 + 1)) - 1;
  }
  auto has = [&](int k, std::int64_t r) { return r >= 0 && r <= top && ((row(k)[r / 64] >> (r % 64)) & 1); };
  std::int64_t target = q;
  while (target < top && !has(0, target)) ++target;
  if (!has(0, target)) return {};
  const double p = static_cast<double>(target) / static_cast<double>(total);
  std::bernoulli_distribution take(p);
  std::vector<Coalition> drawn;
  for (int c = 0; c < count; ++c) {
    Coalition s(n);
    std::int64_t left = target;
    for (int k = 0; k < n; ++k) {
      const std::int64_t w = game.IntegerWeightValues[order[k]];
      const bool in = has(k + 1, left - w), out = has(k + 1, left);
      if (in && (!out || take(random))) {
        s.Add(order[k]);
        left -= w;
      }
    }
    drawn.push_back(std::move(s));
  }
  return drawn;
}

// The LP's columns (x, then t), the grand coalition's row, and the seeds: the singletons
// and their complements keep the first LP bounded.
std::unique_ptr<LpEngine> SetUpSequence(SequenceState& state, const Game& game,
                                        const CoalitionValues& values, const Options& options) {
  const int n = state.Players;
  LpColumns columns;
  for (int i = 0; i < n; ++i) {
    columns.Lower.push_back(options.Prenucleolus ? -kLpInfinity : state.LowerBounds[i]);
    columns.Upper.push_back(kLpInfinity);
    columns.Cost.push_back(0.0);
  }
  columns.Lower.push_back(kLevelLowerBound);
  columns.Upper.push_back(kLpInfinity);
  columns.Cost.push_back(1.0);
  // A voting game's LP has many dense rows over n + 1 columns: CLP's primal on the dual LP
  // keeps a basis of n + 1 rows where its dual simplex here refactorises one of all the rows.
  const LpLibrary library =
      options.Library == LpLibrary::Clp && options.LpDualForm && game.Kind == GameKind::Voting ? LpLibrary::ClpDual
                                                                                              : options.Library;
  std::unique_ptr<LpEngine> lp = MakeLpEngine(library, columns, options.WarmStart);
  if (options.Cancelled) lp->SetCancelled(options.Cancelled);

  Coalition grand(n);
  for (int i = 0; i < n; ++i) grand.Add(i);
  const double grandValue = values.Grand() / state.Scale;
  {
    const LpRow row = CoalitionRow(state, grand, false, grandValue, grandValue, RowStart::Basic);
    lp->AddRows(std::span<const LpRow>(&row, 1));
    state.Rows.push_back({grand, RowKind::Grand, grandValue, 0});
  }
  state.Fixed = FullSpace(n);
  AddRow(state.Fixed, grand);
  RefreshDirections(state.Fixed, state.Settled, state.Random, 2);

  std::vector<Coalition> seeds;
  for (int i = 0; i < n; ++i) {
    Coalition single(n), rest = grand;
    single.Add(i);
    rest.Remove(i);
    seeds.push_back(single);
    seeds.push_back(rest);
  }
  AddOpenRows(state, *lp, values, seeds);
  if (game.Kind == GameKind::Voting && game.IntegerWeights && options.SeedLightestWinning)
    state.Seeds = LightestWinning(game, kSeedCoalitionsPerPlayer * n, state.Random);
  if (!state.Seeds.empty()) {
    // The seeds are the tightest rows at x proportional to the weights: the first LP starts
    // from a basis of them (when x keeps to the players' lower bounds).
    double total = 0;
    for (std::int64_t w : game.IntegerWeightValues) total += static_cast<double>(w);
    bool within = total > 0 && !options.PerCapita;
    for (int i = 0; i < n && within; ++i) {
      const double x = static_cast<double>(game.IntegerWeightValues[i]) / total * grandValue;
      within = options.Prenucleolus || x >= state.LowerBounds[i];
      state.StartPoint.push_back(x);
    }
    if (!within) state.StartPoint.clear();
  }
  return lp;
}

// The drawn coalitions enter before the first solve, as generated rows (the drop rule
// and the oracle's last word apply to them as to any).
void SeedRows(SequenceState& state, LpEngine& lp, const CoalitionValues& values, Result& result) {
  std::vector<Coalition> fresh;
  for (Coalition& s : state.Seeds)
    if (!state.OpenRows.contains(s) && !state.Settled.IsSettled(s)) fresh.push_back(std::move(s));
  state.Seeds.clear();
  result.GeneratedRows += static_cast<long long>(fresh.size());
  AddOpenRows(state, lp, values, fresh);
  if (!state.StartPoint.empty()) {
    const auto clock = std::chrono::steady_clock::now();
    // t at the largest excess of the rows now in the LP makes the point feasible.
    double t = kLevelLowerBound;
    for (const RowRecord& row : state.Rows) {
      if (row.Kind != RowKind::Open) continue;
      double x = 0;
      for (int i = 0; i < state.Players; ++i)
        if (row.Members.Has(i)) x += state.StartPoint[i];
      t = std::max(t, row.Value - x);
    }
    state.StartPoint.push_back(t);
    lp.StartFrom(state.StartPoint);
    state.StartPoint.clear();
    result.LpSeconds += SecondsSince(clock);
  }
}

// Constraint generation for one LP: solve, ask the oracle for violated coalitions, add
// them, until the oracle finds none. False when the LP library fails or the caller
// cancels (result says why).
bool GenerateConstraints(SequenceState& state, LpEngine& lp, const CoalitionValues& values,
                         const Options& options, Oracle& oracle, int batch, Result& result) {
  if (!state.Seeds.empty()) SeedRows(state, lp, values, result);
  while (true) {
    const std::optional<LpOutcome> solved = SolveRound(lp, options, result);
    if (!solved) return false;
    const LpOutcome outcome = *solved;
    if (outcome != LpOutcome::Optimal || !ReadSolution(state, lp)) {
      FailLp(outcome, result);
      return false;
    }
    if (options.Progress) {
      options.Progress({result.LpCount, result.Rounds, lp.RowCount(), Rank(state.Fixed),
                        state.Level * state.Scale});
    }
    OracleQuery query;
    query.Payoffs = state.Point;
    query.Threshold = (state.Level + kViolationTolerance) * state.Scale;
    query.MaxCount = batch;
    query.Settled = &state.Settled;
    query.PerCapita = state.PerCapita;
    std::vector<Coalition> fresh;
    const auto clock = std::chrono::steady_clock::now();
    const std::int64_t cutShortBefore = oracle.Counters().CutShort;
    std::vector<Violation> found = oracle.MostViolated(query);
    result.OracleSeconds += SecondsSince(clock);
    if (found.empty() && oracle.Counters().CutShort > cutShortBefore) result.OracleCutShort = true;
    for (Violation& v : found) {
      if (!state.OpenRows.contains(v.Members)) fresh.push_back(std::move(v.Members));
    }
    if (fresh.empty()) return true;
    DropSlackRows(state.Rows, state.OpenRows, lp);
    result.GeneratedRows += static_cast<long long>(fresh.size());
    AddOpenRows(state, lp, values, fresh);
  }
}

// Fixing at the optimum of LP k: the open rows of positive dual (at least the one of the
// largest dual) and the players at their bound of positive reduced cost are tight in every
// optimal solution. Each fixed row becomes an equality at t_k when it raises the rank; open
// rows that the fixed rows now settle have a constant excess and leave.
void FixTightRows(SequenceState& state, LpEngine& lp, const Options& options, Result& result) {
  const int n = state.Players;
  const double level = state.Level;
  result.LpLevels.push_back(level * state.Scale);
  result.Fixed.CoalitionsAtLevel.emplace_back();
  std::vector<Coalition>& fixedNow = result.Fixed.CoalitionsAtLevel.back();
  const std::vector<double> duals(lp.RowDuals().begin(), lp.RowDuals().end());
  const std::vector<double> reduced(lp.ReducedCosts().begin(), lp.ReducedCosts().end());
  const std::vector<double> y(lp.ColumnValues().begin(), lp.ColumnValues().end());

  std::vector<int> doomed;
  std::vector<LpRow> replacements;
  std::vector<RowRecord> replacementRecords;
  int best = -1;
  for (std::size_t r = 0; r < state.Rows.size(); ++r) {
    if (state.Rows[r].Kind != RowKind::Open) continue;
    if (best < 0 || duals[r] > duals[best]) best = static_cast<int>(r);
  }
  for (std::size_t r = 0; r < state.Rows.size(); ++r) {
    RowRecord& row = state.Rows[r];
    if (row.Kind != RowKind::Open) continue;
    if (!(duals[r] > kFixingDualTolerance) && static_cast<int>(r) != best) continue;
    fixedNow.push_back(row.Members);
    doomed.push_back(static_cast<int>(r));
    state.OpenRows.erase(row.Members);
    if (AddRow(state.Fixed, row.Members)) {
      const double rhs = row.Value - (state.PerCapita ? row.Members.Size() : 1) * level;
      replacements.push_back(CoalitionRow(state, row.Members, false, rhs, rhs, RowStart::AtBound));
      replacementRecords.push_back({row.Members, RowKind::Fixed, rhs, 0});
    }
  }
  if (!options.Prenucleolus) {
    for (int i = 0; i < n; ++i) {
      if (state.PlayerFixed[i]) continue;
      if (reduced[i] > kFixingDualTolerance && y[i] - state.LowerBounds[i] <= kViolationTolerance) {
        state.PlayerFixed[i] = 1;
        result.Fixed.PlayersAtLowerBound.push_back(i);
        AddPlayerRow(state.Fixed, i);
        lp.SetColumnBounds(i, state.LowerBounds[i], state.LowerBounds[i]);
      }
    }
  }
  ++result.LpCount;
  RefreshDirections(state.Fixed, state.Settled, state.Random, 2);
  // The random directions decide as the oracles do, at a fraction of the exact test's cost.
  std::vector<char> leaving(state.Rows.size(), 0);
  for (int r : doomed) leaving[r] = 1;
  for (std::size_t r = 0; r < state.Rows.size(); ++r) {
    RowRecord& row = state.Rows[r];
    if (row.Kind != RowKind::Open || leaving[r]) continue;
    if (state.Settled.IsSettled(row.Members)) {
      state.OpenRows.erase(row.Members);
      doomed.push_back(static_cast<int>(r));
    }
  }
  std::sort(doomed.begin(), doomed.end());
  DeleteRows(state.Rows, lp, doomed);
  lp.AddRows(replacements);
  for (RowRecord& record : replacementRecords) state.Rows.push_back(std::move(record));
}

// The point and levels from the fixed equations when they agree with the LP's vertex (the
// vertex carries the library's round-off), round-off around zero snapped to 0, and the
// levels with equal consecutive ones merged.
void FinishPoint(const SequenceState& state, const CoalitionValues& values, Result& result) {
  const int n = state.Players;
  result.Payoffs = state.Point;
  std::vector<long double> polished;
  if (SolveFixedEquations(result.Fixed, values, state.Scale, state.LowerBounds, polished)) {
    bool close = true;
    for (int i = 0; i < n; ++i)
      close = close && std::fabs(polished[i] * state.Scale - state.Point[i]) <= kPolishDistance * state.Scale;
    for (int k = 0; k < result.LpCount; ++k)
      close = close && std::fabs(polished[n + k] * state.Scale - result.LpLevels[k]) <= kPolishDistance * state.Scale;
    if (close) {
      for (int i = 0; i < n; ++i) result.Payoffs[i] = static_cast<double>(polished[i] * state.Scale);
      for (int k = 0; k < result.LpCount; ++k)
        result.LpLevels[k] = static_cast<double>(polished[n + k] * state.Scale);
    }
  }
  // Never printed as -0.
  for (double& x : result.Payoffs)
    if (std::fabs(x) <= kZeroSnap * state.Scale) x = 0;
  for (double& t : result.LpLevels)
    if (std::fabs(t) <= kZeroSnap * state.Scale) t = 0;
  result.Fixed.Payoffs = result.Payoffs;
  for (double t : result.LpLevels) {
    if (result.Levels.empty() ||
        std::fabs(result.Levels.back() - t) > kLevelMergeTolerance * state.Scale) {
      result.Levels.push_back(t);
    }
  }
}

// The proportional point as the sequence's one LP, solved by its duals.
void TakeProportionalPoint(ProportionalPoint point, Result& result) {
  result.Payoffs = point.Payoffs;
  result.LpLevels = {point.Level};
  result.Levels = {point.Level};
  result.LpCount = 1;
  result.GeneratedRows = static_cast<long long>(point.Coalitions.size());
  result.Fixed.CoalitionsAtLevel = {std::move(point.Coalitions)};
  result.Fixed.ProportionalDuals = std::move(point.Duals);
  result.Fixed.Payoffs = std::move(point.Payoffs);
}

}  // namespace

Result Solve(const Game& game, const Options& options, Oracle& oracle) {
  Result result;
  const int n = game.Players;
  const CoalitionValues values(game);
  result.Fixed.Prenucleolus = options.Prenucleolus;
  result.Fixed.PerCapita = options.PerCapita;
  if (options.PerCapita && game.Kind == GameKind::Voting) {
    result.Status = SolveStatus::LpFailed;
    result.Message = "the per-capita nucleolus of a voting game needs its value table";
    return result;
  }

  if (n == 1) {
    result.Payoffs = {values.Grand()};
    result.Fixed.Payoffs = result.Payoffs;
    return result;
  }

  SequenceState state;
  state.Players = n;
  state.LevelColumn = n;
  state.PerCapita = options.PerCapita;
  state.Scale = values.Scale();
  state.LowerBounds.resize(n);
  state.PlayerFixed.assign(n, 0);
  state.Point.assign(n, 0.0);
  for (int i = 0; i < n; ++i) state.LowerBounds[i] = values.Singleton(i) / state.Scale;
  std::unique_ptr<LpEngine> lp = SetUpSequence(state, game, values, options);
  if (options.ProportionalPoint && !state.StartPoint.empty()) {
    const auto clock = std::chrono::steady_clock::now();
    // A yes to the solve's question ends the solve here, as it would a round.
    bool stopped = false;
    const std::function<bool()> poll = [&] { return stopped = options.Cancelled && options.Cancelled(); };
    std::optional<ProportionalPoint> point = FindProportionalPoint(game, state.Seeds, poll);
    result.LpSeconds += SecondsSince(clock);
    if (stopped) {
      result.Status = SolveStatus::Cancelled;
      return result;
    }
    if (point) {
      TakeProportionalPoint(std::move(*point), result);
      return result;
    }
  }

  const int batch = options.OracleBatch > 0 ? options.OracleBatch
                    : oracle.Batch() > 0 ? oracle.Batch()
                    : game.Kind == GameKind::Voting && game.IntegerWeights ? kOracleBatchWeightProgramme
                                                                           : kOracleBatch;
  const int lpLimit = 4 * n + 8;  // each LP raises the rank; this only guards a fault
  while (Rank(state.Fixed) < n) {
    if (result.LpCount >= lpLimit) {
      result.Status = SolveStatus::LpFailed;
      result.Message = "the LP sequence made no progress";
      return result;
    }
    if (!GenerateConstraints(state, *lp, values, options, oracle, batch, result)) return result;
    FixTightRows(state, *lp, options, result);
  }
  FinishPoint(state, values, result);
  result.Iterations = lp->Iterations();
  return result;
}

Result Solve(const Game& game, const Options& options) {
  if (game.Rule) {
    std::unique_ptr<Oracle> oracle = MakeRulesOracle(game);
    return Solve(game, options, *oracle);
  }
  if (game.Kind == GameKind::Voting && options.TypedPlayers && !options.PerCapita) {
    if (const std::optional<PlayerTypes> types = TypesWorthUsing(game)) return SolveTyped(game, options, *types);
    if (std::optional<Result> proportional = SolveProportionalPastTables(game, options)) return std::move(*proportional);
  }
  // Past it the per-player sequence's rows and weight tables grow with the players.
  if (game.Kind == GameKind::Voting && game.Players > kMaxPerPlayerVotingPlayers) {
    throw std::invalid_argument("a voting game of more than " + std::to_string(kMaxPerPlayerVotingPlayers) +
                                " players is solved over its players of equal weight alone, and this one has " +
                                WhyNotTyped(game));
  }
  std::unique_ptr<Oracle> oracle =
      game.Kind == GameKind::Voting ? MakeVotingOracle(game) : MakeGeneralOracle(game);
  return Solve(game, options, *oracle);
}

}  // namespace nucleolus
