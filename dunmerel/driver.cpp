#include "driver.hpp"
namespace dunmerel {
int RunProgram(std::istream&, std::ostream&) { return 0; }
}
