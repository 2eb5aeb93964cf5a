// The target in two spellings, Kestu and KESTU side by side: a host folder of
// our Linux layer can hold both, a Windows file system cannot. The user's
// data is kept in the folder the copy writes to.
#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "tests/installer/InstallerFixture.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/RowNames.h"

namespace testing_installer {
namespace {

using testing_support::PrintTo;

const std::string kSample = MediumFileContent("calendar.dat");

struct TwoSpellingsRow {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // on drive C, before the run
  std::string question;                                     // about the existing directory
  std::vector<std::pair<std::string, std::string>> after;  // on drive C, after it
  std::string caption;
};

class TwoSpellingsTest : public InstallerTest, public ::testing::WithParamInterface<TwoSpellingsRow> {};

TEST_P(TwoSpellingsTest, TheUsersCalendarInTheFolderTheCopyWritesToIsKept) {
  const TwoSpellingsRow& row = GetParam();
  fs::create_directories(C("Kestu"));
  fs::create_directories(C("KESTU"));
  for (const auto& [name, content] : row.files) WriteFile(C(name), content);
  const DiskSnapshot upperBefore = SnapshotOf(C("KESTU"));
  Start();
  Answer(mrYes);  // the existing directory
  Answer(mrNo);   // no desktop icon
  Install("C:\\Kestu");

  EXPECT_EQ(DialogTitles().front(), WindowText("CONFIRM_TITLE"));
  EXPECT_EQ(backend_.Dialogs().front().Request.Text, row.question);
  for (const auto& [name, content] : row.after) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(C(name)), content);
  }
  // The user's file keeps its own name: no twin in other letters beside it.
  std::size_t dataFiles = 0;
  for (const auto& entry : fs::directory_iterator(C("Kestu")))
    if (win32::AnsiEqualsIgnoreCase(entry.path().filename().string(), "calendar.dat")) ++dataFiles;
  EXPECT_LE(dataFiles, 1u);
  EXPECT_EQ(SnapshotOf(C("KESTU")), upperBefore);
  EXPECT_EQ(Caption(), row.caption);
}

const TwoSpellingsRow kTwoSpellingsRows[] = {
    {"calendar.dat in Kestu, an empty KESTU beside it",
     {{"Kestu/calendar.dat", "my reminders"}},
     WindowText("EXISTING_DIRECTORY_QUESTION", "C:\\Kestu"),
     {{"Kestu/calendar.dat", "my reminders"}},
     WindowText("INSTALLED_CAPTION", "C:\\Kestu")},
    {"CALENDAR.DAT in other letters in Kestu",
     {{"Kestu/CALENDAR.DAT", "my reminders"}},
     WindowText("EXISTING_DIRECTORY_QUESTION", "C:\\Kestu"),
     {{"Kestu/CALENDAR.DAT", "my reminders"}},
     WindowText("INSTALLED_CAPTION", "C:\\Kestu")},
    {"calendar.txt in Kestu, an empty KESTU beside it",
     {{"Kestu/calendar.txt", "my text reminders"}},
     WindowText("EXISTING_DIRECTORY_QUESTION", "C:\\Kestu"),
     {{"Kestu/calendar.txt", "my text reminders"}},
     WindowText("MISSING_FILES_CAPTION", "calendar.dat")},
    {"a prior copy with data in Kestu, the program in KESTU",
     {{"Kestu/calendar.dat", "my reminders"}, {"Kestu/calendar.exe", "old"}, {"KESTU/calendar.exe", "other"}},
     WindowText("PRIOR_COPY_QUESTION"),
     {{"Kestu/calendar.dat", "my reminders"}, {"KESTU/calendar.exe", "other"}},
     WindowText("INSTALLED_CAPTION", "C:\\Kestu")},
    {"the data file only in KESTU, which the test under the upper-case name finds",
     {{"KESTU/calendar.dat", "reminders elsewhere"}},
     WindowText("EXISTING_DIRECTORY_QUESTION", "C:\\Kestu"),
     {{"KESTU/calendar.dat", "reminders elsewhere"}},
     WindowText("MISSING_FILES_CAPTION", "calendar.dat")},
    {"no data file in either: the sample goes to Kestu",
     {},
     WindowText("EXISTING_DIRECTORY_QUESTION", "C:\\Kestu"),
     {{"Kestu/calendar.dat", kSample}},
     WindowText("INSTALLED_CAPTION", "C:\\Kestu")},
};
INSTANTIATE_TEST_SUITE_P(Rows, TwoSpellingsTest, ::testing::ValuesIn(kTwoSpellingsRows),
                         testing_support::RowName());

}  // namespace
}  // namespace testing_installer
