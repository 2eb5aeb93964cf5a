// The file test and the system's error texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/SysUtils.h"
#include "tests/support/SystemMessages.h"
#include "tests/vcl/TemporaryPrefix.h"

namespace testing_vcl {
namespace {

using vcl::FileExists;
using vcl::SysErrorMessage;

namespace fs = std::filesystem;

// Files are made inside the fixture's prefix, where driveC_ is drive C: and its root is the
// current folder, so a bare name resolves there.
TEST_F(TemporaryPrefixTest, FileExistsOnlyForAnEntryThatIsNotAFolder) {
  testing_support::WriteFile(driveC_ / "read_me.txt", "text");
  // A folder named like a file, so the row below shows that the entry's type, not its name,
  // decides.
  fs::create_directories(driveC_ / "Kestu" / "calendar.dat");

  struct Row {
    const char* name;
    const char* fileName;
    bool exists;
  };
  const Row rows[] = {
      {"bare name in the current folder", "read_me.txt", true},
      {"drive path", "C:\\read_me.txt", true},
      {"other letter case", "C:\\READ_ME.TXT", true},
      {"folder does not count", "C:\\windows", false},
      {"folder with a file's name does not count", "C:\\Kestu\\calendar.dat", false},
      {"missing file", "C:\\calendar.txt", false},
      {"file in a missing folder", "C:\\Nowhere\\read_me.txt", false},
      {"unmapped drive", "Q:\\read_me.txt", false},
      {"empty name", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FileExists(row.fileName), row.exists);
  }
}

// Each code in kSystemMessages must give the helper's system text, which has no line end.
TEST(SysErrorMessage, SystemTextWithoutItsLineEnd) {
  for (const auto& row : testing_support::kSystemMessages) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(SysErrorMessage(row.code), testing_support::SystemText(row.code));
  }
  // A code with no system text gives an empty string, not an error.
  EXPECT_EQ(SysErrorMessage(0xDEAD), "") << "a code the system has no text for";
}

}  // namespace
}  // namespace testing_vcl
