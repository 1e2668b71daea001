/*
 * Formats the closing lines of a run. The wall-clock points are only printed, while the time spent
 * is a steady-clock difference, so resetting the system clock during a run does not distort it.
 * The dialect selects the labels and whether a line with total seconds is added.
 */
#include "run_report.hpp"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "format.hpp"

namespace common {
namespace {

// The user's LC_TIME settings; the classic locale where the environment names none usable.
std::locale TimeLocale() {
  try {
    // Only the time category follows the user; the other categories stay classic.
    return std::locale(std::locale::classic(), std::locale(""), std::locale::time);
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

}  // namespace

std::string FormatDateTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // localtime returns a pointer to shared storage, so the result is copied at once.
  const std::tm local = *std::localtime(&seconds);
  std::ostringstream text;
  text.imbue(TimeLocale());
  text << std::put_time(&local, "%x %X");
  return text.str();
}

void WriteRunReport(std::ostream& out, const RunClock& clock, Dialect dialect) {
  const bool karvos = dialect == Dialect::Karvos;
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock.StopTime - clock.StartTime).count();
  // Half a millisecond is added so that the division rounds to nearest: 1,234,567,890 ns become
  // 1235 ms, printed as SEC 1, MSEC 235.
  const long long total = (nanoseconds + 500'000) / 1'000'000;
  const long long hours = total / 3'600'000;
  const long long minutes = total % 3'600'000 / 60'000;
  const long long seconds = total % 60'000 / 1'000;
  const long long milliseconds = total % 1'000;

  out << (karvos ? "DATUM-START                : " : "DATUM-START                     : ")
      << FormatDateTime(clock.StartDateTime) << '\n';
  out << (karvos ? "ZEITAUFWAND                : HOUR = "
                 : "ZEITAUFWAND                     : HOUR = ");
  WriteInt(out, hours, 0);
  out << "  MIN = ";
  WriteInt(out, minutes, 0);
  out << "  SEC = ";
  WriteInt(out, seconds, 0);
  out << "   MSEC = ";
  WriteInt(out, milliseconds, 0);
  out << '\n';
  if (!karvos) {
    out << "ZEITAUFWAND IN SEKUNDEN         : ";
    // Rebuilt from the rounded parts, so it agrees with the line above.
    const long long whole = hours * 3600 + minutes * 60 + seconds;
    WriteReal(out, whole + milliseconds * 0.001L, 0, 3);
    out << '\n';
  }
  out << (karvos ? "DATUM-STOP                 : " : "DATUM-STOP                      : ")
      << FormatDateTime(clock.StopDateTime) << '\n';
}

}  // namespace common
