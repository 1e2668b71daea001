// The closing report of a solver run: start, time spent, stop.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "console.hpp"

namespace common {

struct RunClock {
  std::chrono::system_clock::time_point StartDateTime;  // printed
  std::chrono::steady_clock::time_point StartTime;      // time spent counts from here
  std::chrono::steady_clock::time_point StopTime;       // ... to here
  std::chrono::system_clock::time_point StopDateTime;   // printed
};

// Date and time in the user's LC_TIME locale (short date, a blank, long time).
std::string FormatDateTime(std::chrono::system_clock::time_point when);

void WriteRunReport(std::ostream& out, const RunClock& clock, Dialect dialect);

}  // namespace common
