// Cancelling a certification from the thread that runs it. A certification is a chain of
// exact passes and pivots with no natural place to return a status from, so a caller's
// "cancelled?" question is asked at those steps (at most every 20 ms) and a yes unwinds
// the whole check as CertifyCancelled. Steps run inside parallel regions never ask.
#pragma once

#include <functional>

namespace nucleolus {

struct CertifyCancelled {};

// While it lives, PollCancelled() on this thread asks `cancelled` (which may be empty).
class CancellationScope {
 public:
  explicit CancellationScope(std::function<bool()> cancelled);
  ~CancellationScope();
  CancellationScope(const CancellationScope&) = delete;
  CancellationScope& operator=(const CancellationScope&) = delete;

 private:
  std::function<bool()> cancelled_;
  const std::function<bool()>* outer_;
};

// Throws CertifyCancelled when the scope's question says so; cheap when no scope is open.
void PollCancelled();

}  // namespace nucleolus
