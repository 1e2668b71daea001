// What every parallel region of the library shares: the size of its thread team, and the
// carrying of an exception (out of memory above all) out of the region. An exception may
// not leave an OpenMP region or a loop iteration (the runtime ends the process), so each
// region catches its own, finishes with the other threads and rethrows after.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

namespace nucleolus::parallel {

// The threads a team may have: the cores the process may run on (its affinity mask), at
// least 1. The runtime's own default (OMP_NUM_THREADS) is capped at this, so that a huge
// request (OMP_NUM_THREADS=100000) does not make the runtime fail inside.
int Cores();

// The cores no other task wants now: Cores() less the tasks of the system that are
// running or ready to run, besides the calling thread (read at most every 50 ms), at
// least 2 (or Cores()). On a busy machine a team larger than this waits at the end of every
// pass for its threads that have no core: with 5 tasks per core, 15 threads made a run 5-10
// times slower than 2 (bench/nucleolus/README.md).
int FreeCores();

// The team of a region: the runtime's default capped at FreeCores(), or a count that
// OMP_NUM_THREADS names capped at Cores().
int Team();
// The threads an address-space limit (ulimit -v, RLIMIT_AS) leaves room for, each with its
// stack and heap arena; the cores when there is none. A thread that cannot start ends the
// process inside the OpenMP runtime, so the team stays within it.
int AddressSpaceThreads();

// The team of a pass over `work` items, each thread given at least `perThread` of them:
// a short pass on many threads costs more in waking them than it saves. 1 inside a
// parallel region, where a nested region has no threads to add.
int TeamFor(std::uint64_t work, std::uint64_t perThread);

// The thread count the runtime was asked for (OMP_NUM_THREADS or omp_set_num_threads),
// before the cap.
int Requested();

// What every entry of the library does first: GMP's memory functions (PrepareGmpMemory).
void Prepare();

// The first exception of a region's threads, rethrown after the region.
class Failure {
 public:
  // Runs body(); an exception it throws is kept (the first one) instead of leaving.
  template <class Body>
  void Run(Body&& body) noexcept {
    try {
      body();
      CheckMemory();
    } catch (...) {
      Keep(std::current_exception());
    }
  }
  // Whether some thread has failed: the others skip their remaining work.
  bool Failed() const { return failed_.load(std::memory_order_relaxed); }
  // After the region: rethrows the kept exception, if any.
  void Rethrow();

  // Throws std::bad_alloc when GMP's memory ran short inside the work just done (see
  // gmp_memory.hpp): the work went on with the reserve, and must end now.
  static void CheckMemory();

 private:
  void Keep(std::exception_ptr failure) noexcept;
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::exception_ptr first_;
};

}  // namespace nucleolus::parallel
