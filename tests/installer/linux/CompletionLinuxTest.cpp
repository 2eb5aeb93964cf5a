// The completion over our Linux layer alone: the program's own folder mapped
// as drive A: (Wine does not resolve file names through DefineDosDeviceA).
#include <gtest/gtest.h>

#include "tests/installer/CompletionFixture.h"

namespace testing_installer {
namespace {

using CompletionLinuxTest = CompletionTest;

TEST_F(CompletionLinuxTest, RunningFromTheTargetChecksWhatIsThereAndWritesOnlyTheBatchFile) {
  const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
  prefix_.MapDrive('a', programFolder);
  struct RemoveBatch {
    fs::path batch;
    ~RemoveBatch() { fs::remove(batch); }
  } cleanup{programFolder / "Merge.bat"};
  Stop();
  Start();

  Install("a:\\");
  EXPECT_TRUE(backend_.Dialogs().empty());
  EXPECT_EQ(Caption(), WindowText("MISSING_FILES_CAPTION",
                                   "calendar.dat, calendar.hlp, read_me.txt, printcal.txt, calendar.exe"));
  EXPECT_EQ(EditText(), willNotRun_);
  EXPECT_EQ(ReadFile(programFolder / "Merge.bat"), "xcopy /y/I a:\\*.dat a:\\merge\r\n");
  EXPECT_FALSE(fs::exists(programFolder / "merge"));
  EXPECT_FALSE(HasFolderLink("Calendar.lnk"));
  ExpectFinished();
}

}  // namespace
}  // namespace testing_installer
