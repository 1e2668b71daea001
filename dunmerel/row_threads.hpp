// A team of threads for the passes over the tableau's rows.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace dunmerel {

// Runs the tasks of one pass on the calling thread and the team's workers. A task is taken
// by whichever thread is free first, and a pass is over when every task is done: a worker
// that the system has not yet woken holds nobody up, it simply finds no task left. Between
// passes a worker spins briefly (the next pass of a pivot follows within microseconds),
// then sleeps.
class RowThreads {
 public:
  using Task = void (*)(const void* context, int task);

  explicit RowThreads(int workers);
  ~RowThreads();
  RowThreads(const RowThreads&) = delete;
  RowThreads& operator=(const RowThreads&) = delete;

  // task(context, k) for k = 0..tasks-1, each exactly once; returns when all are done.
  // No allocation.
  void Run(int tasks, Task task, const void* context);

 private:
  void Work();
  bool ClaimAndRun(std::uint32_t generation);

  // Generation of the current pass in the high half, tasks not yet claimed in the low half.
  std::atomic<std::uint64_t> state_{0};
  std::atomic<int> done_{0};     // tasks of the current pass finished
  std::atomic<bool> stop_{false};
  // The current pass; written only while no task of a pass is claimed or running.
  Task task_ = nullptr;
  const void* context_ = nullptr;
  std::uint32_t generation_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace dunmerel
