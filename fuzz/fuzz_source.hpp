// A game file for one fuzz input: an in-memory file reached through a path, as a user's
// file is, rewritten for every input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("game", 0)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& Path() const { return path_; }
  void Write(std::string_view content) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t got = pwrite(fd_, content.data() + done, content.size() - done, static_cast<off_t>(done));
      if (got <= 0) std::abort();
      done += static_cast<std::size_t>(got);
    }
  }

 private:
  int fd_;
  std::string path_;
};

// Messages reach a terminal: every byte must be printable ASCII.
inline void CheckPrintable(std::string_view message) {
  for (const char c : message) {
    if (c < 0x20 || c > 0x7E) std::abort();
  }
}

}  // namespace fuzz
