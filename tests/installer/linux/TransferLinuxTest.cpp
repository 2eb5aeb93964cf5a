// The transfer over our Linux layer alone: a copy failing midway through the
// layer's copy seam, and the program's own folder mapped as a drive (Wine does
// not resolve file names through DefineDosDeviceA, and the copy of the program
// started here is a Linux program).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/win32/hooks.h"
#include "tests/installer/TransferFixture.h"

namespace testing_installer {
namespace {

class TransferLinuxTest : public TransferTest {
 protected:
  ~TransferLinuxTest() override { win32::SetCopyFaultForTesting({}); }
};

TEST_F(TransferLinuxTest, ACopyFailingMidwayKeepsTheOldProgramFileWhole) {
  WriteFile(C("Old/calendar.exe"), "the old program");
  win32::SetCopyFaultForTesting({[](std::uint64_t) { return false; }, ERROR_DISK_FULL});
  Answer(mrYes);
  EXPECT_EQ(Transfer("C:\\Old"), "read_me.txt, calendar.exe, calendar.hlp, printcal.txt, calendar.dat, ");
  EXPECT_EQ(ReadFile(C("Old/calendar.exe")), "the old program");
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(C("Old"))) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"calendar.exe", "merge"}));
}

class SkipTest : public InstallerTest {};

TEST_F(SkipTest, RunningFromTheTargetSkipsTheTransferMatchingByteForByte) {
  // The running program's own folder is the root of drive A:, as a floppy's would be.
  const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
  prefix_.MapDrive('a', programFolder);
  prefix_.MapDrive('d', programFolder.parent_path());
  const std::string programFolderName = programFolder.filename();
  Start();

  std::string missing = "stale";
  backend_.Type("Edit1", "a:\\");
  EXPECT_TRUE(Form().TransferFiles(missing));
  EXPECT_EQ(missing, "");
  EXPECT_EQ(InstallDir, "a:");
  EXPECT_TRUE(backend_.Dialogs().empty());
  EXPECT_TRUE(backend_.Repaints().empty());
  EXPECT_EQ(Caption(), WindowText("ENTER_CAPTION"));
  EXPECT_FALSE(State("Button2").Visible);
  EXPECT_FALSE(fs::exists(programFolder / "merge"));

  // The same folder in other letters is no match: the transfer runs.
  Answer(mrNo);
  backend_.Type("Edit1", "D:\\" + programFolderName);
  EXPECT_FALSE(Form().TransferFiles(missing));
  ASSERT_EQ(backend_.Dialogs().size(), 1u);
  EXPECT_EQ(backend_.Dialogs()[0].Request.Title, WindowText("CONFIRM_TITLE"));
}

// The program itself in a folder whose name Windows text cannot hold: this
// test runs a copy of its own program from "CD: KESTU", which then finds
// itself there and compares as before, byte for byte.
TEST_F(SkipTest, RunningFromTheTargetInAFolderWithAColonComparesAsBefore) {
  constexpr const char* kInCopy = "KESTU_TEST_RUNNING_FROM_COPY";
  if (std::getenv(kInCopy) == nullptr) {
    const fs::path folder = prefix_.Base() / "CD: KESTU";
    fs::create_directories(folder);
    fs::copy_file("/proc/self/exe", folder / "installer_tests");
    fs::permissions(folder / "installer_tests", fs::perms::owner_all);
    const std::string log = (prefix_.Base() / "copy.log").string();
    const std::string command = std::string(kInCopy) + "=1 '" + (folder / "installer_tests").string() +
                                "' --gtest_filter=SkipTest.RunningFromTheTargetInAFolderWithAColonComparesAsBefore >'" +
                                log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("[  PASSED  ] 1 test"), std::string::npos) << ReadFile(log);
    return;
  }
  const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
  ASSERT_EQ(programFolder.filename(), "CD: KESTU");
  prefix_.MapDrive('d', programFolder.parent_path());
  Start();

  // The folder as the system reports the program's path, typed: the transfer is skipped.
  std::string missing = "stale";
  backend_.Type("Edit1", "d:\\CD: KESTU");
  EXPECT_TRUE(Form().TransferFiles(missing));
  EXPECT_EQ(missing, "");
  EXPECT_TRUE(backend_.Dialogs().empty());
  EXPECT_FALSE(fs::exists(programFolder / "merge"));

  // Another folder is no match; its name is then refused, as it holds a colon.
  Answer(mrOk);
  backend_.Type("Edit1", "D:\\CD: Kestu2");
  EXPECT_FALSE(Form().TransferFiles(missing));
  ASSERT_EQ(backend_.Dialogs().size(), 1u);
  EXPECT_EQ(backend_.Dialogs()[0].Request.Text,
            WindowText("NOT_CREATED_MESSAGE", "D:\\CD: Kestu2",
                       "The filename, directory name, or volume label syntax is incorrect."));
  EXPECT_FALSE(fs::exists(programFolder / "merge"));
}

}  // namespace
}  // namespace testing_installer
