/*
 * Runs the solver on standard input and output, returning its status.
 */
#include <iostream>

#include "driver.hpp"

int main() {
  std::ios::sync_with_stdio(false);
  return karvos::RunProgram(std::cin, std::cout);
}
