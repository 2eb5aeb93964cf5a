// GoogleTest's Notification over a Win32 event, for the win32 thread model of
// Debian's mingw-w64 compiler, whose C++ library has no std::mutex or
// std::condition_variable (GoogleTest's own takes them). Put in by the
// compiler ahead of every source of GoogleTest and the tests, with
// GTEST_HAS_NOTIFICATION_ set (tests/CMakeLists.txt).
#pragma once

#include <windows.h>

namespace testing::internal {

// Set once by the controlling thread; the threads it starts wait for it.
class Notification {
 public:
  Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace testing::internal
