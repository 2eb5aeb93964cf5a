// The program entry on Windows: the installer in a real Win32 window. The
// system itself is the platform here, so there is no host step: what the
// Linux entry checks of the prefix and the home does not arise.
#include <windows.h>

#include <exception>
#include <string>

#include "installer/Installu.h"
#include "platform/vcl/win32window/Win32WindowBackend.h"

namespace {

// What stopped the program before its window was up (under Wine without a
// display, no window can be made): on the error output, for whoever started
// it from a terminal, and in a box where the system can still show one.
void ReportStartFailure(const char* reason) {
  char path[MAX_PATH] = "SETUP.EXE";
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const char* name = path;
  for (DWORD i = 0; i < length && i < MAX_PATH; ++i)
    if (path[i] == '\\' || path[i] == '/') name = path + i + 1;
  const std::string text = std::string(name) + " needs a graphical desktop: " + reason + ".";
  if (const HANDLE output = GetStdHandle(STD_ERROR_HANDLE); output && output != INVALID_HANDLE_VALUE) {
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  MessageBoxA(nullptr, text.c_str(), name, MB_OK | MB_ICONSTOP);
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  // The class library shows what an event handler raises; only the start-up's
  // own failures come this far.
  try {
    vcl::win32window::Win32WindowBackend backend;
    return RunInstaller(backend, nullptr);
  } catch (const std::exception& error) {
    ReportStartFailure(error.what());
    return 1;
  }
}
