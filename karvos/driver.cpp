#include "driver.hpp"
namespace karvos {
int RunProgram(std::istream&, std::ostream&) { return 0; }
}
