/*
 * Holds the out-of-line parts of the piecewise line reader and of the file opener. The reader's
 * buffer begins with the bytes already read and is refilled by moving the unfinished line to the
 * front and reading after it. The opener keeps a descriptor only for a regular file and records
 * its size.
 */
#include "platform/registry/hive_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace registry::detail {

FileLines::FileLines(int descriptor, std::string_view start) : descriptor_(descriptor), buffer_(start) {
  end_ = buffer_.size();
  // Keeps at least one free byte past the start, so the first read has room even when the start
  // fills a whole piece.
  buffer_.resize(std::max(kReadPiece, end_ + 1));
}

bool FileLines::ReadMore() {
  if (atEnd_) return false;
  // The line begun moves to the front; the buffer grows only for a line longer than it.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    base_ += begin_;
    end_ -= begin_;
    searched_ -= begin_;
    begin_ = 0;
  }
  // This is reached only when the unfinished line alone fills the buffer, so doubling keeps the
  // whole line in memory.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer_.data() + end_, buffer_.size() - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    // A zero count is the end of the file, and a negative count other than EINTR is a failure;
    // either way no further read is tried.
    failed_ = count < 0;
    atEnd_ = true;
    return false;
  }
}

ReadableFile::ReadableFile(const std::filesystem::path& file)
    : descriptor_(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  struct stat info {};
  // Opening without blocking keeps a FIFO from stalling before this check closes it.
  if (descriptor_.IsOpen() && (::fstat(descriptor_.Get(), &info) != 0 || !S_ISREG(info.st_mode))) descriptor_.Reset();
  size_ = descriptor_.IsOpen() ? static_cast<std::size_t>(info.st_size) : 0;
}

}  // namespace registry::detail
