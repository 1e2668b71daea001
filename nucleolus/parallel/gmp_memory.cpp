#include "parallel/gmp_memory.hpp"

#include <gmp.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace nucleolus::parallel {
namespace {

// Enough for the GMP call in flight on every thread to complete (numbers of a few
// megabytes at most in this program), small beside what a solve that runs short holds.
constexpr std::size_t kReserveBytes = std::size_t{16} << 20;

std::mutex reserveMutex;
void* reserve = nullptr;
std::atomic<bool> ranShort{false};

// Frees the reserve (when held) and reports whether it did.
bool SpendReserve() {
  std::lock_guard<std::mutex> lock(reserveMutex);
  if (reserve == nullptr) return false;
  std::free(reserve);
  reserve = nullptr;
  ranShort.store(true, std::memory_order_relaxed);
  return true;
}

void* Allocate(std::size_t size) {
  if (void* p = std::malloc(size)) return p;
  if (SpendReserve())
    if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* Reallocate(void* old, std::size_t, std::size_t size) {
  if (void* p = std::realloc(old, size)) return p;
  if (SpendReserve())
    if (void* p = std::realloc(old, size)) return p;
  throw std::bad_alloc();
}

void Free(void* p, std::size_t) { std::free(p); }

}  // namespace

void PrepareGmpMemory() {
  static std::once_flag installed;
  std::call_once(installed, [] { mp_set_memory_functions(Allocate, Reallocate, Free); });
  std::lock_guard<std::mutex> lock(reserveMutex);
  // Untouched: address space that a limit (ulimit -v) counts, and no resident memory.
  if (reserve == nullptr) reserve = std::malloc(kReserveBytes);
  ranShort.store(false, std::memory_order_relaxed);
}

bool GmpMemoryRanShort() {
  // A plain load first: every piece of every region asks, and the flag is almost never set.
  return ranShort.load(std::memory_order_relaxed) && ranShort.exchange(false, std::memory_order_relaxed);
}

namespace {

// Installed as the library loads: every GMP number of the library, a game's exact values
// built before any solve among them, comes from these functions.
[[maybe_unused]] const bool installedAtLoad = [] {
  PrepareGmpMemory();
  return true;
}();

}  // namespace

}  // namespace nucleolus::parallel
