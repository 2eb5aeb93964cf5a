/*
 * Checks how the installer ends a run. It covers the caption and advice left in the window for
 * each outcome, the form of the desktop question, the shortcuts it writes as two separate readers
 * see them, and the bytes of Merge.bat for paths with blanks, operators, per cent signs and
 * non-ASCII letters. Each case queues its dialog answers before Install. Table tests share one
 * fixture, so they either stop and restart the program between rows or count dialogs from where a
 * row began. Two tests follow a failure into the exception box and check which texts and buttons
 * it leaves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "tests/installer/CompletionFixture.h"
#include "tests/support/LinkReaders.h"

namespace testing_installer {
namespace {


// Each row sets up the medium or C:\Kestu, runs a whole install, checks the window and links, and
// then rebuilds the machine. The rows stay independent even though the fixture and backend are
// shared.
TEST_F(CompletionTest, ReportsEachOutcomeInTheWindow) {
  struct Row {
    const char* name;
    // The row fails a copy onto a read-only file (ReadOnlyRefusesCopies).
    bool needsReadOnly;
    // Left empty for rows that install onto an untouched setup; the loop calls it only when set.
    std::function<void(CompletionTest&)> prepare;
    // Left empty where no desktop question comes, as when calendar.exe is missing.
    std::vector<vcl::ModalResult> answers;  // after the new-directory or existing-directory dialog
    std::string caption;
    std::string advice;
    bool desktopQuestion;
    bool desktopLink;
  } rows[] = {
      {"all present, desktop icon wanted", false, {}, {mrYes}, installed_, useStartMenuOrDesktop_, true, true},
      {"all present, no desktop icon", false, {}, {mrNo}, installed_, useStartMenu_, true, false},
      {"all present, question closed by its title bar", false, {}, {mrCancel}, installed_, useStartMenu_, true, false},
      {"a failed copy of a file that is there", true,
       [](CompletionTest& t) {
         // Writing into Kestu makes the folder exist, so the loop answers the existing-directory
         // dialog with mrYes instead of mrOk.
         WriteFile(t.C("Kestu/printcal.txt"), "old");
         MakeReadOnly(t.C("Kestu/printcal.txt"));
       },
       {mrNo}, WindowText("MISSING_UPDATES_CAPTION", "printcal.txt"), mayRun_, true, false},
      {"only missing files are reported when both lists have entries", false,
       [](CompletionTest& t) { fs::remove(t.Medium() / "calendar.hlp"); }, {mrNo},
       WindowText("MISSING_FILES_CAPTION", "calendar.hlp"), mayRun_, true, false},
      {"the data file kept as calendar.txt, desktop icon made all the same", false,
       [](CompletionTest& t) { WriteFile(t.C("Kestu/calendar.txt"), "mine"); }, {mrYes},
       WindowText("MISSING_FILES_CAPTION", "calendar.dat"), mayRun_, true, true},
      {"several files missing, in the order of the tests", false,
       [](CompletionTest& t) {
         // Both files are removed in reverse order, yet the caption lists calendar.hlp before
         // read_me.txt, which shows the report follows the order of the checks and not the order
         // of removal.
         fs::remove(t.Medium() / "read_me.txt");
         fs::remove(t.Medium() / "calendar.hlp");
       },
       {mrNo}, WindowText("MISSING_FILES_CAPTION", "calendar.hlp, read_me.txt"), mayRun_, true, false},
      {"the program missing: no question, will not run", false,
       [](CompletionTest& t) { fs::remove(t.Medium() / "calendar.exe"); }, {},
       WindowText("MISSING_FILES_CAPTION", "calendar.exe"), willNotRun_, false, false},
      {"the desktop folder missing: the advice claims no icon", false,
       [](CompletionTest& t) { testing_support::RemoveWhole(t.C("windows/desktop")); }, {mrYes}, installed_, useStartMenu_,
       true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The skip is reported on the output by ReadOnlyRowRuns, and the row is not counted as a
    // failure.
    if (row.needsReadOnly && !ReadOnlyRowRuns(row.name)) continue;
    CompletionTest& self = *this;
    // The backend keeps every dialog across Stop and Start, so this row's dialogs begin at this
    // index.
    const std::size_t firstDialog = backend_.Dialogs().size();
    if (row.prepare) row.prepare(self);
    // The first dialog depends on the folder: if C:\Kestu already exists it asks a question
    // answered Yes, otherwise it shows a notice answered OK.
    Answer(fs::exists(C("Kestu")) ? mrYes : mrOk);
    for (auto answer : row.answers) Answer(answer);
    Install("C:\\Kestu");

    EXPECT_EQ(Caption(), row.caption);
    EXPECT_EQ(EditText(), row.advice);
    const auto texts = DialogTexts(firstDialog);
    // Counting the question among this row's dialog texts makes sure it was asked exactly once, or
    // never.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), desktopQuestion_), row.desktopQuestion ? 1 : 0);
    EXPECT_EQ(fs::exists(DesktopLink()), row.desktopLink);
    // The program-group link to Calendar is expected exactly where the question was asked; both
    // are missing when calendar.exe is gone.
    EXPECT_EQ(HasFolderLink("Calendar.lnk"), row.desktopQuestion);
    ExpectFinished();

    // A fresh machine for the next row.
    Stop();
    testing_support::RemoveWhole(C("Kestu"));
    testing_support::RemoveWhole(ProgramsFolder());
    // This recreates the desktop folder that the last row removes.
    fs::create_directories(C("windows/desktop"));
    fs::remove(DesktopLink());
    EnterMedium();
    Start();
  }
}

TEST_F(CompletionTest, TheDesktopQuestionIsAConfirmationWithYesAsDefaultAndNoOnEscape) {
  Answer(mrOk);
  Answer(mrNo);
  Install("C:\\Kestu");
  // One dialog is the new-directory notice and the other is the desktop question, so the question
  // sits at index 1.
  ASSERT_EQ(backend_.Dialogs().size(), 2u);
  const auto& question = backend_.Dialogs()[1].Request;
  EXPECT_EQ(question.Text, desktopQuestion_);
  EXPECT_EQ(question.Title, WindowText("CONFIRM_TITLE"));
  EXPECT_EQ(question.Kind, vcl::DialogKind::Confirmation);
  ASSERT_EQ(question.Buttons.size(), 2u);
  EXPECT_EQ(question.Buttons[0].Caption, "&Yes");
  EXPECT_EQ(question.Buttons[1].Caption, "&No");
  EXPECT_EQ(question.DefaultResult, mrYes);
  EXPECT_EQ(question.CancelResult, mrNo);
  // While it is asked, the window still shows the transfer's texts.
  EXPECT_EQ(backend_.Repaints().at(6).Texts.at("Edit1"), std::string(132, '|'));
}

// Both lnkinfo and exiftool must read the same target, working directory and description, so an
// error in the shortcut format cannot pass by suiting only one parser.
TEST_F(CompletionTest, WritesShortcutsThatIndependentReadersReadBack) {
  Answer(mrOk);
  Answer(mrYes);
  Install("C:\\Kestu");

  struct Row {
    const char* name;
    fs::path link;
    const char* target;
    bool description;
  } rows[] = {
      {"read-me in the program group", ProgramsFolder() / "Read_me.lnk", "C:\\Kestu\\Read_me.txt", true},
      {"printing notes in the program group", ProgramsFolder() / "PrintCal.lnk", "C:\\Kestu\\PrintCal.txt", true},
      {"program in the program group", ProgramsFolder() / "Calendar.lnk", "C:\\Kestu\\Calendar.exe", true},
      {"program on the desktop", DesktopLink(), "C:\\Kestu\\Calendar.exe", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(fs::exists(row.link));
    const auto lnkinfo = testing_support::ReadWithLnkinfo(row.link);
    const auto exiftool = testing_support::ReadWithExiftool(row.link);
    EXPECT_EQ(lnkinfo.at("Local path"), row.target);
    EXPECT_EQ(exiftool.at("LocalBasePath"), row.target);
    EXPECT_EQ(lnkinfo.at("Working directory"), "C:\\Kestu");
    EXPECT_EQ(exiftool.at("WorkingDirectory"), "C:\\Kestu");
    // Only the program-group links carry a Description; the desktop link must have none in either
    // reader.
    EXPECT_EQ(lnkinfo.count("Description"), row.description ? 1u : 0u);
    EXPECT_EQ(exiftool.count("Description"), row.description ? 1u : 0u);
    if (row.description) {
      EXPECT_EQ(lnkinfo.at("Description"), "C:\\Kestu");
      EXPECT_EQ(exiftool.at("Description"), "C:\\Kestu");
    }
  }
  // The files on disk are in lower case; the shortcuts are named as tested.
  EXPECT_TRUE(fs::exists(C("Kestu/read_me.txt")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ProgramsFolder())) names.push_back(entry.path().filename().string());
  // The order of directory_iterator is unspecified, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Calendar.lnk", "PrintCal.lnk", "Read_me.lnk"}));
}

TEST_F(CompletionTest, WritesMergeBatByteForByte) {
  // Drive D: is mapped to a folder under the base, so the drive-root row can write its Merge.bat
  // at that drive's root.
  prefix_.MapDrive('d', prefix_.Base() / "d-drive");
  struct Row {
    const char* name;
    const char* typed;
    fs::path batch;
    const char* line;
  } rows[] = {
      {"new directory", "C:\\Kestu", C("Kestu/Merge.bat"), "xcopy /y/I a:\\*.dat C:\\Kestu\\merge"},
      {"drive root", "D:\\", prefix_.Base() / "d-drive/Merge.bat", "xcopy /y/I a:\\*.dat D:\\merge"},
      {"blank in the name is quoted", "C:\\My Calendar", C("My Calendar/Merge.bat"),
       "xcopy /y/I a:\\*.dat \"C:\\My Calendar\\merge\""},
      {"operators are quoted", "C:\\A&B(1)", C("A&B(1)/Merge.bat"), "xcopy /y/I a:\\*.dat \"C:\\A&B(1)\\merge\""},
      {"a per cent sign is doubled", "C:\\100%", C("100%/Merge.bat"), "xcopy /y/I a:\\*.dat C:\\100%%\\merge"},
      // cmd reads the file in the OEM code page 437: 1252's bytes would name another folder.
      {"e acute in the OEM code page", "C:\\Caf\xE9", C(u8"Caf\u00E9/Merge.bat"), "xcopy /y/I a:\\*.dat C:\\Caf\x82\\merge"},
      {"u umlaut in the OEM code page", "C:\\M\xFCller", C(u8"M\u00FCller/Merge.bat"),
       "xcopy /y/I a:\\*.dat C:\\M\x81ller\\merge"},
      {"sharp s in the OEM code page", "C:\\Stra\xDF" "e", C(u8"Stra\u00DFe/Merge.bat"),
       "xcopy /y/I a:\\*.dat C:\\Stra\xE1" "e\\merge"},
      testing_support::RunsUnderWine()
          // Wine's CharToOemBuffA puts the code page's default character
          // for what 437 lacks; our layer keeps the 1252 byte.
          ? Row{"the euro sign, which 437 lacks, becomes Wine's default character", "C:\\Preis\x80",
                C(u8"Preis\u20AC/Merge.bat"), "xcopy /y/I a:\\*.dat C:\\Preis?\\merge"}
          : Row{"the euro sign, which 437 lacks, keeps its 1252 byte", "C:\\Preis\x80", C(u8"Preis\u20AC/Merge.bat"),
                "xcopy /y/I a:\\*.dat C:\\Preis\x80\\merge"},
  };
  std::string whyNoMapping;
  const bool mappingsResolve = testing_support::TempPrefix::DriveMappingsResolve(whyNoMapping);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A D: row needs drive mappings that resolve; when they do not, it is skipped and the reason
    // is printed.
    if (row.typed[0] == 'D' && !mappingsResolve) {
      std::cout << "row \"" << row.name << "\" not run: " << whyNoMapping << "\n";
      continue;
    }
    // Each row gets a fresh run, so the path typed by the previous row is not carried over.
    Stop();
    Start();
    Answer(fs::exists(row.batch.parent_path()) ? mrYes : mrOk);
    // This answers No to the desktop question.
    Answer(mrNo);
    Install(row.typed);
    // Each batch file holds exactly one line ending in CRLF.
    EXPECT_EQ(ReadFile(row.batch), std::string(row.line) + "\r\n");
  }
  // After all rows, the first row's file is still intact: 8 bytes for C:\Kestu plus 20 for "xcopy
  // /y/I a:\*.dat ", 6 for \merge and 2 for CRLF, making 36.
  EXPECT_EQ(ReadFile(C("Kestu/Merge.bat")).size(), std::string("C:\\Kestu").size() + 28);
}

TEST_F(CompletionTest, ReplacesMergeBatFromAnEarlierRun) {
  // The old file is longer and has two lines, so a write that did not truncate would leave its
  // tail behind.
  WriteFile(C("Kestu/Merge.bat"), "xcopy/y/I a:\\*.dat C:\\Somewhere\\Much\\Longer\\merge\r\nsecond line\r\n");
  Answer(mrYes);
  Answer(mrNo);
  Install("C:\\Kestu");
  EXPECT_EQ(ReadFile(C("Kestu/Merge.bat")), "xcopy /y/I a:\\*.dat C:\\Kestu\\merge\r\n");
}

TEST_F(CompletionTest, AReadOnlyMergeBatIsReportedAndInstallStaysAvailable) {
  WriteFile(C("Kestu/Merge.bat"), "kept");
  MakeReadOnly(C("Kestu/Merge.bat"));
  Answer(mrYes);
  Answer(mrNo);
  // There are three answers: the existing directory, the desktop question, and the box that
  // reports the exception.
  Answer(mrOk);  // the exception box
  Install("C:\\Kestu");
  const auto& error = backend_.Dialogs().back().Request;
  EXPECT_EQ(error.Text, "File access denied.");
  EXPECT_EQ(error.Kind, vcl::DialogKind::Stop);
  EXPECT_EQ(error.Title, vcl::Application->Title());
  EXPECT_EQ(ReadFile(C("Kestu/Merge.bat")), "kept");
  // The completion texts are already showing, so they are written before Merge.bat is.
  EXPECT_EQ(Caption(), installed_);
  EXPECT_EQ(EditText(), useStartMenu_);
  ExpectFailedState();

  // Install again is a new run from the start, reading the edit afresh.
  fs::permissions(C("Kestu/Merge.bat"), fs::perms::owner_write, fs::perm_options::add);
  Answer(mrYes);
  Answer(mrNo);
  Install("C:\\Kestu");
  // The first run showed three dialogs, so index 3 is the first dialog of the second run.
  EXPECT_EQ(DialogTexts().at(3), WindowText("PRIOR_COPY_QUESTION"));
  EXPECT_EQ(ReadFile(C("Kestu/Merge.bat")), "xcopy /y/I a:\\*.dat C:\\Kestu\\merge\r\n");
  ExpectFinished();
}

TEST_F(CompletionTest, AFailingShellFolderLookupLeavesTheTextsOfEntry) {
  // Without shell folders, the lookup of the Start Menu and desktop paths fails before any
  // completion step.
  prefix_.SetShellFolders(std::nullopt);
  Answer(mrOk);
  Answer(mrOk);  // the exception box
  Install("C:\\Kestu");
  const auto& error = backend_.Dialogs().back().Request;
  EXPECT_EQ(error.Text,
            "Folder key \"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\" not found.");
  // Caption and edit still hold the transfer texts, and Merge.bat is not written, so the failure
  // comes before both.
  EXPECT_EQ(Caption(), WindowText("TRANSFER_CAPTION", "C:\\Kestu"));
  EXPECT_EQ(EditText(), std::string(132, '|'));
  EXPECT_FALSE(fs::exists(C("Kestu/Merge.bat")));
  ExpectFailedState();
}

}  // namespace
}  // namespace testing_installer
