// The installation directory through the Install button: entries that name
// no root or leave no room for the file names, and a second press after an
// error. Each row runs on a machine of its own. The target in two spellings,
// which only a host folder of our Linux layer can hold, is in
// linux/TwoSpellingsLinuxTest.cpp.
#include <gtest/gtest.h>

#include <functional>

#include "tests/installer/InstallerFixture.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/PrivateTmpfs.h"
#include "tests/support/RowNames.h"
#include "tests/support/SystemMessages.h"

namespace testing_installer {
namespace {

using testing_support::PrintTo;

// Why a directory is refused: the window's own reason, and the system's message
// for a name over its buffer.
const std::string kFullPathReason = WindowText("NOT_A_FULL_PATH_REASON");
const std::string kTooLongReason = testing_support::SystemText(ERROR_FILENAME_EXCED_RANGE);

class TargetTest : public InstallerTest {
 protected:
  // The dialog that refuses a directory, and the window as after No.
  void ExpectRefused(const std::string& typed, const std::string& reason) const {
    ASSERT_FALSE(backend_.Dialogs().empty());
    const auto& dialog = backend_.Dialogs().back().Request;
    EXPECT_EQ(dialog.Kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialog.Title, WindowText("ERROR_TITLE"));
    EXPECT_EQ(dialog.Text, WindowText("NOT_CREATED_MESSAGE", InstallDir, reason));
    EXPECT_TRUE(State("Button2").Visible && State("Button2").Enabled);
    EXPECT_TRUE(State("Button1").Visible && State("Button1").Enabled);
    EXPECT_FALSE(State("Button3").Visible);
    EXPECT_EQ(EditText(), typed);
  }
};

// --- Entries that are refused before anything is made -----------------------

struct RefusedRow {
  const char* name;
  std::string typed;
  std::string reason;
};

class RefusedEntryTest : public TargetTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedEntryTest, IsReportedAndNothingIsCreatedAnywhere) {
  const RefusedRow& row = GetParam();
  Start();
  const DiskSnapshot mediumBefore = SnapshotOf(Medium());
  const DiskSnapshot machineBefore = SnapshotOfTheMachine(prefix_);
  Answer(mrOk);
  Install(row.typed);

  ASSERT_EQ(backend_.Dialogs().size(), 1u);
  ExpectRefused(row.typed, row.reason);
  EXPECT_TRUE(backend_.Repaints().empty());
  EXPECT_TRUE(backend_.Beeps().empty());
  EXPECT_EQ(Caption(), WindowText("ENTER_CAPTION"));
  EXPECT_EQ(SnapshotOf(Medium()), mediumBefore);
  EXPECT_EQ(SnapshotOfTheMachine(prefix_), machineBefore);
}

const RefusedRow kRefusedRows[] = {
    {"a bare name", "Kestu", kFullPathReason},
    {"a name under the current folder", "Kestu\\Data", kFullPathReason},
    {"up from the current folder", "..\\Kestu", kFullPathReason},
    {"drive-relative on drive C", "C:Kestu", kFullPathReason},
    {"drive-relative on the medium's drive", "A:Kestu", kFullPathReason},
    {"a leading blank", " C:\\Kestu", kFullPathReason},
    {"the start-menu advice read back", WindowText("ADVICE_START_MENU"), kFullPathReason},
    {"the report read back", WindowText("MAY_RUN_REPORT"), kFullPathReason},
    {"the progress display read back", std::string(132, '|'), kFullPathReason},
    {"147 characters", "C:\\" + std::string(144, 'k'), kTooLongReason},
    {"147 characters once the trailing backslash is gone", "C:\\" + std::string(144, 'k') + "\\",
     kTooLongReason},
    {"256 characters", "C:\\" + std::string(253, 'k'), kTooLongReason},
    {"a UNC name of 147 characters", "\\\\server\\share\\" + std::string(132, 'k'), kTooLongReason},
};
INSTANTIATE_TEST_SUITE_P(Rows, RefusedEntryTest, ::testing::ValuesIn(kRefusedRows), testing_support::RowName());

// --- Full paths that are taken ------------------------------------------------

struct AcceptedRow {
  const char* name;
  std::string typed;
  std::string installDir;
  // The directory as the test reaches it: below drive C:, below the root of
  // the medium's drive, or below the share \\\\server\\share.
  enum class Below { DriveC, MediumDriveRoot, Share } below;
  fs::path host;
  std::string batchDestination = {};  // where it differs from installDir + "\\merge"
};

class AcceptedEntryTest : public TargetTest, public ::testing::WithParamInterface<AcceptedRow> {};

TEST_P(AcceptedEntryTest, InstallsEveryFileAndTheBatchLine) {
  const AcceptedRow& row = GetParam();
  fs::path target;
  switch (row.below) {
    case AcceptedRow::Below::DriveC: target = C(row.host); break;
    case AcceptedRow::Below::MediumDriveRoot:
      // Wine takes a name that starts with "/" for the host's own path (on its
      // drive Z:): the program would install into the host's root folder.
      if (testing_support::RunsUnderWine()) GTEST_SKIP() << "under Wine \"/Kestu\" is the host's /Kestu";
      target = MediumDriveRoot() / row.host;
      break;
    case AcceptedRow::Below::Share: {
      std::string whyNot;
      if (!testing_support::TempPrefix::SharesMap(whyNot)) GTEST_SKIP() << whyNot;
      target = prefix_.MapShare("server", "share", prefix_.Base() / "share") / row.host;
      break;
    }
  }
  Start();
  Answer(mrOk);  // the new directory
  Answer(mrNo);  // no desktop icon
  Install(row.typed);

  EXPECT_EQ(InstallDir, row.installDir);
  EXPECT_EQ(backend_.Dialogs().front().Request.Text, WindowText("NEW_DIRECTORY_MESSAGE", row.installDir));
  for (const auto& [name, content] : MediumFiles()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(target / name), content);
  }
  EXPECT_TRUE(fs::is_directory(target / "merge"));
  const std::string batchDestination =
      row.batchDestination.empty() ? row.installDir + "\\merge" : row.batchDestination;
  EXPECT_EQ(ReadFile(target / "Merge.bat"), "xcopy /y/I a:\\*.dat " + batchDestination + "\r\n");
  EXPECT_EQ(Caption(), WindowText("INSTALLED_CAPTION", row.installDir));
  EXPECT_TRUE(backend_.Beeps().empty());
}

const AcceptedRow kAcceptedRows[] = {
    {"146 characters, the longest that fits", "C:\\" + std::string(143, 'k'), "C:\\" + std::string(143, 'k'),
     AcceptedRow::Below::DriveC, std::string(143, 'k')},
    {"146 characters with a trailing backslash", "C:\\" + std::string(143, 'k') + "\\",
     "C:\\" + std::string(143, 'k'), AcceptedRow::Below::DriveC, std::string(143, 'k')},
    {"a lower-case drive letter", "c:\\Kestu", "c:\\Kestu", AcceptedRow::Below::DriveC, "Kestu"},
    {"a UNC name", "\\\\server\\share\\Kestu", "\\\\server\\share\\Kestu", AcceptedRow::Below::Share, "Kestu"},
    // A "/" separates as a "\\" does; the batch line names the directory with
    // backslashes, since xcopy would read "/Kestu\\merge" as a switch.
    {"a forward slash after the drive", "C:/Kestu", "C:/Kestu", AcceptedRow::Below::DriveC, "Kestu",
     "C:\\Kestu\\merge"},
    {"a forward slash from the current drive's root, the medium's", "/Kestu", "/Kestu",
     AcceptedRow::Below::MediumDriveRoot, "Kestu", "\\Kestu\\merge"},
    {"a UNC name with forward slashes", "//server/share/Kestu", "//server/share/Kestu", AcceptedRow::Below::Share,
     "Kestu", "\\\\server\\share\\Kestu\\merge"},
};
INSTANTIATE_TEST_SUITE_P(Rows, AcceptedEntryTest, ::testing::ValuesIn(kAcceptedRows), testing_support::RowName());

// --- A second press of Install after an error --------------------------------

enum class ErrorAtMergeBat { ReadOnly, DiskFull, PathTooLong };

struct SecondPressRow {
  const char* name;
  const char* directory;  // of the good installation before the error
  ErrorAtMergeBat error;
  const char* message;  // the exception box's
};

class SecondPressTest : public TargetTest, public ::testing::WithParamInterface<SecondPressRow> {
 protected:
  // Starts the program anew and runs it into the error, with the exception
  // box answered: the window then stands as after an exception, Install
  // still there.
  void RunIntoTheError(ErrorAtMergeBat error) {
    if (error == ErrorAtMergeBat::ReadOnly) MakeReadOnly(C("Kestu/Merge.bat"));
    if (error == ErrorAtMergeBat::DiskFull) disk_->Fill(prefix_.Base() / "d-drive" / "filler");
    Stop();
    Start();
    if (error == ErrorAtMergeBat::PathTooLong) {
      // Install refuses such a directory now; the completion alone runs on it.
      const std::string name(250, 'm');
      fs::create_directories(C(name));
      InstallDir = "C:\\" + name;
      Answer(mrOk);
      vcl::Application->HandleEvent([this] { Form().CompleteInstallation(""); });
      return;
    }
    Answer(mrYes);  // the prior copy
    Answer(mrYes);  // the desktop icon
    Answer(mrOk);
    Install(GetParam().directory);
  }

  std::unique_ptr<testing_support::PrivateTmpfs> disk_;
};

TEST_P(SecondPressTest, ReadsTheWindowsTextAsADirectoryAndRefusesIt) {
  const SecondPressRow& row = GetParam();
  if (row.error == ErrorAtMergeBat::DiskFull) {
    disk_ = std::make_unique<testing_support::PrivateTmpfs>(prefix_.Base() / "d-drive", 256 << 10);
    if (!disk_->Mounted()) GTEST_SKIP() << disk_->WhyNot();
    prefix_.MapDrive('d', prefix_.Base() / "d-drive");
  }
  // A good installation first, with its shortcuts in the Start menu and on the desktop.
  Start();
  Answer(mrOk);
  Answer(mrYes);
  Install(row.directory);
  ASSERT_TRUE(fs::exists(C("windows/Start Menu/Programs/Kestu Graphics/Calendar.lnk")));

  RunIntoTheError(row.error);
  ASSERT_EQ(backend_.Dialogs().back().Request.Kind, vcl::DialogKind::Stop);
  EXPECT_EQ(backend_.Dialogs().back().Request.Text, row.message);
  const std::string left = EditText();
  const DiskSnapshot mediumBefore = SnapshotOf(Medium());
  const DiskSnapshot machineBefore = SnapshotOfTheMachine(prefix_);

  Answer(mrOk);
  backend_.Click("Button1");
  ExpectRefused(left, kFullPathReason);
  EXPECT_EQ(SnapshotOf(Medium()), mediumBefore);
  EXPECT_EQ(SnapshotOfTheMachine(prefix_), machineBefore);
}

const SecondPressRow kSecondPressRows[] = {
    {"a read-only Merge.bat", "C:\\Kestu", ErrorAtMergeBat::ReadOnly, "File access denied."},
    {"a full disk at Merge.bat", "D:\\Kestu", ErrorAtMergeBat::DiskFull, "I/O error 112."},
    {"a Merge.bat path over 259 characters", "C:\\Kestu", ErrorAtMergeBat::PathTooLong, "I/O error 206."},
};
INSTANTIATE_TEST_SUITE_P(Rows, SecondPressTest, ::testing::ValuesIn(kSecondPressRows), testing_support::RowName());

}  // namespace
}  // namespace testing_installer
