// A host file descriptor owned by one object and closed with it. It opens
// nothing itself: whoever opens one asks for close-on-exec (O_CLOEXEC), so
// that no program the process starts inherits it.
#pragma once

#include <unistd.h>

#include <utility>

namespace win32 {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes a descriptor as open returned it; a negative one is none.
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool IsOpen() const { return descriptor_ >= 0; }
  int Get() const { return descriptor_; }
  // Hands the descriptor over (to fdopendir, or to a close whose result counts).
  int Release() { return std::exchange(descriptor_, -1); }
  // Closes the descriptor held and takes another.
  void Reset(int descriptor = -1) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
  }

 private:
  int descriptor_ = -1;
};

}  // namespace win32
