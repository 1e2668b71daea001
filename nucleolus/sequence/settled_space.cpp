#include "sequence/settled_space.hpp"

#include <bit>

#include "parallel/team.hpp"
#include "sequence/tolerances.hpp"

namespace nucleolus {
namespace {

constexpr std::uint64_t kP = SettledSpace::kPrime;


std::uint64_t SumOver(const std::vector<std::uint64_t>& v, const Coalition& s) {
  std::uint64_t sum = 0;
  for (std::size_t w = 0; w < s.Words.size(); ++w) {
    for (std::uint64_t bits = s.Words[w]; bits; bits &= bits - 1)
      sum = AddMod(sum, v[w * 64 + std::countr_zero(bits)]);
  }
  return sum;
}

// Eliminates the row whose dots with the basis vectors are `dots`.
bool Eliminate(NullSpace& space, const std::vector<std::uint64_t>& dots) {
  std::size_t pivot = 0;
  while (pivot < dots.size() && dots[pivot] == 0) ++pivot;
  if (pivot == dots.size()) return false;
  const std::uint64_t inverse = InverseMod(dots[pivot]);
  const std::vector<std::uint64_t>& b = space.Basis[pivot];
  const std::int64_t count = static_cast<std::int64_t>(dots.size());
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (count * space.Players > kSettledParallelWork)
  for (std::int64_t j = 0; j < count; ++j) {
    if (j == static_cast<std::int64_t>(pivot) || dots[j] == 0) continue;
    const std::uint64_t factor = MulMod(dots[j], inverse);
    std::vector<std::uint64_t>& v = space.Basis[j];
    for (int i = 0; i < space.Players; ++i) {
      if (b[i] != 0) v[i] = AddMod(v[i], kP - MulMod(factor, b[i]));
    }
  }
  space.Basis.erase(space.Basis.begin() + static_cast<std::ptrdiff_t>(pivot));
  return true;
}

}  // namespace

// A nonzero sum proves S unsettled; a wrong true needs every random direction to vanish on S, a
// chance of about 1/p each.
bool SettledSpace::IsSettled(const Coalition& s) const {
  for (const std::vector<std::uint64_t>& d : Directions) {
    if (SumOver(d, s) != 0) return false;
  }
  return true;
}

NullSpace FullSpace(int players) {
  NullSpace space;
  space.Players = players;
  space.Basis.assign(players, std::vector<std::uint64_t>(players, 0));
  for (int i = 0; i < players; ++i) space.Basis[i][i] = 1;
  return space;
}

bool AddRow(NullSpace& space, const Coalition& s) {
  const std::int64_t count = static_cast<std::int64_t>(space.Basis.size());
  std::vector<std::uint64_t> dots(count);
#pragma omp parallel for schedule(static) num_threads(parallel::Team()) if (count * space.Players > kSettledParallelWork)
  for (std::int64_t j = 0; j < count; ++j) dots[j] = SumOver(space.Basis[j], s);
  return Eliminate(space, dots);
}

bool AddPlayerRow(NullSpace& space, int player) {
  std::vector<std::uint64_t> dots(space.Basis.size());
  // The row of x_i alone is a unit vector, so its dot is one entry.
  for (std::size_t j = 0; j < dots.size(); ++j) dots[j] = space.Basis[j][player];
  return Eliminate(space, dots);
}

bool InRowSpace(const NullSpace& space, const Coalition& s) {
  for (const std::vector<std::uint64_t>& b : space.Basis)
    if (SumOver(b, s) != 0) return false;
  return true;
}

void RefreshDirections(const NullSpace& space, SettledSpace& settled, std::mt19937_64& random,
                       int count) {
  settled.Players = space.Players;
  settled.Directions.clear();
  if (space.Basis.empty()) {
    // Every row is fixed: every coalition is settled, which no direction expresses.
    settled.Directions.assign(1, std::vector<std::uint64_t>(space.Players, 0));
    return;
  }
  for (int k = 0; k < count; ++k) {
    std::vector<std::uint64_t> d(space.Players, 0);
    for (const std::vector<std::uint64_t>& b : space.Basis) {
      const std::uint64_t r = random() % kP;
      for (int i = 0; i < space.Players; ++i)
        if (b[i] != 0) d[i] = AddMod(d[i], MulMod(r, b[i]));
    }
    settled.Directions.push_back(std::move(d));
  }
}

}  // namespace nucleolus
