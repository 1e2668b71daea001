#include "certify/kohlberg_types.hpp"

#include <algorithm>
#include <optional>
#include <random>

#include "certify/cancellation.hpp"
#include "certify/exact_lifting.hpp"
#include "certify/exact_lp.hpp"
#include "certify/kohlberg.hpp"
#include "certify/proportional_types.hpp"
#include "certify/rounded_counts.hpp"
#include "oracles/count_search.hpp"
#include "parallel/team.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

// Count vectors listed at most, over all levels checked: past it the ties are too many to
// list and the counting check (no listing) decides; below it listing is the quicker.
constexpr std::int64_t kMaxListed = 2'000;
// The per-player check that takes over where the counting check fails (its costs outgrow
// 128 bits), up to this many players (its cost grows with n times the quota, and its
// lattice with n).
constexpr int kPerPlayerCheckUpTo = 300;

mpq_class ExactValueOf(const PlayerTypes& types, const Counts& c) {
  if (types.Proper(c)) return types.Wins(c) ? 1 : 0;
  return std::all_of(c.begin(), c.end(), [](std::int32_t v) { return v == 0; }) ? 0 : 1;
}

// Reduced row echelon form over Q of rows [a | rhs].
struct RationalEchelon {
  int Columns = 0;
  std::vector<std::vector<mpq_class>> Rows;
  std::vector<int> Pivots;

  // 1 added, 0 dependent and consistent, -1 inconsistent.
  int Add(std::vector<mpq_class> row) {
    for (std::size_t j = 0; j < Rows.size(); ++j) {
      const int p = Pivots[j];
      if (sgn(row[p]) == 0) continue;
      const mpq_class f = row[p];
      for (int k = 0; k <= Columns; ++k)
        if (sgn(Rows[j][k]) != 0) row[k] -= f * Rows[j][k];
    }
    int p = -1;
    for (int k = 0; k < Columns && p < 0; ++k)
      if (sgn(row[k]) != 0) p = k;
    if (p < 0) return sgn(row[Columns]) == 0 ? 0 : -1;
    const mpq_class inv = 1 / row[p];
    for (int k = 0; k <= Columns; ++k) row[k] *= inv;
    for (auto& other : Rows) {
      if (sgn(other[p]) == 0) continue;
      const mpq_class f = other[p];
      for (int k = 0; k <= Columns; ++k)
        if (sgn(row[k]) != 0) other[k] -= f * row[k];
    }
    Rows.push_back(std::move(row));
    Pivots.push_back(p);
    return 1;
  }
};

// An integer basis of the vectors orthogonal to the count vectors added (and to m),
// kept a lattice basis by unimodular row operations (Euclid on the products with u).
struct OrthogonalBasis {
  int Types = 0;
  std::vector<std::vector<mpz_class>> Basis;

  explicit OrthogonalBasis(int types) : Types(types) {
    for (int t = 0; t < types; ++t) {
      Basis.emplace_back(types, mpz_class(0));
      Basis.back()[t] = 1;
    }
  }
  mpz_class Dot(const std::vector<mpz_class>& z, const Counts& c) const {
    mpz_class s = 0;
    for (int t = 0; t < Types; ++t)
      if (c[t] != 0) s += z[t] * c[t];
    return s;
  }
  bool Outside(const Counts& c) const {
    for (const auto& z : Basis)
      if (sgn(Dot(z, c)) != 0) return true;
    return false;
  }
  void Add(const Counts& c) {
    std::vector<mpz_class> dots(Basis.size());
    for (std::size_t j = 0; j < Basis.size(); ++j) dots[j] = Dot(Basis[j], c);
    while (true) {
      int pivot = -1, nonzero = 0;
      for (std::size_t j = 0; j < Basis.size(); ++j) {
        if (sgn(dots[j]) == 0) continue;
        ++nonzero;
        if (pivot < 0 || abs(dots[j]) < abs(dots[pivot])) pivot = static_cast<int>(j);
      }
      if (nonzero == 0) return;
      if (nonzero == 1) {
        Basis.erase(Basis.begin() + pivot);
        return;
      }
      for (std::size_t j = 0; j < Basis.size(); ++j) {
        if (static_cast<int>(j) == pivot || sgn(dots[j]) == 0) continue;
        mpz_class q;
        mpz_tdiv_q(q.get_mpz_t(), dots[j].get_mpz_t(), dots[pivot].get_mpz_t());
        for (int t = 0; t < Types; ++t)
          if (sgn(Basis[pivot][t]) != 0) Basis[j][t] -= q * Basis[pivot][t];
        dots[j] -= q * dots[pivot];
      }
    }
  }
};

bool FitsWide(const mpz_class& v) { return mpz_sizeinbase(v.get_mpz_t(), 2) <= 120; }

// The count vectors of excess >= d by a dynamic programming over (type, weight so far
// capped at Q), never listing them: per state the K least distinct partial payoff sums X,
// each with the least cost of its partial count vectors and how many there are (capped).
// A count vector of one of the K largest levels has its partial sum among the K least of
// its state, since every smaller partial sum there, completed the same way, gives a larger
// level; and a cheapest one among them can take the cheapest partial count vector of each
// sum. Taking k members of a type moves weight t - k w to t with X and cost up by k Y, k c:
// along one residue of t modulo w that is a window of m + 1 states, shifted by the linear
// term, merged by a two-stack queue (each list enters one aggregate and one merge out).
constexpr int kMaxEntries = 127;
constexpr std::uint32_t kCountCap = 1u << 30;

struct DpValue {
  Wide X = 0;
  Wide C = 0;
  std::uint32_t Count = 0;
};

// An entry on its way into a state: its value, and where it came from.
struct DpEntry {
  Wide X = 0;
  Wide C = 0;
  std::uint32_t Count = 0;
  std::int32_t Taken = 0;   // k, when the step does not tell it
  std::int64_t From = 0;    // state before
  std::uint8_t Index = 0;   // entry there
};

// The K least distinct X of two sorted lists; equal sums add their counts and keep the
// cheaper origin.
int MergeLists(const DpEntry* a, int la, const DpEntry* b, int lb, DpEntry* out, int K) {
  int ia = 0, ib = 0, len = 0;
  while (ia < la || ib < lb) {
    const bool fromA = ib >= lb || (ia < la && a[ia].X <= b[ib].X);
    const DpEntry& e = fromA ? a[ia++] : b[ib++];
    if (len > 0 && out[len - 1].X == e.X) {
      DpEntry& last = out[len - 1];
      last.Count = std::min(kCountCap, last.Count + e.Count);
      if (e.C < last.C) {
        const std::uint32_t count = last.Count;
        last = e;
        last.Count = count;
      }
      continue;
    }
    if (len == K) break;
    out[len++] = e;
  }
  return len;
}

struct DpAnswer {
  std::vector<Wide> Levels;  // distinct levels of proper count vectors, largest first
  bool Complete = false;     // Levels are all there are
  bool Found = false;        // a proper count vector of excess >= threshold with cost < 0
  Wide BestCost = 0;
  Counts Best;
  bool Short = false;        // the threshold lay below the K largest levels: no answer
};

class CountDp {
 public:
  CountDp(const PlayerTypes& types, std::vector<Wide> payoffs, Wide D)
      : types_(types), Y_(std::move(payoffs)), D_(D) {
    grandState_ = std::min(types.Total, types.Quota);
  }

  // With costs: the cheapest proper count vector of excess >= threshold, when it costs
  // less than 0 (threshold must lie among the K largest levels).
  DpAnswer Run(int K, const std::vector<Wide>* costs, Wide threshold) {
    const int T = types_.Count();
    const std::int64_t Q = types_.Quota;
    const bool trace = costs != nullptr;
    if (trace) layers_.resize(T);
    cur_.assign(1, DpValue{0, 0, 1});
    curOff_.assign(1, 0);
    curLen_.assign(1, 1);
    std::int64_t reach = 0;
    std::vector<DpEntry> out(K), shifted(K), agg(K);
    for (int g = 0; g < T; ++g) {
      const std::int64_t w = types_.Weight[g];
      const int m = types_.Size[g];
      const Wide y = Y_[g];
      const Wide c = costs ? (*costs)[g] : 0;
      const std::int64_t newReach =
          static_cast<std::int64_t>(std::min<__int128>(Q, static_cast<__int128>(reach) + static_cast<__int128>(w) * m));
      next_.clear();
      nextOff_.assign(newReach + 1, 0);
      nextLen_.assign(newReach + 1, 0);
      Layer* layer = trace ? &layers_[g] : nullptr;
      if (layer) {
        layer->Taken.clear();
        layer->Index.clear();
        layer->CappedFrom.clear();
      }
      // Writes the list for state t (its entries' k from the step unless given).
      auto emit = [&](std::int64_t t, const DpEntry* list, int len) {
        nextOff_[t] = static_cast<std::uint32_t>(next_.size());
        nextLen_[t] = static_cast<std::uint8_t>(len);
        for (int e = 0; e < len; ++e) {
          next_.push_back({list[e].X, list[e].C, list[e].Count});
          if (layer) {
            layer->Taken.push_back(list[e].Taken);
            layer->Index.push_back(list[e].Index);
            if (t == Q) layer->CappedFrom.push_back(list[e].From);
          }
        }
      };
      // Source s's list with k members added (k may be negative: the window's shift).
      auto source = [&](std::int64_t s, std::int64_t k, std::int32_t taken, DpEntry* into) {
        if (s > reach) return 0;
        const int len = curLen_[s];
        const DpValue* v = &cur_[curOff_[s]];
        for (int e = 0; e < len; ++e)
          into[e] = {v[e].X + k * y, v[e].C + k * c, v[e].Count, taken, s, static_cast<std::uint8_t>(e)};
        return len;
      };
      if (w == 0) {
        // The state stays; only K of the m + 1 counts can reach the K least sums.
        for (std::int64_t t = 0; t <= reach; ++t) {
          int len = 0;
          auto add = [&](std::int64_t k, std::uint32_t times) {
            int ls = source(t, k, static_cast<std::int32_t>(k), shifted.data());
            for (int e = 0; e < ls; ++e)
              shifted[e].Count = static_cast<std::uint32_t>(std::min<std::uint64_t>(kCountCap, std::uint64_t{shifted[e].Count} * times));
            len = MergeLists(agg.data(), len, shifted.data(), ls, out.data(), K);
            std::swap(agg, out);
          };
          if (y == 0) {
            add(c < 0 ? m : 0, static_cast<std::uint32_t>(m + 1));
          } else {
            const std::int64_t lo = y > 0 ? 0 : std::max(0, m - K + 1), hi = y > 0 ? std::min(m, K - 1) : m;
            for (std::int64_t k = lo; k <= hi; ++k) add(k, 1);
          }
          emit(t, agg.data(), len);
        }
      } else {
        const std::int64_t lastOpen = std::min(Q - 1, newReach);
        const std::int64_t ring = m + 3;
        // The residues are independent: contiguous runs of them are shared out over the
        // team, each writing its states' lists to a buffer of its own, and the buffers
        // joined in the order of the residues give the serial layout.
        const std::int64_t residues = std::min(w, lastOpen + 1);
        const int team = parallel::TeamFor(static_cast<std::uint64_t>(lastOpen + 1) * K, kDpCellsPerThread);
        const std::int64_t runs = team > 1 ? std::min<std::int64_t>(residues, 8 * team) : 1;
        const std::int64_t perRun = (residues + runs - 1) / runs;
        std::vector<RunOutput> outputs(runs);
        parallel::Failure failure;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
        for (std::int64_t run = 0; run < runs; ++run) {
          failure.Run([&] {
            if (failure.Failed()) return;
            RunOutput& output = outputs[run];
            std::vector<DpEntry> back(K), out(K), shifted(K), agg(K), front(ring * K);
            std::vector<int> frontLen(ring);
            auto emit = [&](std::int64_t t, const DpEntry* list, int len) {
              nextOff_[t] = static_cast<std::uint32_t>(output.Values.size());
              nextLen_[t] = static_cast<std::uint8_t>(len);
              for (int e = 0; e < len; ++e) {
                output.Values.push_back({list[e].X, list[e].C, list[e].Count});
                if (layer) {
                  output.Taken.push_back(list[e].Taken);
                  output.Index.push_back(list[e].Index);
                }
              }
            };
            for (std::int64_t rho = run * perRun; rho < std::min(residues, (run + 1) * perRun); ++rho) {
              // Lp(j') = list of rho + j' w shifted by -(j' - o) (Y, c); out(j) = window +
              // (j - o) (Y, c). The origin o moves to the window's start at each refill, which
              // keeps every shift within 2m + 2 steps (and the costs within 128 bits).
              std::int64_t origin = 0;
              auto shiftedSource = [&](std::int64_t jp, DpEntry* into) { return source(rho + jp * w, origin - jp, 0, into); };
              std::int64_t lo = 0, mid = 0;
              int backLen = 0;
              for (std::int64_t j = 0; rho + j * w <= lastOpen; ++j) {
                int ls = shiftedSource(j, shifted.data());
                backLen = MergeLists(back.data(), backLen, shifted.data(), ls, out.data(), K);
                std::swap(back, out);
                if (j - lo > m) {
                  if (lo == mid) {
                    // Refill the front with suffix aggregates of [lo, j].
                    origin = lo;
                    int after = 0;
                    for (std::int64_t jp = j; jp >= lo; --jp) {
                      DpEntry* slot = &front[(jp % ring) * K];
                      ls = shiftedSource(jp, shifted.data());
                      const DpEntry* prev = after ? &front[((jp + 1) % ring) * K] : nullptr;
                      after = MergeLists(shifted.data(), ls, prev, after, slot, K);
                      frontLen[jp % ring] = after;
                    }
                    mid = j + 1;
                    backLen = 0;
                  }
                  ++lo;
                }
                const int fl = lo < mid ? frontLen[lo % ring] : 0;
                const int len = MergeLists(lo < mid ? &front[(lo % ring) * K] : nullptr, fl, back.data(), backLen, agg.data(), K);
                const std::int64_t t = rho + j * w;
                for (int e = 0; e < len; ++e) {
                  agg[e].X += (j - origin) * y;
                  agg[e].C += (j - origin) * c;
                  agg[e].Taken = static_cast<std::int32_t>((t - agg[e].From) / w);
                }
                emit(t, agg.data(), len);
              }
            }
          });
        }
        failure.Rethrow();
        std::vector<std::uint32_t> base(runs);
        for (std::int64_t run = 0; run < runs; ++run) {
          base[run] = static_cast<std::uint32_t>(next_.size());
          next_.insert(next_.end(), outputs[run].Values.begin(), outputs[run].Values.end());
          if (layer) {
            layer->Taken.insert(layer->Taken.end(), outputs[run].Taken.begin(), outputs[run].Taken.end());
            layer->Index.insert(layer->Index.end(), outputs[run].Index.begin(), outputs[run].Index.end());
          }
          std::vector<DpValue>().swap(outputs[run].Values);
        }
        if (runs > 1)
          for (std::int64_t t = 0; t <= lastOpen; ++t) nextOff_[t] += base[(t % w) / perRun];
        if (newReach == Q) {
          // The capped state: from Q itself with any k, from s < Q with k >= ceil((Q - s) / w).
          int len = 0;
          auto gather = [&](std::int64_t s, std::int64_t k0) {
            if (curLen_[s] == 0) return;
            auto add = [&](std::int64_t k, std::uint32_t times) {
              int ls = source(s, k, static_cast<std::int32_t>(k), shifted.data());
              for (int e = 0; e < ls; ++e)
                shifted[e].Count = static_cast<std::uint32_t>(std::min<std::uint64_t>(kCountCap, std::uint64_t{shifted[e].Count} * times));
              len = MergeLists(agg.data(), len, shifted.data(), ls, out.data(), K);
              std::swap(agg, out);
            };
            if (y == 0) {
              add(c < 0 ? m : k0, static_cast<std::uint32_t>(std::min<std::int64_t>(kCountCap, m - k0 + 1)));
            } else if (y > 0) {
              for (std::int64_t k = k0; k <= m && k < k0 + K; ++k) {
                if (len == K && cur_[curOff_[s]].X + k * y > agg[K - 1].X) break;
                add(k, 1);
              }
            } else {
              for (std::int64_t k = m; k >= k0 && k > m - K; --k) add(k, 1);
            }
          };
          if (reach == Q) gather(Q, 0);
          for (std::int64_t s = std::max<std::int64_t>(0, Q - w * m); s <= std::min(Q - 1, reach); ++s)
            gather(s, (Q - s + w - 1) / w);
          emit(Q, agg.data(), len);
        }
      }
      if (layer) layer->Offset = nextOff_;
      std::swap(cur_, next_);
      std::swap(curOff_, nextOff_);
      std::swap(curLen_, nextLen_);
      reach = newReach;
    }

    // The empty (state 0, X = 0) and the grand count vector (X = D) are not proper.
    DpAnswer answer;
    std::vector<Wide> all, proper;  // the K largest distinct, largest first
    auto keep = [K](std::vector<Wide>& list, Wide level) {
      if (static_cast<int>(list.size()) == K && level <= list.back()) return;
      const auto at = std::lower_bound(list.begin(), list.end(), level, std::greater<>());
      if (at != list.end() && *at == level) return;
      list.insert(at, level);
      if (static_cast<int>(list.size()) > K) list.pop_back();
    };
    auto levelOf = [&](std::int64_t s, Wide x) { return s == Q ? D_ - x : -x; };
    for (std::int64_t s = 0; s <= reach; ++s) {
      for (int e = 0; e < curLen_[s]; ++e) {
        const DpValue& v = cur_[curOff_[s] + e];
        const Wide level = levelOf(s, v.X);
        keep(all, level);
        std::uint32_t count = v.Count;
        if (s == 0 && v.X == 0 && count < kCountCap) --count;
        if (s == grandState_ && v.X == D_ && count < kCountCap) --count;
        if (count > 0) keep(proper, level);
      }
    }
    answer.Complete = static_cast<int>(all.size()) < K;
    const Wide cut = answer.Complete ? -(Wide{1} << 126) : all[K - 1];
    for (Wide level : proper)
      if (level >= cut) answer.Levels.push_back(level);
    if (!costs) return answer;
    if (threshold < cut) {
      answer.Short = true;  // the lists may miss count vectors of this level
      return answer;
    }
    std::int64_t bestState = -1;
    int bestEntry = -1;
    for (std::int64_t s = 0; s <= reach; ++s) {
      for (int e = 0; e < curLen_[s]; ++e) {
        const DpValue& v = cur_[curOff_[s] + e];
        if (levelOf(s, v.X) >= threshold && v.C < 0 && (!answer.Found || v.C < answer.BestCost)) {
          answer.Found = true;
          answer.BestCost = v.C;
          bestState = s;
          bestEntry = e;
        }
      }
    }
    if (answer.Found) {
      Counts counts(T, 0);
      std::int64_t state = bestState;
      int entry = bestEntry;
      for (int g = T - 1; g >= 0; --g) {
        const Layer& layer = layers_[g];
        const std::size_t at = layer.Offset[state] + entry;
        const int k = layer.Taken[at];
        counts[g] = k;
        if (state == Q) {
          state = layer.CappedFrom[entry];
        } else {
          state -= static_cast<std::int64_t>(k) * types_.Weight[g];
        }
        entry = layer.Index[at];
      }
      answer.Best = std::move(counts);
    }
    return answer;
  }

 private:
  struct Layer {
    std::vector<std::uint32_t> Offset;  // [state] first entry
    std::vector<std::int32_t> Taken;    // k per entry
    std::vector<std::uint8_t> Index;    // entry before
    std::vector<std::int64_t> CappedFrom;  // state before, for the capped state's entries
  };
  const PlayerTypes& types_;
  std::vector<Wide> Y_;
  Wide D_;
  std::int64_t grandState_ = 0;
  std::vector<DpValue> cur_, next_;
  std::vector<std::uint32_t> curOff_, nextOff_;
  std::vector<std::uint8_t> curLen_, nextLen_;
  // One run of residues' lists, in the order of its states.
  struct RunOutput {
    std::vector<DpValue> Values;
    std::vector<std::int32_t> Taken;
    std::vector<std::uint8_t> Index;
  };
  // Work (states times entries) a thread of the residue runs takes at least.
  static constexpr std::uint64_t kDpCellsPerThread = std::uint64_t{1} << 16;
  std::vector<Layer> layers_;
};

}  // namespace

std::vector<mpq_class> TypedExactPoint(const TypedStructure& typed, std::string& reason,
                                       std::vector<mpq_class>* levels) {
  const PlayerTypes& types = typed.Types;
  const int T = types.Count();
  // Rows of T coefficients and a right-hand side: the grand coalition, the types at their
  // bound, and per LP the differences from its first count vector c0 (t_k = v(c0) - c0.y
  // for the first; the others then give (c - c0).y = v(c) - v(c0)).
  std::vector<std::vector<mpq_class>> rows;
  std::vector<mpq_class> grand(T + 1);
  for (int t = 0; t < T; ++t) grand[t] = types.Size[t];
  grand[T] = 1;
  rows.push_back(std::move(grand));
  for (int t : typed.TypesAtLowerBound) {
    std::vector<mpq_class> row(T + 1, mpq_class(0));
    row[t] = 1;
    row[T] = types.Weight[t] >= types.Quota ? 1 : 0;
    rows.push_back(std::move(row));
  }
  for (const auto& level : typed.CountsAtLevel) {
    if (level.empty()) continue;
    const Counts& c0 = level.front();
    const mpq_class v0 = ExactValueOf(types, c0);
    for (std::size_t j = 1; j < level.size(); ++j) {
      std::vector<mpq_class> row(T + 1);
      for (int t = 0; t < T; ++t) row[t] = level[j][t] - c0[t];
      row[T] = ExactValueOf(types, level[j]) - v0;
      rows.push_back(std::move(row));
    }
  }
  std::vector<mpq_class> rhs;
  for (const auto& row : rows) rhs.push_back(row[T]);
  const auto integerRow = [&](std::size_t i, std::vector<Wide>& out) {
    for (int t = 0; t < T; ++t) out[t] = MpzToWide(rows[i][t].get_num());
  };
  std::vector<mpq_class> y;
  if (std::optional<std::vector<mpq_class>> lifted = SolveDeterminedSystem(T, rows.size(), integerRow, rhs)) {
    y = std::move(*lifted);
  } else {
    RationalEchelon system;
    system.Columns = T;
    for (auto& row : rows) {
      PollCancelled();
      if (system.Add(std::move(row)) < 0) {
        reason = "the fixed count vectors contradict one another";
        return {};
      }
    }
    if (static_cast<int>(system.Rows.size()) < T) {
      reason = "the fixed count vectors do not determine a single point";
      return {};
    }
    y.assign(T, mpq_class(0));
    for (std::size_t j = 0; j < system.Rows.size(); ++j) y[system.Pivots[j]] = system.Rows[j][T];
  }
  if (levels != nullptr) {
    levels->clear();
    for (const auto& level : typed.CountsAtLevel) {
      if (level.empty()) continue;
      mpq_class t = ExactValueOf(types, level.front());
      for (int k = 0; k < T; ++k) t -= level.front()[k] * y[k];
      levels->push_back(t);
    }
  }
  return y;
}

namespace {
Certificate CheckByListing(const Game& game, const TypedStructure& typed, bool prenucleolus, bool& tooManyTies,
                           bool rounded = false);
}

// Where the count vectors tie in numbers too large to list, the counting check decides;
// where its costs outgrow 128 bits, the per-player check of the same exact point.
Certificate CertifyTyped(const Game& game, const TypedStructure& typed, bool prenucleolus) {
  // The cover the solve found, checked again here; should it not hold, the full check.
  std::string coverReason;
  if (!typed.ProportionalWeights.empty() && typed.CountsAtLevel.size() == 1 && typed.TypesAtLowerBound.empty() &&
      ProportionalCoverHolds(typed.Types, typed.CountsAtLevel[0], typed.ProportionalWeights, prenucleolus,
                             coverReason))
    return ProportionalCertificate(typed.Types);
  if (CountTableCells(typed.Types) > kTypedMaxTableCells) {
    // Weights past the tables (the count vectors were listed): the listing check over
    // every count vector; where it finds too many ties, the per-player check, whose search
    // takes players alike as counts, of the same exact point.
    bool tooManyTies = false;
    Certificate listed = CheckByListing(game, typed, prenucleolus, tooManyTies);
    if (!tooManyTies) return listed;
    Certificate none;
    const std::vector<mpq_class> y = TypedExactPoint(typed, none.Reason);
    if (y.empty()) return none;
    std::vector<mpq_class> payoffs(game.Players);
    for (int i = 0; i < game.Players; ++i) payoffs[i] = y[typed.Types.TypeOf[i]];
    return CheckKohlberg(game, payoffs, prenucleolus);
  }
  bool tooManyTies = false;
  Certificate listed = CheckByListing(game, typed, prenucleolus, tooManyTies);
  if (!tooManyTies) return listed;
  Certificate counted = CertifyTypedByCounting(game, typed, prenucleolus);
  if (counted.Certified || game.Players > kPerPlayerCheckUpTo) return counted;
  Certificate perPlayer = CheckKohlberg(game, listed.Payoffs, prenucleolus);
  if (!perPlayer.Certified)
    perPlayer.Reason = counted.Reason + "; per player: " + perPlayer.Reason;
  return perPlayer;
}

Certificate CertifyTypedRounded(const Game& game, const TypedStructure& typed, bool prenucleolus) {
  bool tooManyTies = false;
  return CheckByListing(game, typed, prenucleolus, tooManyTies, true);
}

namespace {

// What both checks start from: the exact point, the types at their bound, and the payoffs
// and the floor times their common denominator D.
struct Prepared {
  std::vector<mpq_class> Point;  // [type]
  std::vector<int> AtBound;
  mpz_class D = 1;
  std::vector<mpz_class> YExact;  // D y
  mpz_class FloorExact;           // D times the least level of the LPs
  bool Fits = true;               // D and the scaled payoffs within 100 bits: Y, FloorScaled hold them
  std::vector<Wide> Y;            // D y, when Fits
  Wide FloorScaled = 0;
  std::string TooWide;            // why not, when not
};

bool Prepare(const Game& game, const TypedStructure& typed, bool prenucleolus, Certificate& certificate,
             Prepared& prepared) {
  const PlayerTypes& types = typed.Types;
  const int T = types.Count();
  std::vector<mpq_class> levelsOfLps;
  const std::vector<mpq_class> y = TypedExactPoint(typed, certificate.Reason, &levelsOfLps);
  if (y.empty()) return false;
  certificate.Payoffs.resize(game.Players);
  for (int i = 0; i < game.Players; ++i) certificate.Payoffs[i] = y[types.TypeOf[i]];
  std::vector<int>& atBound = prepared.AtBound;
  for (int t = 0; t < T && !prenucleolus; ++t) {
    const mpq_class bound = types.Weight[t] >= types.Quota ? 1 : 0;
    if (y[t] < bound) {
      certificate.Reason = "the point is not an imputation: a player gets less than alone";
      return false;
    }
    if (y[t] == bound) atBound.push_back(t);
  }
  mpz_class& D = prepared.D;
  for (const mpq_class& v : y) mpz_lcm(D.get_mpz_t(), D.get_mpz_t(), v.get_den_mpz_t());
  for (int t = 0; t < T; ++t) prepared.YExact.push_back(y[t].get_num() * (D / y[t].get_den()));
  mpq_class floor = levelsOfLps.empty() ? mpq_class(0) : *std::min_element(levelsOfLps.begin(), levelsOfLps.end());
  const mpq_class floorScaledQ = floor * D;  // an integer: D y is
  prepared.FloorExact = floorScaledQ.get_num();
  const mpz_class sizeBound = mpz_class(1) << 100;
  if (D >= sizeBound) {
    prepared.Fits = false;
    prepared.TooWide = "the payoffs' common denominator exceeds 100 bits";
  }
  for (int t = 0; t < T && prepared.Fits; ++t) {
    if (abs(prepared.YExact[t]) * types.Players() >= sizeBound) {
      prepared.Fits = false;
      prepared.TooWide = "the scaled payoffs exceed 100 bits";
    }
  }
  if (prepared.Fits) {
    for (const mpz_class& v : prepared.YExact) prepared.Y.push_back(MpzToWide(v));
    prepared.FloorScaled = MpzToWide(prepared.FloorExact);
  }
  prepared.Point = y;
  return true;
}

// Costs divided by their gcd, as 128-bit integers; empty when they are all 0 or when some
// count vector's cost would outgrow 122 bits (tooLarge; the dynamic programming's shifts
// take up to m + 1 times a type's cost more).
std::vector<Wide> CostsThatFit(std::vector<mpz_class> c, const PlayerTypes& types, bool& tooLarge) {
  tooLarge = false;
  mpz_class divisor = 0, norm = 0;
  for (const mpz_class& e : c) mpz_gcd(divisor.get_mpz_t(), divisor.get_mpz_t(), e.get_mpz_t());
  if (sgn(divisor) == 0) return {};
  std::vector<Wide> out(c.size());
  for (std::size_t t = 0; t < c.size(); ++t) {
    mpz_divexact(c[t].get_mpz_t(), c[t].get_mpz_t(), divisor.get_mpz_t());
    norm += abs(c[t]) * types.Size[t];
  }
  if (mpz_sizeinbase(norm.get_mpz_t(), 2) >= 122) {
    tooLarge = true;
    return {};
  }
  for (std::size_t t = 0; t < c.size(); ++t) out[t] = MpzToWide(c[t]);
  return out;
}

// Kohlberg's criterion on the count vectors as kohlberg_voting.cpp decides it per player,
// with no listing of the ties: per level d, the count vectors of excess d spanning them all
// modulo V are found by cheapest ones under costs orthogonal to V (those above d cost 0),
// and the cone test prices its columns by the same dynamic programming.
}  // namespace

Certificate CertifyTypedByCounting(const Game& game, const TypedStructure& typed, bool prenucleolus) {
  Certificate certificate;
  const PlayerTypes& types = typed.Types;
  const int T = types.Count();
  Prepared prepared;
  if (!Prepare(game, typed, prenucleolus, certificate, prepared)) return certificate;
  if (!prepared.Fits) {
    certificate.Reason = prepared.TooWide;
    return certificate;
  }
  const Wide D = MpzToWide(prepared.D);
  const std::vector<Wide>& Y = prepared.Y;
  CountDp dp(types, Y, D);
  OrthogonalBasis basis(T);
  basis.Add(Counts(types.Size.begin(), types.Size.end()));
  auto excess = [&](const Counts& c) {
    Wide paid = 0;
    for (int t = 0; t < T; ++t) paid += static_cast<Wide>(c[t]) * Y[t];
    return (types.Wins(c) ? D : 0) - paid;
  };
  std::vector<Counts> hints;
  for (const auto& level : typed.CountsAtLevel)
    for (const Counts& c : level)
      if (types.Proper(c)) hints.push_back(c);
  std::mt19937_64 random(0x636f756e74647021ULL);
  auto fail = [&](std::string reason) {
    certificate.Reason = std::move(reason);
    return certificate;
  };
  const char* const tooLargeReason = "the count vectors' pricing costs outgrew 128 bits";

  std::vector<Wide> levels;
  bool complete = false;
  int K = 4;
  for (std::size_t k = 0;; ++k) {
    if (k >= levels.size()) {
      if (complete) break;
      K = std::max(2 * K, static_cast<int>(k) + 3);
      if (K > kMaxEntries) return fail("more than " + std::to_string(kMaxEntries - 3) + " levels are needed");
      const DpAnswer found = dp.Run(K, nullptr, 0);
      levels = found.Levels;
      complete = found.Complete;
      if (k >= levels.size()) break;
    }
    const Wide d = levels[k];
    const int Kd = static_cast<int>(k) + 3;
    mpq_class levelValue(WideToMpz(d), prepared.D);
    levelValue.canonicalize();
    certificate.Levels.push_back(levelValue);
    if (!basis.Basis.empty()) {
      OrthogonalBasis withG = basis;
      std::vector<Counts> G;
      auto join = [&](const Counts& c) {
        if (!withG.Outside(c)) return;
        withG.Add(c);
        G.push_back(c);
      };
      for (const Counts& c : hints)
        if (excess(c) == d) join(c);
      // A count vector of excess >= d with z.c != 0 for a z of the basis is one of level d
      // outside V + span(G); none for every z, both signs, proves the span complete.
      bool shortLists = false;
      auto cheapestOutside = [&](const std::vector<Wide>& c) {
        DpAnswer low = dp.Run(Kd, &c, d);
        if (!low.Found) {
          const std::vector<Wide> negated = Negated(c);
          low = dp.Run(Kd, &negated, d);
        }
        shortLists = shortLists || low.Short;
        return low;
      };
      bool proven = withG.Basis.empty();
      while (!proven) {
        while (!withG.Basis.empty()) {
          PollCancelled();
          bool tooLarge = false;
          std::vector<mpz_class> combination(T, mpz_class(0));
          for (const auto& z : withG.Basis) {
            const long r = static_cast<long>(random() >> 44) - (1L << 19);
            for (int t = 0; t < T; ++t) combination[t] += r * z[t];
          }
          const std::vector<Wide> c = CostsThatFit(std::move(combination), types, tooLarge);
          if (c.empty()) break;
          const DpAnswer low = cheapestOutside(c);
          if (!low.Found) break;
          join(low.Best);
        }
        proven = true;
        for (std::size_t j = 0; j < withG.Basis.size(); ++j) {
          bool tooLarge = false;
          const std::vector<Wide> c = CostsThatFit(withG.Basis[j], types, tooLarge);
          if (tooLarge) return fail(tooLargeReason);
          const DpAnswer low = cheapestOutside(c);
          if (shortLists) return fail("the dynamic programming kept too few levels");
          if (low.Found) {
            proven = false;
            join(low.Best);
            break;
          }
        }
      }
      if (!G.empty()) {
        const int m = static_cast<int>(basis.Basis.size());
        bool overflow = false;
        auto project = [&](const Counts& c) {
          IntColumn a(m, 0);
          for (int j = 0; j < m; ++j) {
            const mpz_class v = basis.Dot(basis.Basis[j], c);
            if (!FitsWide(v)) overflow = true;
            else a[j] = MpzToWide(v);
          }
          return a;
        };
        std::vector<mpz_class> g(m, mpz_class(0));
        std::vector<IntColumn> pool;
        for (const Counts& c : G) {
          IntColumn a = project(c);
          for (int j = 0; j < m; ++j) g[j] += WideToMpz(a[j]);
          pool.push_back(std::move(a));
        }
        for (int t : prepared.AtBound) {
          Counts unit(T, 0);
          unit[t] = 1;
          IntColumn a = project(unit);
          if (std::any_of(a.begin(), a.end(), [](Wide e) { return e != 0; })) pool.push_back(std::move(a));
        }
        if (overflow) return fail("the basis orthogonal to the span outgrew 120-bit integers");
        std::string oracleFault;
        const ColumnOracle oracle = [&](const std::vector<mpz_class>& duals) -> std::optional<IntColumn> {
          // The column of largest duals . a_c is the cheapest for -sum_j duals_j z^j.
          std::vector<mpz_class> exact(T, mpz_class(0));
          for (std::size_t j = 0; j < duals.size(); ++j) {
            if (sgn(duals[j]) == 0) continue;
            for (int t = 0; t < T; ++t)
              if (sgn(basis.Basis[j][t]) != 0) exact[t] -= duals[j] * basis.Basis[j][t];
          }
          bool tooLarge = false;
          std::vector<Wide> c = CostsThatFit(exact, types, tooLarge);
          if (tooLarge) {
            // Exact duals can need hundreds of bits. Costs rounded to 116 bits still find
            // an improving column where one stands out; each is checked exactly below,
            // and only a cone found reached is taken, so rounding can cost a certificate,
            // never make a wrong one.
            mpz_class norm = 0;
            for (int t = 0; t < T; ++t) norm += abs(exact[t]) * types.Size[t];
            const std::size_t shift = mpz_sizeinbase(norm.get_mpz_t(), 2) - 116;
            for (mpz_class& e : exact) mpz_fdiv_q_2exp(e.get_mpz_t(), e.get_mpz_t(), shift);
            c = CostsThatFit(std::move(exact), types, tooLarge);
          }
          if (c.empty()) return std::nullopt;
          const DpAnswer found = dp.Run(Kd, &c, d);
          if (!found.Found) return std::nullopt;
          IntColumn a = project(found.Best);
          if (overflow) {
            oracleFault = "the basis orthogonal to the span outgrew 120-bit integers";
            return std::nullopt;
          }
          mpz_class gain = 0;
          for (int j = 0; j < m; ++j) gain += duals[j] * WideToMpz(a[j]);
          if (sgn(gain) <= 0) return std::nullopt;
          return a;
        };
        const ConeResult cone = ZeroInCone(m, g, pool, &oracle);
        if (!oracleFault.empty()) return fail(oracleFault);
        if (cone.Outcome != ConeOutcome::Reached) return fail(LevelFailure(cone, levelValue));
        basis = std::move(withG);
      }
    }
    if (basis.Basis.empty() && d <= prepared.FloorScaled) {
      certificate.Certified = true;
      return certificate;
    }
  }
  if (basis.Basis.empty()) {
    certificate.Certified = true;
  } else {
    certificate.Reason = "the count vectors down to the lowest level do not span the payoff space";
  }
  return certificate;
}

namespace {

// Every count vector (the empty one and m too) by decreasing excess above a cut, for
// weights past the tables when the count vectors are few (CountsEnumerable); the listing
// check reads it as it reads CountSearch.
class ListedCounts {
 public:
  explicit ListedCounts(const PlayerTypes& types) : types_(types) {}
  void Start(const std::vector<Wide>& cost, Wide winValue, Wide cut) {
    const int T = types_.Count();
    Counts c(T, 0);
    for (;;) {
      const bool wins = types_.Wins(c);
      Wide e = wins ? winValue : 0;
      for (int t = 0; t < T; ++t) e -= cost[t] * c[t];
      if (e > cut) all_.push_back({e, wins, c});
      int t = 0;
      while (t < T && c[t] == types_.Size[t]) c[t++] = 0;
      if (t == T) break;
      ++c[t];
    }
    std::stable_sort(all_.begin(), all_.end(), [](const Item& a, const Item& b) { return a.Excess > b.Excess; });
  }
  bool Next(Counts& counts, Wide& excess, bool& wins) {
    if (next_ == all_.size()) return false;
    const Item& item = all_[next_++];
    counts = item.C;
    excess = item.Excess;
    wins = item.Wins;
    return true;
  }
  std::int64_t Solutions() const { return static_cast<std::int64_t>(next_); }

 private:
  struct Item {
    Wide Excess;
    bool Wins;
    Counts C;
  };
  const PlayerTypes& types_;
  std::vector<Item> all_;
  std::size_t next_ = 0;
};

// Count vectors listed at most where they come from ListedCounts (no tables to fall back on).
constexpr std::int64_t kMaxListedWithoutTables = 200'000;

Certificate CheckByListing(const Game& game, const TypedStructure& typed, bool prenucleolus, bool& tooManyTies,
                           bool forceRounded) {
  Certificate certificate;
  const PlayerTypes& types = typed.Types;
  const int T = types.Count();
  Prepared prepared;
  if (!Prepare(game, typed, prenucleolus, certificate, prepared)) return certificate;
  const std::vector<int>& atBound = prepared.AtBound;
  const mpz_class& D = prepared.D;
  const mpz_class& floorScaled = prepared.FloorExact;

  // The 128-bit tables where the numbers fit them and they fit 1 GiB, else the tables in
  // doubles with each count vector's excess exact; past the tables, every count vector.
  std::optional<CountSearch<Wide>> tables;
  std::optional<RoundedCounts> rounded;
  std::optional<ListedCounts> listed;
  if (prepared.Fits && CountTableCells(types) <= kVotingMaxTableCells && !forceRounded) {
    tables.emplace(types);
    tables->Start(prepared.Y, MpzToWide(D), prepared.FloorScaled - 1);
  } else if (CountTableCells(types) <= kTypedMaxTableCells) {
    rounded.emplace(types);
    rounded->SetBudget(kMaxListed + 1);
    rounded->Start(prepared.Point, D, prepared.YExact, floorScaled);
  } else if (!prepared.Fits) {
    certificate.Reason = prepared.TooWide;
    return certificate;
  } else if (CountsEnumerable(types)) {
    listed.emplace(types);
    listed->Start(prepared.Y, MpzToWide(D), prepared.FloorScaled - 1);
  } else {
    certificate.Reason = "the count tables would pass 2 GiB and the count vectors are too many to list";
    return certificate;
  }
  bool cutShort = false;  // the rounded listing stopped at its budget
  auto next = [&](Counts& c, mpz_class& e, bool& w) {
    if (rounded) {
      if (rounded->Next(c, e, w)) return true;
      cutShort = rounded->CutShort();
      return false;
    }
    Wide wide = 0;
    if (!(tables ? tables->Next(c, wide, w) : listed->Next(c, wide, w))) return false;
    e = WideToMpz(wide);
    return true;
  };
  auto solutions = [&] {
    return tables ? tables->Solutions() : rounded ? rounded->Solutions() : listed->Solutions();
  };
  const std::int64_t maxListed = listed ? kMaxListedWithoutTables : kMaxListed;
  OrthogonalBasis basis(T);
  basis.Add(Counts(types.Size.begin(), types.Size.end()));

  Counts counts, carry;
  mpz_class excess, carryExcess;
  bool wins = false, haveCarry = false;
  while (true) {
    PollCancelled();
    // The count vectors of the next level.
    std::vector<Counts> level;
    mpz_class d;
    if (haveCarry) {
      d = carryExcess;
      level.push_back(carry);
      haveCarry = false;
    } else if (next(counts, excess, wins)) {
      d = excess;
      level.push_back(counts);
    } else if (!cutShort) {
      break;
    }
    while (!cutShort && next(counts, excess, wins)) {
      if (solutions() > maxListed) break;
      if (excess != d) {
        carry = counts;
        carryExcess = excess;
        haveCarry = true;
        break;
      }
      level.push_back(counts);
    }
    if (cutShort || solutions() > maxListed) {
      certificate.Reason = "more than " + std::to_string(maxListed) +
                           " count vectors lie at the levels to check; too many ties to list";
      tooManyTies = true;
      return certificate;
    }
    // The empty set and N are listed too (excess 0); they are no level of their own.
    if (std::none_of(level.begin(), level.end(), [&](const Counts& c) { return types.Proper(c); })) continue;
    mpq_class levelValue(d, D);
    levelValue.canonicalize();
    certificate.Levels.push_back(levelValue);
    std::vector<Counts> outside;
    for (const Counts& c : level)
      if (types.Proper(c) && basis.Outside(c)) outside.push_back(c);
    if (!outside.empty()) {
      const int m = static_cast<int>(basis.Basis.size());
      std::vector<mpz_class> g(m, mpz_class(0));
      std::vector<IntColumn> pool;
      auto project = [&](const Counts& c, IntColumn& a) {
        a.assign(m, 0);
        for (int j = 0; j < m; ++j) {
          const mpz_class v = basis.Dot(basis.Basis[j], c);
          if (!FitsWide(v)) return false;
          a[j] = MpzToWide(v);
        }
        return true;
      };
      for (const Counts& c : outside) {
        IntColumn a;
        if (!project(c, a)) {
          certificate.Reason = "the basis orthogonal to the span outgrew 120-bit integers";
          return certificate;
        }
        for (int j = 0; j < m; ++j) g[j] += WideToMpz(a[j]);
        pool.push_back(std::move(a));
      }
      for (int t : atBound) {
        Counts unit(T, 0);
        unit[t] = 1;
        IntColumn a;
        if (!project(unit, a)) {
          certificate.Reason = "the basis orthogonal to the span outgrew 120-bit integers";
          return certificate;
        }
        if (std::any_of(a.begin(), a.end(), [](Wide e) { return e != 0; })) pool.push_back(std::move(a));
      }
      const ConeResult cone = ZeroInCone(m, g, pool, nullptr);
      if (cone.Outcome != ConeOutcome::Reached) {
        certificate.Reason = LevelFailure(cone, levelValue);
        return certificate;
      }
      for (const Counts& c : outside) basis.Add(c);
    }
    if (basis.Basis.empty() && d <= floorScaled) {
      certificate.Certified = true;
      certificate.Payoffs.resize(game.Players);
      return certificate;
    }
  }
  if (basis.Basis.empty()) {
    certificate.Certified = true;
  } else {
    certificate.Reason = "the count vectors down to the lowest level do not span the payoff space";
  }
  return certificate;
}

}  // namespace

}  // namespace nucleolus
