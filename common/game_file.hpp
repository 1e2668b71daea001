// Reading the numbers of a game file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace common {

// An input/output failure while reading a game: the file cannot be opened or read,
// or a token is not a number of the expected kind. what() is the report to print.
struct GameFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A readable game that lies outside the program's limits. what() is the message.
struct GameLimitError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whitespace-separated 32-bit signed integers. More than maxCount numbers is a
// GameLimitError, raised before the rest of the file is read.
std::vector<std::int32_t> ReadIntegerFile(const std::string& path, std::size_t maxCount);

// Whitespace-separated reals (sign, digits, optional decimal point, optional exponent),
// each rounded once to long double.
std::vector<long double> ReadRealFile(const std::string& path, std::size_t maxCount);

}  // namespace common
