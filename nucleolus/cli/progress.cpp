#include "progress.hpp"

#include <cstdio>

namespace nucleolus {

BatchProgress::BatchProgress(std::ostream& err, std::size_t total, bool shown)
    : err_(err), total_(total), shown_(shown), start_(Clock::now()), last_(start_) {}

void BatchProgress::Done(std::size_t done) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  // A line taken off for other output comes back at once; one on screen waits its turn.
  if (onScreen_ && std::chrono::duration<double>(now - last_).count() < kIntervalSeconds &&
      done < total_)
    return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
  err_ << "\r\x1b[K" << done << "/" << total_ << " games, " << rate << " games/s" << std::flush;
  onScreen_ = true;
}

void BatchProgress::Clear() {
  if (!onScreen_) return;
  err_ << "\r\x1b[K" << std::flush;
  onScreen_ = false;
}

}  // namespace nucleolus
