/*
 * Keeps one pointer per thread to the question in force; each scope saves the previous pointer and
 * restores it when destroyed, so scopes must close in the reverse of their opening order.
 */
#include "certify/cancellation.hpp"

#include <chrono>

namespace nucleolus {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollEvery = std::chrono::milliseconds(20);

thread_local const std::function<bool()>* current = nullptr;
thread_local Clock::time_point lastAsked{};

}  // namespace

CancellationScope::CancellationScope(std::function<bool()> cancelled)
    : cancelled_(std::move(cancelled)), outer_(current) {
  // An empty function leaves an enclosing scope's question in force.
  if (cancelled_) current = &cancelled_;
  lastAsked = {};  // the first step asks
}

CancellationScope::~CancellationScope() { current = outer_; }

void PollCancelled() {
  if (current == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (now - lastAsked < kPollEvery) return;
  lastAsked = now;
  if ((*current)()) throw CertifyCancelled{};
}

}  // namespace nucleolus
