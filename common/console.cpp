/*
 * Runs a program body so that its known exceptions and a broken output stream end as a message and
 * an exit status.
 */
#include "console.hpp"

#include <iostream>
#include <new>
#include <string>

#include "game_file.hpp"

namespace common {

void WaitForEnter(std::istream& in, std::ostream& out) {
  out << kEnterPrompt << std::flush;
  std::string line;
  std::getline(in, line);
}

namespace {

int RunBody(std::ostream& out, const std::function<int()>& body) {
  try {
    return body();
  } catch (const GameFileError& error) {
    out << error.what() << '\n' << std::flush;
    return 1;
  } catch (const GameLimitError& error) {
    out << error.what() << '\n' << std::flush;
    // Exceptions other than these three pass through to the caller, which then skips the output
    // check.
    return 2;
  } catch (const std::bad_alloc&) {
    out << "FEHLER: NICHT GENUG SPEICHER FUER DIESES SPIEL.\n" << std::flush;
    return 3;
  }
}

}  // namespace

int RunGuarded(std::ostream& out, const std::function<int()>& body) {
  return RunGuarded(out, std::cerr, body);
}

int RunGuarded(std::ostream& out, std::ostream& err, const std::function<int()>& body) {
  const int status = RunBody(out, body);
  // Flushing first makes a failed write of buffered text show in the stream state; the failure
  // status then replaces whatever the body returned.
  out.flush();
  // A result nobody could read is no result: say so where it can still be seen.
  if (!out) {
    err << "FEHLER: DIE AUSGABE DES PROGRAMMS KONNTE NICHT GESCHRIEBEN WERDEN.\n" << std::flush;
    return kOutputFailureStatus;
  }
  return status;
}

}  // namespace common
