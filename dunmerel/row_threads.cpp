#include "row_threads.hpp"

#include <immintrin.h>

#include <system_error>

namespace dunmerel {
namespace {

// Polls (a fraction of a millisecond) before a worker sleeps, and before the calling thread
// starts yielding while it waits for the last tasks.
constexpr int kSpins = 20000;

std::uint32_t GenerationOf(std::uint64_t state) { return static_cast<std::uint32_t>(state >> 32); }
std::uint32_t UnclaimedOf(std::uint64_t state) { return static_cast<std::uint32_t>(state); }

}  // namespace

// A system that refuses more threads gets a smaller team; the tasks and their results
// stay the same.
RowThreads::RowThreads(int workers) {
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int k = 0; k < workers; ++k) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

RowThreads::~RowThreads() {
  stop_.store(true);
  state_.fetch_add(std::uint64_t{1} << 32);  // a new generation wakes every sleeper
  state_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// Claims the tasks of the given pass one at a time, highest number first, until none is
// left; false when the pass had none left to claim.
bool RowThreads::ClaimAndRun(std::uint32_t generation) {
  bool ranOne = false;
  std::uint64_t state = state_.load(std::memory_order_acquire);
  while (GenerationOf(state) == generation && UnclaimedOf(state) > 0) {
    if (!state_.compare_exchange_weak(state, state - 1, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
      continue;
    }
    // The pass cannot end before this task is done, so its description stays put.
    task_(context_, static_cast<int>(UnclaimedOf(state)) - 1);
    done_.fetch_add(1, std::memory_order_release);
    ranOne = true;
    state = state_.load(std::memory_order_acquire);
  }
  return ranOne;
}

void RowThreads::Work() {
  std::uint32_t seen = 0;
  while (true) {
    std::uint64_t state = state_.load(std::memory_order_acquire);
    for (int spin = 0; GenerationOf(state) == seen && spin < kSpins; ++spin) {
      _mm_pause();
      state = state_.load(std::memory_order_acquire);
    }
    while (GenerationOf(state) == seen) {
      state_.wait(state, std::memory_order_acquire);
      state = state_.load(std::memory_order_acquire);
    }
    if (stop_.load()) return;
    seen = GenerationOf(state);
    ClaimAndRun(seen);
  }
}

void RowThreads::Run(int tasks, Task task, const void* context) {
  task_ = task;
  context_ = context;
  done_.store(0, std::memory_order_relaxed);
  generation_ += 1;
  state_.store((std::uint64_t{generation_} << 32) | static_cast<std::uint32_t>(tasks),
               std::memory_order_release);
  state_.notify_all();
  ClaimAndRun(generation_);
  for (int spin = 0; done_.load(std::memory_order_acquire) < tasks; ++spin) {
    if (spin < kSpins) {
      _mm_pause();
    } else {
      std::this_thread::yield();
    }
  }
}

}  // namespace dunmerel
