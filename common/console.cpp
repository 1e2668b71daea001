#include "console.hpp"

#include <new>
#include <string>

#include "game_file.hpp"

namespace common {

void WaitForEnter(std::istream& in, std::ostream& out) {
  out << kEnterPrompt << std::flush;
  std::string line;
  std::getline(in, line);
}

int RunGuarded(std::ostream& out, const std::function<int()>& body) {
  try {
    return body();
  } catch (const GameFileError& error) {
    out << error.what() << '\n' << std::flush;
    return 1;
  } catch (const GameLimitError& error) {
    out << error.what() << '\n' << std::flush;
    return 2;
  } catch (const std::bad_alloc&) {
    out << "FEHLER: NICHT GENUG SPEICHER FUER DIESES SPIEL.\n" << std::flush;
    return 3;
  }
}

}  // namespace common
