// The batch's progress line on a terminal's standard error: games done of the total and
// their rate, redrawn in place, and cleared before other output reaches the terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>

namespace nucleolus {

class BatchProgress {
 public:
  // shown false: every call does nothing (standard error is no terminal, or --quiet).
  BatchProgress(std::ostream& err, std::size_t total, bool shown);
  ~BatchProgress() { Clear(); }
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // `done` games have finished: redraws the line, at most every kIntervalSeconds.
  void Done(std::size_t done);
  // Takes the line off the terminal until the next Done.
  void Clear();

  static constexpr double kIntervalSeconds = 0.2;

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& err_;
  std::size_t total_;
  bool shown_;             // the line is wanted at all
  bool onScreen_ = false;  // it is on the terminal now
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace nucleolus
