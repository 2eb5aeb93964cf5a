// A pipe that wakes a loop from another thread: Wake writes a byte, the
// loop watches ReadEnd and Drains it. Many wake-ups before the loop looks
// are one; what they are about is kept elsewhere.
#pragma once

namespace vcl::atk {

class WakePipe {
 public:
  WakePipe() = default;
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  // False where no pipe could be made.
  bool Open();
  int ReadEnd() const { return readEnd_; }
  // Safe from any thread; never blocks.
  void Wake() const;
  void Drain() const;

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

}  // namespace vcl::atk
