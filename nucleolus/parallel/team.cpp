#include "parallel/team.hpp"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "parallel/gmp_memory.hpp"

namespace nucleolus::parallel {

int Cores() {
  static const int cores = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int count = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (count <= 0) count = omp_get_num_procs();
    return std::max(1, count);
  }();
  return cores;
}

int Requested() { return std::max(1, omp_get_max_threads()); }

int Team() { return std::min(Requested(), Cores()); }

int TeamFor(std::uint64_t work, std::uint64_t perThread) {
  const std::uint64_t wanted = std::max<std::uint64_t>(1, work / std::max<std::uint64_t>(1, perThread));
  return static_cast<int>(std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(Team())));
}

void StartTeam() {
  static std::mutex mutex;
  static int started = 0;  // the largest team started so far
  const int team = Team();
  std::lock_guard<std::mutex> lock(mutex);
  if (team <= started) return;
#pragma omp parallel num_threads(team)
  {
  }
  started = team;
}

void Prepare() {
  PrepareGmpMemory();
  StartTeam();
}

void Failure::Keep(std::exception_ptr failure) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!first_) first_ = failure;
  failed_.store(true, std::memory_order_relaxed);
}

void Failure::Rethrow() {
  if (first_) std::rethrow_exception(first_);
  CheckMemory();
}

void Failure::CheckMemory() {
  if (GmpMemoryRanShort()) throw std::bad_alloc();
}

}  // namespace nucleolus::parallel
