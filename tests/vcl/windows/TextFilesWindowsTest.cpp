// What a text file leaves when its program is killed mid-write: on Windows the
// temporary is the system's to take away, as nothing of the program runs then.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/windows_api.h"
#include "tests/support/TempPrefix.h"
#include "tests/vcl/TemporaryPrefix.h"

namespace testing_vcl {
namespace {

using TextFileKilledTest = TemporaryPrefixTest;

// text_file_killed_writer.exe, built beside this program.
std::string WriterProgram() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1) + "text_file_killed_writer.exe";
}

// Runs the writer on a file and returns its exit code.
DWORD RunWriter(const std::string& file) {
  std::string commandLine = "\"" + WriterProgram() + "\" \"" + file + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "could not start " << commandLine << ": error " << GetLastError();
    return 0;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST_F(TextFileKilledTest, LeavesTheOldFileAndNoTemporary) {
  struct Row {
    const char* name;
    bool oldFile;
  } rows[] = {{"a new file", false}, {"over an old file", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = driveC_ / "Kestu";
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (row.oldFile) testing_support::WriteFile(folder / "Merge.bat", "the old line\r\n");
    ASSERT_EQ(RunWriter("C:\\Kestu\\Merge.bat"), 9u) << "the writer was not killed where it should be";
    std::string left;
    for (const auto& entry : fs::directory_iterator(folder)) left += entry.path().filename().string() + " ";
    EXPECT_EQ(left, row.oldFile ? "Merge.bat " : "");
    if (row.oldFile) {
      EXPECT_EQ(testing_support::ReadFile(folder / "Merge.bat"), "the old line\r\n");
    }
  }
}

}  // namespace
}  // namespace testing_vcl
