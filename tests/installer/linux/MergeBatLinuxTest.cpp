// Merge.bat over our Linux layer alone: on a full disk (a private tmpfs) and
// as a symbolic link, on a drive mapped onto a host folder. Wine has neither
// symbolic links nor drive letters resolved through DefineDosDeviceA.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/installer/InstallerFixture.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/PrivateTmpfs.h"
#include "tests/support/RowNames.h"

namespace testing_installer {
namespace {

using testing_support::PrintTo;
using testing_support::TemporariesIn;

// --- Merge.bat is the old file or the whole new line, and never written through a link

struct MergeBatRow {
  const char* name;
  // Lays out an earlier Merge.bat; false where the host cannot.
  std::function<bool(InstallerTest&, testing_support::TempPrefix&)> prepare;
  const char* directory;
  const char* line;    // Merge.bat afterwards, nullptr where the run ends in the message
  const char* message;  // the exception box's, or nullptr
  bool targetUnchanged;  // every file of the target folder as it was
};

class MergeBatTest : public InstallerTest, public ::testing::WithParamInterface<MergeBatRow> {
 public:
  std::unique_ptr<testing_support::PrivateTmpfs> disk_;
};

TEST_P(MergeBatTest, ReplacesItWholeInOneStep) {
  const MergeBatRow& row = GetParam();
  if (!row.prepare(*this, prefix_)) GTEST_SKIP() << disk_->WhyNot();
  const fs::path batch = prefix_.Base() / "target" / "Merge.bat";
  const DiskSnapshot before = SnapshotOf(prefix_.Base() / "target");
  const DiskSnapshot elsewhereBefore = SnapshotOf(prefix_.Base() / "elsewhere");
  Start();
  Answer(mrYes);  // the existing directory
  Answer(mrNo);   // no desktop icon
  if (row.message != nullptr) Answer(mrOk);
  Install(row.directory);

  if (row.line != nullptr) {
    EXPECT_FALSE(fs::is_symlink(batch));
    EXPECT_EQ(ReadFile(batch), row.line);
    EXPECT_TRUE(State("Button3").Visible);
  } else {
    EXPECT_EQ(backend_.Dialogs().back().Request.Text, row.message);
    EXPECT_TRUE(State("Button1").Visible && State("Button1").Enabled);
    EXPECT_EQ(SnapshotOf(prefix_.Base() / "target").at("Merge.bat"), before.at("Merge.bat"));
  }
  if (row.targetUnchanged) {
    EXPECT_EQ(SnapshotOf(prefix_.Base() / "target"), before);
  }
  EXPECT_EQ(SnapshotOf(prefix_.Base() / "elsewhere"), elsewhereBefore);
  EXPECT_TRUE(TemporariesIn(SnapshotOf(prefix_.Base())).empty());
}

// An earlier installation in the target folder, with the user's data and a Merge.bat.
void LayOutEarlierInstallation(const fs::path& target) {
  for (const auto& [name, content] : MediumFiles()) WriteFile(target / name, "old " + name);
  WriteFile(target / "calendar.dat", "my reminders");
  fs::create_directories(target / "merge");
}

const MergeBatRow kMergeBatRows[] = {
    {"a full disk keeps the old Merge.bat",
     [](InstallerTest& test, testing_support::TempPrefix& p) {
       auto& self = static_cast<MergeBatTest&>(test);
       self.disk_ = std::make_unique<testing_support::PrivateTmpfs>(p.Base() / "target", 256 << 10);
       if (!self.disk_->Mounted()) return false;
       p.MapDrive('d', p.Base() / "target");
       LayOutEarlierInstallation(p.Base() / "target");
       WriteFile(p.Base() / "target/Merge.bat", "xcopy/y/I a:\\*.dat D:\\merge\r\n");
       self.disk_->Fill(p.Base() / "target" / "filler");
       return true;
     },
     "D:\\", nullptr, "I/O error 112.", true},
    {"a link to a file elsewhere is replaced, the file kept",
     [](InstallerTest&, testing_support::TempPrefix& p) {
       p.MapDrive('d', p.Base() / "target");
       WriteFile(p.Base() / "elsewhere/notes.txt", "precious\r\n");
       fs::create_symlink(p.Base() / "elsewhere/notes.txt", p.Base() / "target/Merge.bat");
       return true;
     },
     "D:\\", "xcopy /y/I a:\\*.dat D:\\merge\r\n", nullptr, false},
    {"a link to nowhere is replaced, nothing made where it points",
     [](InstallerTest&, testing_support::TempPrefix& p) {
       p.MapDrive('d', p.Base() / "target");
       fs::create_directories(p.Base() / "elsewhere");
       fs::create_symlink(p.Base() / "elsewhere/new.bat", p.Base() / "target/Merge.bat");
       return true;
     },
     "D:\\", "xcopy /y/I a:\\*.dat D:\\merge\r\n", nullptr, false},
    {"a link to a read-only file is refused as the file would be",
     [](InstallerTest&, testing_support::TempPrefix& p) {
       p.MapDrive('d', p.Base() / "target");
       WriteFile(p.Base() / "elsewhere/locked.bat", "kept\r\n");
       MakeReadOnly(p.Base() / "elsewhere/locked.bat");
       fs::create_symlink(p.Base() / "elsewhere/locked.bat", p.Base() / "target/Merge.bat");
       return true;
     },
     "D:\\", nullptr, "File access denied.", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, MergeBatTest, ::testing::ValuesIn(kMergeBatRows), testing_support::RowName());

}  // namespace
}  // namespace testing_installer
