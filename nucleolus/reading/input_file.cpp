// The bytes of a game file: a regular file is mapped whole (no copy, and the pages come
// in on every core that parses them); anything else is read as a stream.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "reading/reader_parts.hpp"

namespace nucleolus::reading {

InputFile::InputFile(const std::string& path) : name_(path) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
  } else {
    if (path.find('\0') != std::string::npos) throw GameReadError(Shown(path) + ": cannot open: no such file");
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw GameReadError(Shown(path) + ": cannot open: " + std::strerror(errno));
    owned_ = true;
  }
  struct stat info;
  if (fstat(fd_, &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    if (owned_) close(fd_);
    throw GameReadError(Shown(path) + ": cannot read: " + std::strerror(EISDIR));
  }
  // A regular file of size 0 may still have bytes (/proc): read as a stream.
  if (!S_ISREG(info.st_mode) || info.st_size <= 0) return;
  mapSize_ = static_cast<std::size_t>(info.st_size);
  map_ = mmap(nullptr, mapSize_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (map_ == MAP_FAILED) {
    map_ = nullptr;
    return;  // read as a stream instead
  }
  madvise(map_, mapSize_, MADV_SEQUENTIAL);
  madvise(map_, mapSize_, MADV_WILLNEED);
  mapped_ = true;
  whole_ = std::string_view(static_cast<const char*>(map_), mapSize_);
}

InputFile::~InputFile() {
  if (map_) munmap(map_, mapSize_);
  if (owned_) close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  if (peekedAt_ < peeked_.size()) {
    const std::size_t count = std::min(capacity, peeked_.size() - peekedAt_);
    std::memcpy(buffer, peeked_.data() + peekedAt_, count);
    peekedAt_ += count;
    return count;
  }
  while (true) {
    const ssize_t got = read(fd_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    throw GameReadError(Shown(name_) + (name_ == "-" ? ": cannot read standard input: " : ": cannot read: ") +
                        std::strerror(errno));
  }
}

std::string_view InputFile::Peek(std::size_t count) {
  if (mapped_) return whole_.substr(0, count);
  // Up to count bytes, fewer only at the end of the stream.
  while (peeked_.size() - peekedAt_ < count) {
    char chunk[4096];
    const std::size_t want = std::min(sizeof chunk, count - (peeked_.size() - peekedAt_));
    ssize_t got;
    do got = read(fd_, chunk, want);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
      throw GameReadError(Shown(name_) + (name_ == "-" ? ": cannot read standard input: " : ": cannot read: ") +
                          std::strerror(errno));
    }
    if (got == 0) break;
    peeked_.append(chunk, static_cast<std::size_t>(got));
  }
  return std::string_view(peeked_).substr(peekedAt_);
}

bool ByteSource::Refill() {
  if (!stream_) return false;
  consumed_ += static_cast<std::uint64_t>(end_ - begin_);
  const std::size_t got = stream_->Read(buffer_.data(), buffer_.size());
  begin_ = p_ = buffer_.data();
  end_ = p_ + got;
  return got > 0;
}

}  // namespace nucleolus::reading
