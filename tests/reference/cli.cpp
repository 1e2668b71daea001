// nucleolus_reference_cli voting|general FILE: the exact nucleolus, one player a line,
// as a reduced fraction and as a decimal with 10 places.
#include <iostream>
#include <string>

#include "reference.hpp"

int main(int argc, char** argv) {
  const std::string kind = argc == 3 ? argv[1] : "";
  if (kind != "voting" && kind != "general") {
    std::cerr << "usage: " << argv[0] << " voting|general FILE\n";
    return 2;
  }
  try {
    const reference::Game game = kind == "voting" ? reference::ReadVotingGameFile(argv[2])
                                                  : reference::ReadGeneralGameFile(argv[2]);
    for (const mpq_class& x : reference::ExactNucleolus(game).payoffs) {
      std::cout << x.get_str() << ' ' << reference::DecimalString(x, 10) << '\n';
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
