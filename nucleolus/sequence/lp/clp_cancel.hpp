// A caller's "cancelled?" asked between CLP's iterations, so that one long LP (a seeded
// voting LP of 1000 players takes seconds) can be stopped as the rounds between LPs can.
// CLP keeps a clone of the handler it is given, so the question and the verdict live with
// the engine and the clone points at them.
#pragma once

#include <ClpEventHandler.hpp>

#include <chrono>
#include <functional>

namespace nucleolus {

class ClpCancel : public ClpEventHandler {
 public:
  ClpCancel(const std::function<bool()>* cancelled, bool* stopped) : cancelled_(cancelled), stopped_(stopped) {}

  int event(Event which) override {
    if (which != endOfIteration || !*cancelled_) return -1;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastAsked_ < std::chrono::milliseconds(20)) return -1;
    lastAsked_ = now;
    if (!(*cancelled_)()) return -1;
    *stopped_ = true;
    return 3;  // CLP's "stopped"
  }
  ClpEventHandler* clone() const override { return new ClpCancel(*this); }

 private:
  const std::function<bool()>* cancelled_;
  bool* stopped_;
  std::chrono::steady_clock::time_point lastAsked_{};
};

}  // namespace nucleolus
