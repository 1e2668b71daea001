#include <span>

#include "equality_span.hpp"
#include "solver.hpp"
#include "tolerances.hpp"

namespace karvos {
namespace {

// The solutions of one call, one per feasible branch in the order the branches are made.
struct SolutionList {
  int n = 0;
  std::vector<int> Solutions;                // Loes_Array: n members (1/0) per solution
  std::vector<long double> SolutionPayoffs;  // z_Array: x(S)
  std::vector<long double> SolutionWeights;  // z_Array: w(S)
  std::vector<int> SolutionFixCount;         // AnzFix_Array: players 1..t fixed by the branch
  std::vector<int> SolutionTaken;            // -2 once recorded in CandidateRows
  std::vector<int> SolutionInLp;             // -3 when the solution is a row of the LP

  int Count() const { return static_cast<int>(SolutionPayoffs.size()); }
  int* Members(int c) { return Solutions.data() + static_cast<std::size_t>(c) * n; }
  const int* Members(int c) const { return Solutions.data() + static_cast<std::size_t>(c) * n; }
  int Append() {
    Solutions.resize(Solutions.size() + static_cast<std::size_t>(n), 0);
    SolutionPayoffs.push_back(0.0L);
    SolutionWeights.push_back(0.0L);
    SolutionFixCount.push_back(0);
    SolutionTaken.push_back(0);
    SolutionInLp.push_back(0);
    return Count() - 1;
  }
};

// True when one of rows 1..lastRow of the LP holds exactly this member pattern in its
// player columns; all rows by default, the open ones with lastRow = GeRowCount.
template <class Members>
bool IsLpRow(const LpState& state, const Members& members, int lastRow = -1) {
  const int n = state.PlayerCount;
  for (int r = 1; r <= (lastRow < 0 ? state.RowCount : lastRow); ++r) {
    const long double* row = state.ConstraintRows[r];
    bool equal = true;
    for (int i = 1; i <= n && equal; ++i) {
      equal = row[i] == static_cast<long double>(members[i - 1] == 1 ? 1 : 0);
    }
    if (equal) return true;
  }
  return false;
}

void GrowCandidateRows(LpState& state) {
  const std::size_t rows = static_cast<std::size_t>(state.CandidateLimit);
  state.CandidateRows.resize(rows);
  for (auto& row : state.CandidateRows) row.resize(static_cast<std::size_t>(state.PlayerCount) + 3, 0.0);
  state.InLpMarks.resize(rows, 0);
}

// The first entry is marked when S* is violated and is already a row of the LP. The
// literal steps never set it back, so a mark from an earlier LP stays and the proposal
// can skip S* for a row of the LP; the sound steps set it anew for every LP.
void MarkViolatedKnapsackCoalition(LpState& state) {
  const bool inLp = IsLpRow(state, state.KnapsackCoalition);
  const bool violated = state.LpValue - state.CandidateRows[0][0] > kTolerance;
  if (!state.Literal()) state.InLpMarks[0] = inLp ? kInLpMark : 0;
  if (violated && inLp) {
    state.InLpMarks[0] = kInLpMark;
    if (state.EqRowCount == 1 && state.CandidateLimit == 1) {
      state.CandidateLimit = 2;
      GrowCandidateRows(state);
    }
  }
  state.FirstMarkStale = (state.InLpMarks[0] == kInLpMark) != inLp;
}

// InLpMarks[r], counting a read of a stale first entry.
int Mark(LpState& state, int r) {
  if (r == 1 && state.FirstMarkStale) state.Faults.StaleFirstMark += 1;
  return state.InLpMarks[r - 1];
}

// The branches of the current coalition (fix count s): branch t keeps players 1..t - 1,
// flips player t and leaves players t + 1..n to the oracle.
void Branch(LpState& state, SolutionList& list, int s) {
  const int n = state.PlayerCount;
  const int q = state.ItemQuota;
  const auto& w = state.ItemWeights;
  const auto& p = state.PayoffValues;
  const auto& current = state.CurrentCoalition;
  for (int j = 1; j <= n - s; ++j) {
    const int t = s + j;
    int fixedWeight = 0;
    double fixedPayoff = 0.0;
    for (int i = 1; i <= t; ++i) {
      const bool member = i < t ? current[i - 1] == 1 : current[i - 1] != 1;
      if (member) {
        fixedWeight += w[i - 1];
        fixedPayoff = static_cast<double>(static_cast<long double>(fixedPayoff) + p[i - 1]);
      }
    }
    int freeWeight = 0;
    for (int i = t + 1; i <= n; ++i) freeWeight += w[i - 1];
    const long long cap = static_cast<long long>(freeWeight) - (static_cast<long long>(q) - fixedWeight);
    if (cap < 0) continue;

    const int c = list.Append();
    state.SolutionCount += 1;
    list.SolutionFixCount[c] = t;
    int* members = list.Members(c);
    for (int i = 1; i <= t; ++i) {
      members[i - 1] = i < t ? current[i - 1] : (current[i - 1] == 1 ? 0 : 1);
    }
    list.SolutionWeights[c] = fixedWeight;
    list.SolutionPayoffs[c] = fixedPayoff;
    if (t < n) {
      const int capacity = static_cast<int>(cap);
      state.BranchTable.Resize(n - t + 1, capacity + 1);
      KnapsackOracle(state, std::span<const int>(w).subspan(t), std::span<const double>(p).subspan(t),
                     capacity, n - t, state.BranchTable, freeWeight, state.KnapsackWeight,
                     state.KnapsackPayoff, state.CurrentCoalition, state.CandidateFill);
      for (int i = t + 1; i <= n; ++i) members[i - 1] = state.KnapsackCoalition[i - t - 1];
      list.SolutionWeights[c] += state.KnapsackWeight;
      list.SolutionPayoffs[c] += state.KnapsackPayoff;
    }
    if (IsLpRow(state, members)) list.SolutionInLp[c] = kInLpMark;
  }
}

// The cheapest open solution; with EqRowCount = 1 in its last pass a row of the LP does
// not displace the running best. Keeps runningBest and bestIndex when none is open.
void Select(const LpState& state, const SolutionList& list, double& runningBest, int& bestIndex) {
  for (int c = 0; c < list.Count(); ++c) {
    if (list.SolutionTaken[c] != kTakenMark) {
      runningBest = static_cast<double>(list.SolutionPayoffs[c]);
      bestIndex = c;
      break;
    }
  }
  const bool skipLpRows = state.EqRowCount == 1 && state.CandidateFill == state.CandidateLimit;
  for (int c = 0; c < list.Count(); ++c) {
    if (list.SolutionPayoffs[c] < runningBest && list.SolutionTaken[c] != kTakenMark &&
        !(skipLpRows && list.SolutionInLp[c] == kInLpMark)) {
      runningBest = static_cast<double>(list.SolutionPayoffs[c]);
      bestIndex = c;
    }
  }
}

bool AnyOpen(const SolutionList& list) {
  for (int taken : list.SolutionTaken) {
    if (taken != kTakenMark) return true;
  }
  return false;
}

void Record(LpState& state, SolutionList& list, int b, double runningBest, int& s) {
  const int n = state.PlayerCount;
  const int f = state.CandidateFill;
  s = list.SolutionFixCount[b];
  auto& row = state.CandidateRows[f - 1];
  row[0] = runningBest;
  row[1] = static_cast<double>(list.SolutionWeights[b]);
  row[2] = list.SolutionFixCount[b];
  const int* members = list.Members(b);
  for (int i = 1; i <= n; ++i) row[2 + i] = members[i - 1] == 1 ? 1.0 : 0.0;
  list.SolutionTaken[b] = kTakenMark;
  state.InLpMarks[f - 1] = list.SolutionInLp[b];
  for (int i = 1; i <= n; ++i) state.CurrentCoalition[i - 1] = members[i - 1];
}

// The reopened LP row of the last pass is chosen again: each pass from now on would
// record it and append its branches once more, since nothing that follows it is
// cheaper. The restart after 10 x n rows ends that; once no restart is left the
// literal steps never end (EndlessPass), and the sound ones close the row and choose
// among the rest. False when nothing is left to record.
bool EndRepeatedPass(LpState& state, SolutionList& list, double& runningBest, int& bestIndex) {
  if (state.RestartCount < state.PlayerCount) return true;
  state.Faults.RepeatedReopenedRow += 1;
  if (state.Literal()) {
    state.EndlessPass = true;
    return false;
  }
  list.SolutionTaken[bestIndex] = kTakenMark;
  if (!AnyOpen(list)) {
    state.CandidateLimit = state.CandidateFill - 1;
    return false;
  }
  Select(state, list, runningBest, bestIndex);
  return true;
}

void CopyCandidate(LpState& state, int row) {
  const auto& record = state.CandidateRows[row - 1];
  for (int i = 1; i <= state.PlayerCount; ++i) state.CandidateCoalition[i - 1] = record[2 + i];
}

// The proposal; CandidateCoalition keeps what it held when every listed row is marked.
void Propose(LpState& state) {
  const int L = state.CandidateLimit;
  state.CandidateValue = state.EqRowCount == 1 ? state.CandidateRows[0][0] : state.CandidateRows[L - 1][0];
  if (state.LpValue - state.CandidateValue > kTolerance && state.EqRowCount != 1 && Mark(state, L) == kInLpMark) {
    for (int r = 1; r <= L - 1; ++r) {
      if (Mark(state, r) != kInLpMark) {
        CopyCandidate(state, r);
        return;
      }
    }
    return;
  }
  CopyCandidate(state, L);
}

// One more coalition, the cheapest open one, recorded as a new last candidate row. False
// when every winning coalition is listed already.
bool ListOneMore(LpState& state, SolutionList& list, double& runningBest, int& bestIndex, int& s) {
  Branch(state, list, s);
  if (!AnyOpen(list)) return false;
  state.CandidateLimit += 1;
  GrowCandidateRows(state);
  Select(state, list, runningBest, bestIndex);
  Record(state, list, bestIndex, runningBest, s);
  state.CandidateFill += 1;
  return true;
}

// The coalitions a settled proposal stands for: from the cheapest listed on, the
// violated ones that are settled (their payoff sum is fixed) and not yet rows of the LP,
// up to the first violated one that is not settled or the first that is not violated.
// Each of them comes up in turn and is added and fixed, one more equality row each, before
// the sequence moves on. Counted up to limit + 1; the listing is left as it was found.
int TiedRowsAhead(LpState& state, SolutionList list, double runningBest, int bestIndex, int s,
                  const EqualitySpan& span, int limit) {
  const auto rows = state.CandidateRows;
  const auto marks = state.InLpMarks;
  const int candidateLimit = state.CandidateLimit, candidateFill = state.CandidateFill;
  const auto current = state.CurrentCoalition, knapsack = state.KnapsackCoalition;
  const int knapsackWeight = state.KnapsackWeight, solutionCount = state.SolutionCount;
  const long double knapsackPayoff = state.KnapsackPayoff;

  int tied = 0;
  for (int r = 1; tied <= limit; ++r) {
    if (r > state.CandidateLimit && !ListOneMore(state, list, runningBest, bestIndex, s)) break;
    const auto& row = state.CandidateRows[static_cast<std::size_t>(r - 1)];
    const auto members = row.begin() + 3;
    if (!(state.LpValue - row[0] > kTolerance)) break;
    if (IsLpRow(state, members)) continue;
    if (!span.Contains(members)) break;
    ++tied;
  }

  state.CandidateRows = rows;
  state.InLpMarks = marks;
  state.CandidateLimit = candidateLimit;
  state.CandidateFill = candidateFill;
  state.CurrentCoalition = current;
  state.KnapsackCoalition = knapsack;
  state.KnapsackWeight = knapsackWeight;
  state.KnapsackPayoff = knapsackPayoff;
  state.SolutionCount = solutionCount;
  return tied;
}

// With more than one equality row the k cheapest coalitions are listed, on the view that
// the fixed ones come first. Coalitions whose payoff sum the equality rows fix as well
// (tied at a level fixed before) are listed among them, and one of them may be proposed
// as violated. That is no fault: added, it holds the next LP at its old level and is
// fixed there, two LPs and one more equality row, and the sequence goes on to the same
// point. Both variants propose it. The sound steps part only where that path cannot end
// right:
// - the proposal is an open row of the LP already (every listed coalition is a row, and
//   the proposal is the one kept from before): the copy leaves the LP as it was, nothing
//   is gained, and the same proposal can come back without end (a copy of an equality
//   row is a settled proposal like the others: it holds the next LP at its level and is
//   fixed again);
// - the tied coalitions that would come up one at a time before the sequence moves on do
//   not fit in the row store: every start of the sequence meets the same tie, since it
//   does not depend on the order of the players, so a restart does not help.
// There they propose the first listed coalition that is neither settled nor a row of the
// LP, and list on, cheapest first, until there is one. When none is left, the equality
// rows fix the payoff sum of every winning coalition, and since these span all payoff
// vectors in a game without a veto player, they fix the point: it is the nucleolus,
// whatever the LP's value says.
void ProposeUnsettled(LpState& state, SolutionList& list, double& runningBest, int& bestIndex, int& s) {
  const EqualitySpan span(state);
  const bool openRow = IsLpRow(state, state.CandidateCoalition, state.GeRowCount);
  if (!openRow && !span.Contains(state.CandidateCoalition)) return;
  if (openRow) {
    state.Faults.SettledOpenRow += 1;
  } else {
    state.Faults.SettledProposal += 1;
    // The literal steps go on along the tie and meet it again at every proposal; once
    // counted, the listing ahead is not repeated for them.
    if (state.Literal() && state.Faults.TiedRowsOverflow > 0) return;
    const int room = kRowStoreRows - state.RowCount;
    if (TiedRowsAhead(state, list, runningBest, bestIndex, s, span, room) <= room) return;
    state.Faults.TiedRowsOverflow += 1;
  }
  if (state.Literal()) return;
  auto free = [&](int r) {
    const auto members = state.CandidateRows[r - 1].begin() + 3;
    return !span.Contains(members) && !IsLpRow(state, members);
  };
  auto violated = [&](int r) { return state.LpValue - state.CandidateRows[r - 1][0] > kTolerance; };
  // Equality rows of full rank fix every payoff sum: listing on could only walk through
  // all winning coalitions. Reached only where the steps part, as above; elsewhere the
  // tied coalitions are added one by one even at full rank, and the point comes out the
  // same.
  if (span.Rank() == state.PlayerCount) {
    state.CandidateValue = state.LpValue;
    state.SolutionUnique = true;
    return;
  }
  for (int r = 1; r <= state.CandidateLimit; ++r) {
    if (violated(r) && free(r)) {
      CopyCandidate(state, r);
      return;
    }
  }
  while (true) {
    if (!ListOneMore(state, list, runningBest, bestIndex, s)) {
      state.CandidateValue = state.LpValue;
      state.SolutionUnique = true;
      return;
    }
    const int L = state.CandidateLimit;
    if (free(L)) {
      state.CandidateValue = state.CandidateRows[L - 1][0];
      CopyCandidate(state, L);
      return;
    }
  }
}

}  // namespace

void KthBestCoalitions(LpState& state) {
  const int n = state.PlayerCount;
  state.CandidateCoalition.resize(static_cast<std::size_t>(n), 0.0);
  int s = 0;
  double runningBest = kInitialRunningBest;
  int bestIndex = -1;
  int reopened = -1;
  SolutionList list;
  list.n = n;

  MarkViolatedKnapsackCoalition(state);

  while (state.CandidateFill <= state.CandidateLimit) {
    if (state.CandidateLimit >= kRestartRowFactor * n && state.RestartCount < n) {
      RotateWeightsForRestart(state);
      return;
    }
    Branch(state, list, s);
    // Every winning coalition is listed already: the rows recorded so far are the
    // whole list, and the last of them is the costliest.
    if (!AnyOpen(list)) {
      state.CandidateLimit = state.CandidateFill - 1;
      break;
    }
    Select(state, list, runningBest, bestIndex);
    if (bestIndex == reopened && !EndRepeatedPass(state, list, runningBest, bestIndex)) {
      if (state.EndlessPass) return;
      break;
    }
    Record(state, list, bestIndex, runningBest, s);
    reopened = -1;
    if (state.EqRowCount == 1 && state.InLpMarks[state.CandidateFill - 1] == kInLpMark) {
      list.SolutionTaken[bestIndex] = 0;
      reopened = bestIndex;
      state.CandidateLimit += 1;
      GrowCandidateRows(state);
    }
    state.CandidateFill += 1;
  }
  Propose(state);
  if (state.EqRowCount != 1 && state.LpValue - state.CandidateValue > kTolerance) {
    ProposeUnsettled(state, list, runningBest, bestIndex, s);
  }
}

}  // namespace karvos
