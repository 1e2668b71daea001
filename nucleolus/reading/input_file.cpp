#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "parallel/team.hpp"
#include "reading/reader_parts.hpp"

namespace nucleolus::reading {
namespace {

// Files from this size on are read on every core, in pieces of at least this size.
constexpr std::uint64_t kParallelReadBytes = std::uint64_t{16} << 20;

}  // namespace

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
  // A regular file of size 0 may still have bytes (/proc): read as a stream. So is standard
  // input, which another reader may share.
  if (!S_ISREG(info.st_mode) || info.st_size <= 0 || path == "-") return;
  regular_ = true;
  size_ = static_cast<std::uint64_t>(info.st_size);
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
  if (owned_) close(fd_);
}

void InputFile::Changed() const {
  throw GameReadError(Shown(name_) + ": the file changed while it was read");
}

void InputFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) const {
  while (count > 0) {
    const ssize_t got = pread(fd_, buffer, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw GameReadError(Shown(name_) + ": cannot read: " + std::strerror(errno));
    if (got == 0) Changed();  // shorter than when it was opened
    buffer += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
}

void InputFile::CheckUnchanged() const {
  struct stat info;
  char extra;
  ssize_t got;
  do got = pread(fd_, &extra, 1, static_cast<off_t>(size_));
  while (got < 0 && errno == EINTR);
  if (got > 0 || fstat(fd_, &info) != 0 || static_cast<std::uint64_t>(info.st_size) != size_) Changed();
}

std::string_view InputFile::Whole() {
  if (!whole_) {
    // Not zeroed: every byte is read over.
    std::unique_ptr<char[]> bytes(new char[size_]);
    const std::uint64_t pieces =
        size_ < 2 * kParallelReadBytes ? 1 : std::min<std::uint64_t>(parallel::Team(), size_ / kParallelReadBytes);
    parallel::Failure failure;
#pragma omp parallel for schedule(static, 1) num_threads(static_cast<int>(pieces)) if (pieces > 1)
    for (std::uint64_t k = 0; k < pieces; ++k) {
      const std::uint64_t begin = size_ * k / pieces, end = size_ * (k + 1) / pieces;
      failure.Run([&] { ReadAt(begin, bytes.get() + begin, static_cast<std::size_t>(end - begin)); });
    }
    failure.Rethrow();
    CheckUnchanged();
    whole_ = std::move(bytes);
  }
  return std::string_view(whole_.get(), static_cast<std::size_t>(size_));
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
  if (regular_) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_));
    if (peeked_.size() < want) {
      peeked_.resize(want);
      ReadAt(0, peeked_.data(), peeked_.size());
    }
    return std::string_view(peeked_).substr(0, count);
  }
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
