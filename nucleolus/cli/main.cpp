#include <iostream>

#include "cli/front_end.hpp"

int main(int argc, char** argv) {
  return nucleolus::RunProgram(argc, argv, std::cout, std::cerr);
}
