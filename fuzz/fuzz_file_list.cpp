// The --files-from list against a plain split of the same bytes at '\n': the same names,
// none empty, none holding a newline, each byte of the input in one of them or a newline.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "file_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::vector<std::string> names;
  if (!nucleolus::ReadFileNames(in, names)) std::abort();
  std::vector<std::string> expected;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) expected.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  if (names != expected) std::abort();
  return 0;
}
