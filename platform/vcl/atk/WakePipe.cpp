/*
 * Owns both ends of a non-blocking, close-on-exec pipe: Wake writes one byte, the watching loop
 * waits on ReadEnd, and Drain empties it, so many wakes read as one.
 */
#include "platform/vcl/atk/WakePipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace vcl::atk {

WakePipe::~WakePipe() {
  if (readEnd_ >= 0) close(readEnd_);
  if (writeEnd_ >= 0) close(writeEnd_);
}

bool WakePipe::Open() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  return true;
}

void WakePipe::Wake() const {
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = write(writeEnd_, &byte, 1);
}

void WakePipe::Drain() const {
  char bytes[64];
  // Stops once read returns 0 or fails, which is what the non-blocking end does when the pipe is
  // empty.
  while (read(readEnd_, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace vcl::atk
