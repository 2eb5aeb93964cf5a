// Text-file output over our Linux layer alone: a device that fills, symbolic
// links of the file's name, and descriptors never handed to programs started
// while the file is open. Windows under Wine has no device of that kind and
// no symbolic links, and its handles are not inherited unless asked for.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/vcl/TextFiles.h"
#include "tests/support/TempPrefix.h"
#include "tests/vcl/TemporaryPrefix.h"

namespace testing_vcl {
namespace {

using vcl::EInOutError;
using vcl::TextFile;

namespace fs = std::filesystem;

using TextFileTest = TemporaryPrefixTest;

// A failed write leaves the file to be closed on the way out.
TEST_F(TextFileTest, FailedWriteRaisesAndTheFileIsStillClosed) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  const std::size_t descriptorsBefore = testing_support::OpenHandles();
  try {
    TextFile full("Z:\\dev\\full");
    full.Rewrite();
    EXPECT_EQ(testing_support::OpenHandles(), descriptorsBefore + 1);
    full.Writeln("xcopy/y/I a:\\*.dat C:\\Kestu\\merge");
    ADD_FAILURE() << "the write succeeded";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode, ERROR_DISK_FULL);
    EXPECT_EQ(error.Message(), "I/O error 112");
  }
  EXPECT_EQ(testing_support::OpenHandles(), descriptorsBefore);
}

TEST_F(TextFileTest, ItsDescriptorsAreNotHandedToProgramsStartedWhileItIsOpen) {
  const fs::path folder = driveC_ / "Kestu";
  fs::create_directories(folder);
  TextFile batch("C:\\Kestu\\Merge.bat");
  batch.Rewrite();
  batch.Writeln("xcopy/y/I a:\\*.dat C:\\Kestu\\merge");
  std::size_t seen = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = fs::read_symlink(entry.path(), error).string();
    if (error || target.find(fs::canonical(folder).string()) != 0) continue;
    ++seen;
    EXPECT_NE(::fcntl(std::stoi(entry.path().filename()), F_GETFD) & FD_CLOEXEC, 0) << target;
  }
  EXPECT_GE(seen, 1u);
  batch.CloseFile();
}

TEST_F(TextFileTest, ALinkOfThatNameIsReplacedNeverWrittenThrough) {
  fs::create_directories(driveC_ / "elsewhere");
  std::ofstream(driveC_ / "elsewhere" / "notes.txt") << "precious";
  std::ofstream(driveC_ / "elsewhere" / "locked.txt") << "locked";
  fs::permissions(driveC_ / "elsewhere" / "locked.txt", fs::perms::owner_read | fs::perms::group_read);
  struct Row {
    const char* name;
    fs::path target;
    const char* error;  // nullptr: replaced
  };
  const Row rows[] = {
      {"a link to a file", driveC_ / "elsewhere" / "notes.txt", nullptr},
      {"a link to nowhere", driveC_ / "elsewhere" / "missing.txt", nullptr},
      {"a link to a read-only file", driveC_ / "elsewhere" / "locked.txt", "File access denied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(driveC_ / "Link.bat");
    fs::create_symlink(row.target, driveC_ / "Link.bat");
    TextFile batch("C:\\Link.bat");
    try {
      batch.Rewrite();
      batch.Writeln("new");
      batch.CloseFile();
      EXPECT_EQ(row.error, nullptr);
      EXPECT_FALSE(fs::is_symlink(driveC_ / "Link.bat"));
      EXPECT_EQ(testing_support::ReadFile(driveC_ / "Link.bat"), "new\r\n");
    } catch (const EInOutError& error) {
      ASSERT_NE(row.error, nullptr) << error.Message();
      EXPECT_EQ(error.Message(), row.error);
      EXPECT_TRUE(fs::is_symlink(driveC_ / "Link.bat"));
    }
  }
  EXPECT_EQ(testing_support::ReadFile(driveC_ / "elsewhere" / "notes.txt"), "precious");
  EXPECT_FALSE(fs::exists(driveC_ / "elsewhere" / "missing.txt"));
  EXPECT_EQ(testing_support::ReadFile(driveC_ / "elsewhere" / "locked.txt"), "locked");
}

}  // namespace
}  // namespace testing_vcl
