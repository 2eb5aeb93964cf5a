// The transfer phase: the target directory, the copies and their progress.
// What needs our layer's copy seam or a drive mapped onto the test program's
// own folder is in linux/TransferLinuxTest.cpp.
#include <gtest/gtest.h>

#include <string>

#include "tests/installer/TransferFixture.h"
#include "tests/support/SystemMessages.h"

namespace testing_installer {
namespace {


TEST_F(TransferTest, TakesTheDirectoryFromTheEditLessOneTrailingBackslash) {
  // C:\Cal exists, so the rows naming it or its root meet the existing-directory confirmation,
  // answered No to end the phase; the other rows fail to create a directory, and their error box
  // is answered OK.
  fs::create_directories(C("Cal"));
  struct Row {
    const char* name;
    const char* typed;
    const char* installDir;
    vcl::ModalResult answer;  // to the dialog that follows
  } rows[] = {
      {"one trailing backslash goes", "C:\\Cal\\", "C:\\Cal", mrNo},
      {"only one of two goes", "C:\\Cal\\\\", "C:\\Cal\\", mrNo},
      {"drive root becomes the bare drive", "C:\\", "C:", mrNo},
      {"blanks and slashes stay", " C:/Cal ", " C:/Cal ", mrOk},
      {"empty stays empty", "", "", mrOk},
      {"a lone backslash becomes empty", "\\", "", mrOk},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Answer(row.answer);
    Transfer(row.typed, false);
    // Only one trailing backslash is stripped into InstallDir, e.g. "C:\Cal\\" gives "C:\Cal\",
    // while the edit keeps exactly what was typed.
    EXPECT_EQ(InstallDir, row.installDir);
    EXPECT_EQ(EditText(), row.typed);
  }
}

TEST_F(TransferTest, ANewDirectoryIsAnnouncedThenFilledWithMergeAndTheFiles) {
  Answer(mrOk);
  // Transfer seeds its result with "stale", so "" shows the phase wrote an empty list of failed
  // copies.
  EXPECT_EQ(Transfer("C:\\Cal\\"), "");
  ASSERT_EQ(backend_.Dialogs().size(), 1u);
  const auto& dialog = backend_.Dialogs()[0].Request;
  EXPECT_EQ(dialog.Title, WindowText("INFORMATION_TITLE"));
  EXPECT_EQ(dialog.Kind, vcl::DialogKind::Information);
  EXPECT_EQ(dialog.Text, WindowText("NEW_DIRECTORY_MESSAGE", "C:\\Cal"));
  ASSERT_EQ(dialog.Buttons.size(), 1u);
  EXPECT_EQ(dialog.Buttons[0].Caption, "OK");

  EXPECT_TRUE(fs::is_directory(C("Cal/merge")));
  for (const auto& [name, content] : MediumFiles()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(C("Cal") / name), content);
  }
  EXPECT_EQ(Caption(), WindowText("TRANSFER_CAPTION", "C:\\Cal"));
  // When the copies are done the edit shows the full progress bar of 132 '|' characters, and
  // Cancel stays hidden and disabled.
  EXPECT_EQ(EditText(), std::string(132, '|'));
  EXPECT_FALSE(State("Button2").Visible);
  EXPECT_FALSE(State("Button2").Enabled);
  EXPECT_TRUE(backend_.Beeps().empty());
}

TEST_F(TransferTest, AnExistingDirectoryIsConfirmedFirst) {
  fs::create_directories(C("Empty"));
  // A Calendar.EXE in Prior turns the question into the prior-copy one; the mixed case shows the
  // check ignores case.
  WriteFile(C("Prior/Calendar.EXE"), "old");
  struct Row {
    const char* name;
    const char* typed;
    vcl::ModalResult answer;
    std::string question;
    bool goesOn;
  } rows[] = {
      {"prior copy answered No", "C:\\Prior", mrNo, WindowText("PRIOR_COPY_QUESTION"), false},
      {"plain directory answered No (or Escape)", "C:\\Empty", mrNo,
       WindowText("EXISTING_DIRECTORY_QUESTION", "C:\\Empty"), false},
      {"closed by its title bar goes on as Yes", "C:\\Empty", mrCancel,
       WindowText("EXISTING_DIRECTORY_QUESTION", "C:\\Empty"), true},
      {"prior copy answered Yes", "C:\\Prior", mrYes, WindowText("PRIOR_COPY_QUESTION"), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Dialogs accumulate over the rows, so each row counts only the one its own Transfer adds.
    const std::size_t before = backend_.Dialogs().size();
    Answer(row.answer);
    Transfer(row.typed, row.goesOn);
    ASSERT_EQ(backend_.Dialogs().size(), before + 1);
    const auto& dialog = backend_.Dialogs().back().Request;
    EXPECT_EQ(dialog.Title, WindowText("CONFIRM_TITLE"));
    EXPECT_EQ(dialog.Kind, vcl::DialogKind::Confirmation);
    EXPECT_EQ(dialog.Text, row.question);
    // Yes is the default and No is what Escape gives, yet closing by the title bar (mrCancel) goes
    // on as Yes, as the third row shows.
    EXPECT_EQ(dialog.DefaultResult, mrYes);
    EXPECT_EQ(dialog.CancelResult, mrNo);
    // substr(3) drops the "C:\" so the folder can be reached below drive C.
    const fs::path target = C(std::string(row.typed).substr(3));
    EXPECT_EQ(fs::exists(target / "merge"), row.goesOn);
    EXPECT_EQ(fs::exists(target / "read_me.txt"), row.goesOn);
    // After No: Ready again, with the user's text and Cancel back.
    EXPECT_EQ(State("Button2").Visible, !row.goesOn);
    EXPECT_EQ(State("Button2").Enabled, !row.goesOn);
    if (!row.goesOn) {
      EXPECT_EQ(EditText(), row.typed);
      EXPECT_EQ(Caption(), WindowText("ENTER_CAPTION"));
    }
  }
}

TEST_F(TransferTest, ADirectoryThatCannotBeCreatedIsReportedAndNothingIsCopied) {
  struct Row {
    const char* name;
    const char* typed;
    DWORD code;  // whose system text is the reason
  } rows[] = {
      {"missing parent", "C:\\missing\\Kestu", ERROR_PATH_NOT_FOUND},
      {"empty name", "", ERROR_PATH_NOT_FOUND},
      {"lone backslash", "\\", ERROR_PATH_NOT_FOUND},
      {"invalid name", "C:\\Ke|stu", ERROR_INVALID_NAME},
      // Wine gives a drive it does not have ERROR_FILE_NOT_FOUND.
      {"missing drive", "Q:\\Kestu", 
       static_cast<DWORD>(testing_support::RunsUnderWine() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Answer(mrOk);
    Transfer(row.typed, false);
    // The error text names InstallDir as Transfer left it, with the system's text for the row's
    // code as the reason; no repaint means no progress was ever shown.
    const auto& dialog = backend_.Dialogs().back().Request;
    EXPECT_EQ(dialog.Title, WindowText("ERROR_TITLE"));
    EXPECT_EQ(dialog.Kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialog.Text, WindowText("NOT_CREATED_MESSAGE", InstallDir, testing_support::SystemText(row.code)));
    EXPECT_TRUE(State("Button2").Visible && State("Button2").Enabled);
    EXPECT_EQ(EditText(), row.typed);
    EXPECT_TRUE(backend_.Repaints().empty());
  }
  // Nothing spread over the root of the current drive.
  EXPECT_FALSE(fs::exists(Medium() / "merge"));
  EXPECT_FALSE(fs::exists(C("merge")));
}

TEST_F(TransferTest, ShowsTheProgressAtEachStepWithOrWithoutTheDataFile) {
  // The same sequence of bar lengths is expected whether or not the data file is already present.
  const std::vector<std::size_t> expected = {11, 33, 55, 66, 77, 88, 132};
  Answer(mrOk);
  Transfer("C:\\Fresh");
  EXPECT_EQ(RepaintedEditLengths(), expected);
  for (const auto& repaint : backend_.Repaints())
    EXPECT_EQ(repaint.Texts.at("GroupBox1"), WindowText("TRANSFER_CAPTION", "C:\\Fresh"));

  WriteFile(C("Kept/CALENDAR.TXT"), "the user's calendar");
  const std::size_t before = backend_.Repaints().size();
  Answer(mrYes);
  Transfer("C:\\Kept");
  const auto lengths = RepaintedEditLengths();
  // Only the repaints after the count taken before the second run are compared, since the first
  // run's stay in the list.
  EXPECT_EQ(std::vector<std::size_t>(lengths.begin() + static_cast<long>(before), lengths.end()), expected);
}

TEST_F(TransferTest, TheUsersDataFileIsNeverOverwritten) {
  // Calendar.Dat's mixed case shows the data file is found in any case; HasTxt holds only a
  // calendar.txt.
  WriteFile(C("HasDat/Calendar.Dat"), "my reminders");
  WriteFile(C("HasTxt/calendar.txt"), "my text reminders");
  struct Row {
    const char* name;
    const char* typed;
    fs::path kept;
    const char* content;
  } rows[] = {
      {"calendar.dat in any case", "C:\\HasDat", C("HasDat/Calendar.Dat"), "my reminders"},
      {"only calendar.txt", "C:\\HasTxt", C("HasTxt/calendar.txt"), "my text reminders"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Answer(mrYes);
    // Skipping a kept data file is not a failure: the list of failed copies stays empty.
    EXPECT_EQ(Transfer(row.typed), "");
    EXPECT_EQ(ReadFile(row.kept), row.content);
  }
  // Where only calendar.txt existed, no calendar.dat is created beside it.
  EXPECT_FALSE(fs::exists(C("HasTxt/calendar.dat")));
}

TEST_F(TransferTest, FailedCopiesBeepOnceEachAndAreListedInCopyOrder) {
  std::string whyNot;
  // Skipped where a read-only file does not refuse a copy, for instance when running as root.
  if (!testing_support::TempPrefix::ReadOnlyRefusesCopies(whyNot)) GTEST_SKIP() << whyNot;
  fs::create_directories(C("Target/calendar.dat"));  // a folder does not count as the data file
  WriteFile(C("Target/printcal.txt"), "read-only");
  MakeReadOnly(C("Target/printcal.txt"));
  fs::create_directories(C("Target/calendar.hlp"));
  // Four copies are made to fail: two destinations are folders, one is read-only, and read_me.txt
  // is missing from the medium.
  fs::remove(Medium() / "read_me.txt");
  SetLastError(ERROR_ACCESS_DENIED);

  Answer(mrYes);
  // Each failed name is followed by ", ", including the last; the read-only file keeps its content
  // and calendar.exe is still copied, so a failure stops no later copy.
  EXPECT_EQ(Transfer("C:\\Target"), "read_me.txt, calendar.hlp, printcal.txt, calendar.dat, ");
  EXPECT_EQ(backend_.Beeps(), std::vector<unsigned>(4, MB_OK));
  EXPECT_EQ(ReadFile(C("Target/printcal.txt")), "read-only");
  EXPECT_EQ(ReadFile(C("Target/calendar.exe")), MediumFileContent("calendar.exe"));
}

TEST_F(TransferTest, AnEarlierErrorDoesNotLeakIntoASuccessfulRun) {
  // A stale ACCESS_DENIED left in the thread's last error must not be taken for a failure of the
  // run that follows.
  SetLastError(ERROR_ACCESS_DENIED);
  Answer(mrOk);
  EXPECT_EQ(Transfer("C:\\Clean"), "");
  EXPECT_TRUE(backend_.Beeps().empty());
}

TEST_F(TransferTest, DestinationsLongerThanTheirBufferFailWithoutOverrunningIt) {
  // C:\ and a name: 146 characters give destinations of at most 159.
  const std::string fits = "C:\\" + std::string(143, 'f');
  // "C:\" plus 143 characters is 146 in all and fits; one more character makes 147, which is
  // refused.
  const std::string tooLong = "C:\\" + std::string(144, 't');
  Answer(mrOk);
  EXPECT_EQ(Transfer(fits), "");
  // 147 characters leave no room for the longest names: refused before anything is made.
  Answer(mrOk);
  Transfer(tooLong, false);
  EXPECT_EQ(backend_.Dialogs().back().Request.Text,
            WindowText("NOT_CREATED_MESSAGE", tooLong, testing_support::SystemText(ERROR_FILENAME_EXCED_RANGE)));
  EXPECT_FALSE(fs::exists(C(std::string(144, 't'))));

  // The copy still refuses, as a failed copy, a destination over its buffer.
  fs::create_directories(C(std::string(144, 't')));
  // Setting InstallDir directly gets past Install's length refusal, so the copy's own buffer check
  // is exercised.
  InstallDir = tooLong;
  for (const char* name : {"calendar.exe", "calendar.hlp", "printcal.txt", "calendar.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CopyProgramFile(name), ERROR_FILENAME_EXCED_RANGE);
  }
  // read_me.txt is one character shorter than the others, so it still fits.
  EXPECT_EQ(CopyProgramFile("read_me.txt"), ERROR_SUCCESS);
  EXPECT_TRUE(fs::exists(C(std::string(144, 't')) / "read_me.txt"));
  // Four beeps, one for each refused copy; neither the run that fit nor the refused directory
  // added any.
  EXPECT_EQ(backend_.Beeps().size(), 4u);
}

}  // namespace
}  // namespace testing_installer
