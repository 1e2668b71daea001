#include "run_report.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using namespace std::chrono;

std::string Report(nanoseconds spent, common::Dialect dialect) {
  common::RunClock clock;
  clock.StartDateTime = system_clock::now();
  clock.StartTime = steady_clock::now();
  clock.StopTime = clock.StartTime + spent;
  // Both pairs of times move by the same span, so no test has to wait. The cast is needed where
  // system_clock ticks more coarsely than nanoseconds.
  clock.StopDateTime = clock.StartDateTime + duration_cast<system_clock::duration>(spent);
  std::ostringstream out;
  common::WriteRunReport(out, clock, dialect);
  return out.str();
}

std::string Line(const std::string& text, int index) {
  std::istringstream lines(text);
  std::string line;
  for (int i = 0; i <= index; ++i) std::getline(lines, line);
  return line;
}

TEST(WriteRunReport, SplitsTheTimeSpent) {
  const auto spent = minutes(2) + seconds(3) + milliseconds(45);
  const std::string karvos = Report(spent, common::Dialect::Karvos);
  EXPECT_EQ(Line(karvos, 1), "ZEITAUFWAND                : HOUR = 0  MIN = 2  SEC = 3   MSEC = 45");
  const std::string dunmerel = Report(spent, common::Dialect::Dunmerel);
  EXPECT_EQ(Line(dunmerel, 1),
            "ZEITAUFWAND                     : HOUR = 0  MIN = 2  SEC = 3   MSEC = 45");
  // 2 * 60 + 3 seconds and 45 milliseconds.
  EXPECT_EQ(Line(dunmerel, 2), "ZEITAUFWAND IN SEKUNDEN         : 123.045");
}

TEST(WriteRunReport, RoundsToTheNearestMillisecond) {
  struct Case { nanoseconds spent; const char* line; };
  // 0.4 ms rounds down and 1.5 ms up to 2. In the last row 59.9996 s becomes 60.000 s, which
  // carries through the minutes into hour 26, so rounding must come before the split. Hours don't
  // wrap at 24.
  const Case cases[] = {
      {nanoseconds(400'000), "HOUR = 0  MIN = 0  SEC = 0   MSEC = 0"},
      {nanoseconds(1'500'000), "HOUR = 0  MIN = 0  SEC = 0   MSEC = 2"},
      {hours(25) + minutes(59) + nanoseconds(59'999'600'000), "HOUR = 26  MIN = 0  SEC = 0   MSEC = 0"},
  };
  for (const Case& c : cases) {
    const std::string line = Line(Report(c.spent, common::Dialect::Karvos), 1);
    EXPECT_EQ(line.substr(line.find("HOUR")), c.line);
  }
  EXPECT_EQ(Line(Report(nanoseconds(100), common::Dialect::Dunmerel), 2),
            "ZEITAUFWAND IN SEKUNDEN         : 0.000");
}

TEST(WriteRunReport, DateLinesShowDateAndTimeOfDay) {
  const std::string karvos = Report(hours(30), common::Dialect::Karvos);
  const std::regex start(R"(DATUM-START                : .*\d\d:\d\d:\d\d.*)");
  const std::regex stop(R"(DATUM-STOP                 : .*\d\d:\d\d:\d\d.*)");
  EXPECT_TRUE(std::regex_match(Line(karvos, 0), start)) << Line(karvos, 0);
  EXPECT_TRUE(std::regex_match(Line(karvos, 2), stop)) << Line(karvos, 2);
  // The label takes 29 characters, so only the dates are compared. Thirty hours reach another
  // calendar day from any start time, even across a one-hour clock change.
  EXPECT_NE(Line(karvos, 0).substr(29), Line(karvos, 2).substr(29));  // another day
  const std::string dunmerel = Report(seconds(1), common::Dialect::Dunmerel);
  EXPECT_EQ(Line(dunmerel, 0).substr(0, 34), "DATUM-START                     : ");
  EXPECT_EQ(Line(dunmerel, 3).substr(0, 34), "DATUM-STOP                      : ");
}

}  // namespace
