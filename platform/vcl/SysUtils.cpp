#include "platform/vcl/SysUtils.h"

#include <utility>
#include <vector>

#include "platform/win32/paths.h"

namespace vcl {

bool FileExists(const std::string& fileName) {
  WIN32_FIND_DATAA findData{};
  HANDLE find = FindFirstFileA(fileName.c_str(), &findData);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string SysErrorMessage(DWORD errorCode) { return win32::SystemMessage(errorCode); }

namespace {

std::vector<std::function<void()>>& ExitProcs() {
  static std::vector<std::function<void()>> procedures;
  return procedures;
}

}  // namespace

void AddExitProc(std::function<void()> procedure) { ExitProcs().push_back(std::move(procedure)); }

void RunExitProcs() {
  // One at a time from the back, so that a step registered while the steps run
  // still runs, and one that throws leaves the earlier ones registered.
  auto& procedures = ExitProcs();
  while (!procedures.empty()) {
    std::function<void()> procedure = std::move(procedures.back());
    procedures.pop_back();
    if (procedure) procedure();
  }
}

}  // namespace vcl
