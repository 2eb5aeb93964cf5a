// The program entry on Windows: the installer in a real Win32 window. The
// system itself is the platform here, so there is no host step: what the
// Linux entry checks of the prefix and the home does not arise.
#include <windows.h>

#include "installer/Installu.h"
#include "platform/vcl/win32window/Win32WindowBackend.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  vcl::win32window::Win32WindowBackend backend;
  return RunInstaller(backend, nullptr);
}
