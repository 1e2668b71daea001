// The file names of a --files-from list: one a line, as the bytes stand; an empty line
// names no file. Apart from the rest of the program so that its fuzz target needs nothing
// else.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace nucleolus {

// Appends the names of `in` to files; false when the stream failed before its end.
inline bool ReadFileNames(std::istream& in, std::vector<std::string>& files) {
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) files.push_back(line);
  }
  return !in.bad();
}

}  // namespace nucleolus
