#include "sequence/typed_sequence.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "certify/kohlberg_types.hpp"
#include "certify/proportional_types.hpp"
#include "game/rounding.hpp"
#include "oracles/quota_counts.hpp"
#include "sequence/lp/tight_duals.hpp"
#include "sequence/lp_round.hpp"
#include "sequence/row_store.hpp"

namespace nucleolus {
namespace {

struct CountsHash {
  std::size_t operator()(const Counts& c) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::int32_t v : c) h = (h ^ static_cast<std::uint32_t>(v)) * 0xbf58476d1ce4e5b9ULL;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};

using TypedRow = RowRecord<Counts>;

struct TypedState {
  const PlayerTypes* Types = nullptr;
  int T = 0;                          // types; y_t is column t, the level column T
  std::vector<double> LowerBounds;    // v({i}) of a member, [type]
  std::vector<char> TypeFixed;
  std::vector<TypedRow> Rows;
  std::unordered_set<Counts, CountsHash> OpenRows;
  CountSpace Fixed;
  std::vector<double> Point;          // y of the last solve
  double Level = 0;
  // The LP's unit, 1 / Scale of a payoff: its rows' right-hand sides and bounds are Scale
  // times the game's, and so are the rows' Value. CLP's tolerances are absolute in its own
  // scaling, where a row of counts in the hundreds comes out violated by 2e-7 at 10,000
  // players (payoffs near 10^-4) and the exact point of the fixed rows, so close to the
  // LP's, has a count vector above the level; in units of 1 / n that is 2e-3, past them.
  double Scale = 1;
};

// v(N) = 1 and v(empty) = 0 whatever the weights.
double ValueOf(const PlayerTypes& types, const Counts& c) {
  if (types.Proper(c)) return types.Wins(c) ? 1.0 : 0.0;
  return std::all_of(c.begin(), c.end(), [](std::int32_t v) { return v == 0; }) ? 0.0 : 1.0;
}

LpRow CountRow(const TypedState& state, const Counts& c, bool withLevel, double lower, double upper,
               RowStart start) {
  LpRow row;
  for (int t = 0; t < state.T; ++t) {
    if (c[t] == 0) continue;
    row.Columns.push_back(t);
    row.Coefficients.push_back(static_cast<double>(c[t]));
  }
  if (withLevel) {
    row.Columns.push_back(state.T);
    row.Coefficients.push_back(1.0);
  }
  row.Lower = lower;
  row.Upper = upper;
  row.Start = start;
  return row;
}

void AddOpenRows(TypedState& state, LpEngine& lp, const std::vector<Counts>& fresh) {
  std::vector<LpRow> rows;
  for (const Counts& c : fresh) {
    if (!state.OpenRows.insert(c).second) continue;
    const double v = ValueOf(*state.Types, c) * state.Scale;
    rows.push_back(CountRow(state, c, true, v, kLpInfinity, RowStart::Basic));
    state.Rows.push_back({c, RowKind::Open, v, 0});
  }
  lp.AddRows(rows);
}

// Columns, the grand row m.y = 1, and seeds: one member of each type and its complement.
std::unique_ptr<LpEngine> SetUp(TypedState& state, const Options& options) {
  const PlayerTypes& types = *state.Types;
  const int T = state.T;
  LpColumns columns;
  for (int t = 0; t < T; ++t) {
    columns.Lower.push_back(options.Prenucleolus ? -kLpInfinity : state.LowerBounds[t] * state.Scale);
    columns.Upper.push_back(kLpInfinity);
    columns.Cost.push_back(0.0);
  }
  columns.Lower.push_back(kLevelLowerBound * state.Scale);
  columns.Upper.push_back(kLpInfinity);
  columns.Cost.push_back(1.0);
  std::unique_ptr<LpEngine> lp = MakeLpEngine(options.Library, columns, options.WarmStart);
  if (options.Cancelled) lp->SetCancelled(options.Cancelled);
  Counts grand(types.Size.begin(), types.Size.end());
  const LpRow row = CountRow(state, grand, false, state.Scale, state.Scale, RowStart::Basic);
  lp->AddRows(std::span<const LpRow>(&row, 1));
  state.Rows.push_back({grand, RowKind::Grand, state.Scale, 0});
  state.Fixed = CountSpace(T);
  state.Fixed.Add(grand);
  std::vector<Counts> seeds;
  for (int t = 0; t < T; ++t) {
    Counts single(T, 0), rest = grand;
    single[t] = 1;
    rest[t] -= 1;
    seeds.push_back(single);
    seeds.push_back(rest);
  }
  AddOpenRows(state, *lp, seeds);
  return lp;
}

bool Generate(TypedState& state, LpEngine& lp, const Options& options, CountOracle& oracle, int batch,
              Result& result) {
  while (true) {
    const std::optional<LpOutcome> solved = SolveRound(lp, options, result);
    if (!solved) return false;
    const LpOutcome outcome = *solved;
    const std::span<const double> y = lp.ColumnValues();
    if (outcome == LpOutcome::Optimal) {
      state.Level = y[state.T] / state.Scale;
      for (int t = 0; t < state.T; ++t) state.Point[t] = y[t] / state.Scale;
    }
    if (outcome != LpOutcome::Optimal || !std::isfinite(state.Level)) {
      FailLp(outcome, result);
      return false;
    }
    if (options.Progress)
      options.Progress({result.LpCount, result.Rounds, lp.RowCount(), state.Fixed.Rank(), state.Level});
    const auto clock = std::chrono::steady_clock::now();
    bool cutShort = false;
    // The first LP (the least core) takes every count vector: those proportional to m lie
    // in the span of the grand row but are proper coalitions all the same (with one type,
    // every one), and their excess bounds the level.
    const CountSpace* settled = result.LpCount == 0 ? nullptr : &state.Fixed;
    std::vector<CountViolation> found =
        oracle.MostViolated(state.Point, state.Level + kViolationTolerance, batch, settled, cutShort);
    result.OracleSeconds += SecondsSince(clock);
    if (found.empty() && cutShort) result.OracleCutShort = true;
    std::vector<Counts> fresh;
    for (CountViolation& v : found)
      if (!state.OpenRows.contains(v.Members)) fresh.push_back(std::move(v.Members));
    if (fresh.empty()) return true;
    DropSlackRows(state.Rows, state.OpenRows, lp);
    result.GeneratedRows += static_cast<long long>(fresh.size());
    AddOpenRows(state, lp, fresh);
  }
}

// As the per-player sequence: rows of positive dual (at least the largest), and types at
// their bound of positive reduced cost, are tight in every optimum.
void FixTight(TypedState& state, LpEngine& lp, const Options& options, TypedStructure& typed, Result& result) {
  const double level = state.Level;
  result.LpLevels.push_back(level);
  typed.CountsAtLevel.emplace_back();
  std::vector<Counts>& fixedNow = typed.CountsAtLevel.back();
  const std::vector<double> duals(lp.RowDuals().begin(), lp.RowDuals().end());
  const std::vector<double> reduced(lp.ReducedCosts().begin(), lp.ReducedCosts().end());
  const std::vector<double>& y = state.Point;
  std::vector<int> doomed;
  std::vector<LpRow> replacements;
  std::vector<TypedRow> records;
  int best = -1;
  for (std::size_t r = 0; r < state.Rows.size(); ++r)
    if (state.Rows[r].Kind == RowKind::Open && (best < 0 || duals[r] > duals[best])) best = static_cast<int>(r);
  for (std::size_t r = 0; r < state.Rows.size(); ++r) {
    TypedRow& row = state.Rows[r];
    if (row.Kind != RowKind::Open) continue;
    if (!(duals[r] > kFixingDualTolerance) && static_cast<int>(r) != best) continue;
    fixedNow.push_back(row.Members);
    doomed.push_back(static_cast<int>(r));
    state.OpenRows.erase(row.Members);
    if (state.Fixed.Add(row.Members)) {
      const double rhs = row.Value - level * state.Scale;
      replacements.push_back(CountRow(state, row.Members, false, rhs, rhs, RowStart::AtBound));
      records.push_back({row.Members, RowKind::Fixed, rhs, 0});
    }
  }
  if (!options.Prenucleolus) {
    for (int t = 0; t < state.T; ++t) {
      if (state.TypeFixed[t]) continue;
      if (reduced[t] > kFixingDualTolerance && y[t] - state.LowerBounds[t] <= kViolationTolerance) {
        state.TypeFixed[t] = 1;
        typed.TypesAtLowerBound.push_back(t);
        state.Fixed.AddUnit(t);
        lp.SetColumnBounds(t, state.LowerBounds[t] * state.Scale, state.LowerBounds[t] * state.Scale);
      }
    }
  }
  ++result.LpCount;
  std::vector<char> leaving(state.Rows.size(), 0);
  for (int r : doomed) leaving[r] = 1;
  for (std::size_t r = 0; r < state.Rows.size(); ++r) {
    TypedRow& row = state.Rows[r];
    if (row.Kind != RowKind::Open || leaving[r]) continue;
    if (state.Fixed.IsSettled(row.Members)) {
      state.OpenRows.erase(row.Members);
      doomed.push_back(static_cast<int>(r));
    }
  }
  std::sort(doomed.begin(), doomed.end());
  DeleteRows(state.Rows, lp, doomed);
  lp.AddRows(replacements);
  for (TypedRow& record : records) state.Rows.push_back(std::move(record));
}

// The point w / W with its cover of count vectors of weight Q (certify/proportional_types.hpp),
// when the draws hold one, and no LP at all; nothing otherwise, and the sequence runs.
std::optional<Result> ProportionalPoint(const Options& options, const PlayerTypes& types) {
  // Tables of shuffled type orders, so that no type is always the last to fill in, and
  // draws per table for a few times T rows in all.
  constexpr int kTables = 4;
  constexpr int kDrawsPerType = 2;
  constexpr std::uint64_t kSeed = 0x9e3779b97f4a7c15ULL;
  // |sum_r p_r c_r - m| at most this: the exact basis weights then differ from p by rounding.
  constexpr double kCoverResidual = 1e-7;
  const int T = types.Count();
  if (!options.Prenucleolus && types.Weight.front() >= types.Quota) return std::nullopt;
  const auto clock = std::chrono::steady_clock::now();
  const std::optional<std::vector<Counts>> drawn = DrawQuotaCounts(types, kTables, kDrawsPerType * T + 8, kSeed);
  if (!drawn || static_cast<int>(drawn->size()) < T) return std::nullopt;
  // sum_c p_c c = m with sum_c p_c = W / Q > 1 needs, for each type, a draw with some of its
  // members and one without all of them: without, no Newton's method.
  for (int t = 0; t < T; ++t) {
    bool some = false, notAll = false;
    for (const Counts& c : *drawn) some = some || c[t] > 0, notAll = notAll || c[t] < types.Size[t];
    if (!some || !notAll) return std::nullopt;
  }
  std::vector<std::vector<int>> columns(drawn->size());
  std::vector<std::vector<double>> values(drawn->size());
  std::vector<TightRow> rows;
  for (std::size_t r = 0; r < drawn->size(); ++r) {
    for (int t = 0; t < T; ++t) {
      if ((*drawn)[r][t] == 0) continue;
      columns[r].push_back(t);
      values[r].push_back(static_cast<double>((*drawn)[r][t]));
    }
    rows.push_back({columns[r], values[r], false});
  }
  const std::vector<double> m(types.Size.begin(), types.Size.end());
  // A yes to the solve's question ends the solve here, as it would a round.
  bool stopped = false;
  const std::function<bool()> poll = [&] { return stopped = options.Cancelled && options.Cancelled(); };
  const std::optional<std::vector<double>> duals = InteriorDuals(T, rows, m, kCoverResidual, poll);
  if (stopped) {
    Result cancelled;
    cancelled.Status = SolveStatus::Cancelled;
    return cancelled;
  }
  if (!duals || std::any_of(duals->begin(), duals->end(), [](double p) { return !(p > 0); })) return std::nullopt;
  std::string reason;
  std::optional<ProportionalCover> cover = ProportionalCoverOf(types, *drawn, *duals, options.Prenucleolus, reason);
  if (!cover) return std::nullopt;

  // The sequence's one LP, solved by its duals, as on the per-player path.
  Result result;
  result.LpCount = 1;
  result.OracleSeconds = SecondsSince(clock);
  const Certificate exact = ProportionalCertificate(types);
  result.LpLevels = result.Levels = {NearestDouble(exact.Levels.front())};
  for (const mpq_class& x : exact.Payoffs) result.Payoffs.push_back(NearestDouble(x));
  auto typed = std::make_shared<TypedStructure>();
  typed->Types = types;
  typed->CountsAtLevel.push_back(std::move(cover->Rows));
  typed->ProportionalWeights = std::move(cover->Weights);
  result.Fixed.Prenucleolus = options.Prenucleolus;
  result.Fixed.Payoffs = result.Payoffs;
  result.Fixed.Typed = std::move(typed);
  return result;
}

// Below this the per-player sequence takes well under a second and keeps its answers
// (the same payoffs, often in more LPs) as they were.
constexpr int kTypesFromPlayers = 40;

// Measured (typed_bench --one N K pp, and weights 1..W at 1000 players): the typed solve
// and check grow with the types squared, the per-player sequence (seeded from a dual
// feasible basis, its exact point lifted) with the players cubed. About even at 300
// players of 50 types (0.48 s against 0.55 s) and 500 of 100 (2.1 s against 2.2 s);
// typed won at 1000 of 100 (7.8 s against 21.5 s), per-player at 1000 of 160 and 198
// (17-20 s against 40 s and 61 s). A few types are typed at fewer players each: of 8 games
// of 41-46 players of 6-8 weights in 10^4..10^5, typed took 0.3-0.7 s each; per player
// 1.6-3.4 s, and 3 exited 3 after 22-25 s.
constexpr int kPlayersPerType = 8;
constexpr int kFewTypes = 8;

bool ManyPlayersPerType(int types, int players) { return kPlayersPerType * types <= players; }

}  // namespace

std::optional<PlayerTypes> TypesWorthUsing(const Game& game) {
  if (game.Players < kTypesFromPlayers) return std::nullopt;
  std::optional<PlayerTypes> types = TypesThatFit(game);
  if (!types || !(ManyPlayersPerType(types->Count(), game.Players) || types->Count() <= kFewTypes)) return std::nullopt;
  return types;
}

std::optional<PlayerTypes> TypesThatFit(const Game& game) {
  std::optional<PlayerTypes> types = MakePlayerTypes(game);
  if (!types || types->Count() >= game.Players) return std::nullopt;
  // Past the tables, weights of any size when the count vectors are few enough to list.
  if (CountTableCells(*types) > kTypedMaxTableCells && !CountsEnumerable(*types)) return std::nullopt;
  return types;
}

std::string WhyNotTyped(const Game& game) {
  const std::string players = std::to_string(game.Players) + " players";
  const std::optional<PlayerTypes> types = MakePlayerTypes(game);
  if (!types) return players + " and weights that are not integers of at most 62 bits at their common denominator";
  const int T = types->Count();
  if (!ManyPlayersPerType(T, game.Players))
    return players + " of " + std::to_string(T) + " distinct weights (at most one per " +
           std::to_string(kPlayersPerType) + " players)";
  return players + " of " + std::to_string(T) + " distinct weights whose count tables need " +
         std::to_string(CountTableCells(*types)) + " cells (the distinct weights plus 1, times twice the quota plus 1; at most " + std::to_string(kTypedMaxTableCells) + ")";
}

std::optional<Result> SolveProportionalPastTables(const Game& game, const Options& options) {
  if (game.Players < kTypesFromPlayers) return std::nullopt;
  const std::optional<PlayerTypes> types = MakePlayerTypes(game);
  if (!types || !ManyPlayersPerType(types->Count(), game.Players)) return std::nullopt;
  return ProportionalPoint(options, *types);
}

Result SolveTyped(const Game& game, const Options& options, const PlayerTypes& types) {
  if (std::optional<Result> proportional = ProportionalPoint(options, types)) return std::move(*proportional);
  Result result;
  result.Fixed.Prenucleolus = options.Prenucleolus;
  auto typed = std::make_shared<TypedStructure>();
  typed->Types = types;
  TypedState state;
  state.Types = &typed->Types;
  state.T = types.Count();
  for (int t = 0; t < state.T; ++t) state.LowerBounds.push_back(types.Weight[t] >= types.Quota ? 1.0 : 0.0);
  state.TypeFixed.assign(state.T, 0);
  state.Point.assign(state.T, 0.0);
  state.Scale = std::exp2(std::ceil(std::log2(static_cast<double>(game.Players))));
  std::unique_ptr<LpEngine> lp = SetUp(state, options);
  CountOracle oracle(typed->Types);
  const int batch = options.OracleBatch > 0 ? options.OracleBatch : kOracleBatchWeightProgramme;
  const int lpLimit = 4 * state.T + 8;
  // At least one LP, for the least core's level even when m alone fixes the point (one type).
  while (state.Fixed.Rank() < state.T || result.LpCount == 0) {
    if (result.LpCount >= lpLimit) {
      result.Status = SolveStatus::LpFailed;
      result.Message = "the LP sequence made no progress";
      return result;
    }
    if (!Generate(state, *lp, options, oracle, batch, result)) return result;
    FixTight(state, *lp, options, *typed, result);
  }
  result.Iterations = lp->Iterations();
  // The fixed equations' exact solution is the point the LPs approximate; when they do
  // not determine one, the LP's vertex stays and the certification says why.
  std::vector<double> y = state.Point;
  std::string reason;
  std::vector<mpq_class> levels;
  const std::vector<mpq_class> exact = TypedExactPoint(*typed, reason, &levels);
  if (!exact.empty()) {
    bool close = true;
    for (int t = 0; t < state.T; ++t) close = close && std::fabs(NearestDouble(exact[t]) - y[t]) <= kPolishDistance;
    if (close) {
      for (int t = 0; t < state.T; ++t) y[t] = NearestDouble(exact[t]);
      for (int k = 0; k < result.LpCount && k < static_cast<int>(levels.size()); ++k)
        result.LpLevels[k] = NearestDouble(levels[k]);
    }
  }
  result.Payoffs.resize(game.Players);
  for (int i = 0; i < game.Players; ++i) {
    const double x = y[types.TypeOf[i]];
    result.Payoffs[i] = std::fabs(x) <= kZeroSnap ? 0.0 : x;
  }
  for (double& t : result.LpLevels)
    if (std::fabs(t) <= kZeroSnap) t = 0;
  for (double t : result.LpLevels)
    if (result.Levels.empty() || std::fabs(result.Levels.back() - t) > kLevelMergeTolerance) result.Levels.push_back(t);
  result.Fixed.Payoffs = result.Payoffs;
  for (int t : typed->TypesAtLowerBound)
    for (int i : typed->Types.Members[t]) result.Fixed.PlayersAtLowerBound.push_back(i);
  std::sort(result.Fixed.PlayersAtLowerBound.begin(), result.Fixed.PlayersAtLowerBound.end());
  result.Fixed.Typed = std::move(typed);
  return result;
}

}  // namespace nucleolus
