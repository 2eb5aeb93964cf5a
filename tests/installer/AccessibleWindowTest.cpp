// What a screen reader is told at every state of the window: the accessible
// tree the class library keeps and its events, as the headless backend
// records them.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/installer/InstallerFixture.h"

namespace testing_installer {
namespace {

// Starts the installer with its form shown. For each repaint, it logs how many accessible events
// had been recorded by then, so a test can slice the backend's event log by these counts and see
// exactly what was told between two repaints.
class AccessibleWindowTest : public InstallerTest {
 protected:
  AccessibleWindowTest() {
    Start();
    Form().Show();  // as the message loop's start does
    // The hook is set only after Show, so repaintMarks_ holds marks only for later repaints. A
    // test that sets its own hook replaces this one and gets no marks.
    backend_.SetRepaintHook([this] { repaintMarks_.push_back(backend_.AccessibleEvents().size()); });
  }

  vcl::AccessibleTree& Tree() { return *backend_.Accessibility(); }
  // The key must be in the tree, since FindKey's result is dereferenced without a check.
  vcl::AccessibleId Object(std::string_view key) { return Tree().FindKey(key)->Id; }
  // The size of the event log, used as a position: the events recorded after it are those from
  // this index on.
  std::size_t Mark() const { return backend_.AccessibleEvents().size(); }
  // Copies the half-open range [first, end) of the event log. Both bounds must lie within its
  // size, and first must not come after end.
  std::vector<std::string> Events(std::size_t first, std::size_t end) const {
    const auto& events = backend_.AccessibleEvents();
    return {events.begin() + static_cast<std::ptrdiff_t>(first), events.begin() + static_cast<std::ptrdiff_t>(end)};
  }
  std::vector<std::string> EventsSince(std::size_t first) const { return Events(first, Mark()); }

  // The snapshot's line of one object, without its indent.
  static std::string LineOf(const std::string& snapshot, std::string_view key) {
    // Matches the first line whose text past its indent starts with the key and a space. For key
    // Edit1, the line of Edit1.Progress has a dot there and is passed over. With no such line, a
    // placeholder naming the key comes back.
    std::istringstream lines(snapshot);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t start = line.find_first_not_of(' ');
      if (line.compare(start, key.size() + 1, std::string(key) + " ") == 0) return line.substr(start);
    }
    return "(no " + std::string(key) + ")";
  }
  // The dialog's part of a snapshot, its lines indented from the alert's.
  static std::string AlertPart(const std::string& snapshot) {
    // Only a Dialog one level below Application matches, its two-space indent right after a
    // newline. Everything from that line to the end of the snapshot is taken, so the dialog has to
    // be the last top-level object. Each line loses two spaces, leaving the dialog's line
    // unindented and its children at two.
    const std::size_t start = snapshot.find("\n  Dialog ");
    if (start == std::string::npos) return "(no dialog)";
    std::istringstream lines(snapshot.substr(start + 1));
    std::string part;
    for (std::string line; std::getline(lines, line);) part += line.substr(2) + "\n";
    return part;
  }
  // Each segment is 11 bar characters, so Bars(3) has 33, and a step from 3 to 5 segments inserts
  // 22 of them at offset 33.
  static std::string Bars(int segments) { return std::string(11 * static_cast<std::size_t>(segments), '|'); }

  std::vector<std::size_t> repaintMarks_;  // the number of events at each immediate repaint
};

TEST_F(AccessibleWindowTest, TheWindowAtTheStartIsAFrameWithTheEditFocusedAndNamedByItsGroupBox) {
  const std::string title = WindowText("WINDOW_TITLE");
  const std::string enter = WindowText("ENTER_CAPTION");
  EXPECT_EQ(backend_.AccessibleSnapshot(),
            "Application application \"" + vcl::Application->Title() + "\" enabled visible\n"
            "  Form1 frame \"" + title + "\" enabled visible active\n"
            "    Button1 push button \"Install\" enabled visible focusable action=click\n"
            "    Button2 push button \"Cancel\" enabled visible focusable action=click\n"
            "    GroupBox1 panel \"" + enter + "\" enabled visible\n"
            "      Edit1 entry \"" + enter + "\" enabled visible focusable focused editable text=\"C:\\Kestu\""
            " labelled-by=GroupBox1\n"
            "    Button3 push button \"OK\" focusable action=click\n");
  // Built apart, the window is told at once when it is shown; the edit
  // selects its text as it takes the focus, as it is drawn.
  EXPECT_EQ(backend_.AccessibleEvents(),
            (std::vector<std::string>{"add Form1 to Application", "state Form1 +visible", "create Form1",
                                      "activate Form1", "caret Edit1 8", "selection Edit1 0-8", "focus Edit1"}));
  // Read from the application's own tree rather than the snapshot. The whole 8-character path is
  // selected, from the anchor at 0 to the caret at its end.
  const vcl::AccessibleNode* edit = vcl::Application->Accessibility().FindKey("Edit1");
  EXPECT_EQ(edit->Caret, 8u);
  EXPECT_EQ(edit->Anchor, 0u);
  // Its font in points at the form's own 120 pixels an inch: 15 pixels are 9 points.
  ASSERT_TRUE(edit->Font.has_value());
  EXPECT_EQ(edit->Font->Points, 9);
  EXPECT_TRUE(edit->Font->Bold);
}

TEST_F(AccessibleWindowTest, TypingIsToldAsTheSpanThatChanged) {
  struct Row {
    const char* name;
    const char* typed;
    std::vector<std::string> events;
  } rows[] = {
      {"a new end replaces the old one", "C:\\Cal",
       {"text Edit1 -3 \"Kestu\"", "text Edit1 +3 \"Cal\"", "caret Edit1 6"}},
      {"an appended folder is inserted at the end", "C:\\Kestu\\New", {"text Edit1 +8 \"\\New\"", "caret Edit1 12"}},
      {"a letter inside is inserted where it goes", "C:\\Kesstu", {"text Edit1 +6 \"s\"", "caret Edit1 9"}},
      {"1252 goes out as UTF-8", "C:\\K\xE9stu", {"text Edit1 -4 \"e\"", "text Edit1 +4 \"\xC3\xA9\""}},
      {"the same text is no change", "C:\\Kestu", {}},
      {"emptied", "", {"text Edit1 -0 \"C:\\Kestu\"", "caret Edit1 0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts again from the first path, so its events are the difference from C:\Kestu
    // alone. What restoring it tells falls before the mark.
    backend_.Type("Edit1", "C:\\Kestu");
    const std::size_t mark = Mark();
    backend_.Type("Edit1", row.typed);
    EXPECT_EQ(EventsSince(mark), row.events);
  }
  // The last row left the edit empty, and the snapshot must show that as an empty text attribute.
  EXPECT_NE(LineOf(backend_.AccessibleSnapshot(), "Edit1").find(" text=\"\" "), std::string::npos);
}

// As a GTK entry tells it, so that a screen reader says the selection was
// deleted rather than unselected.
TEST_F(AccessibleWindowTest, TypingOverTheSelectedPathIsToldAsTheSelectionReplaced) {
  // Nothing is typed first, so the whole path is still selected from the edit taking the focus at
  // the start. One letter deletes all 8 characters at 0, inserts C, and collapses the selection at
  // the caret, 1.
  const std::size_t mark = Mark();
  backend_.Type("Edit1", "C");
  EXPECT_EQ(EventsSince(mark), (std::vector<std::string>{"text Edit1 -0 \"C:\\Kestu\"", "text Edit1 +0 \"C\"",
                                                         "caret Edit1 1", "selection Edit1 1-1"}));
}

TEST_F(AccessibleWindowTest, EachProgressStepIsToldAsTheSegmentsItAdds) {
  // The first answer is for the new-directory message; the second declines the desktop icon.
  Answer(mrOk);
  Answer(mrNo);
  Install("C:\\Cal");
  // Segments shown at each progress repaint, out of 12. The percentage below is their integer
  // share, so 5 segments give 500 / 12 = 41 and 8 give 66.
  const int steps[] = {1, 3, 5, 6, 7, 8, 12};
  ASSERT_EQ(repaintMarks_.size(), std::size(steps) + 1);  // and the finished window's
  ASSERT_EQ(backend_.Repaints().size(), std::size(steps) + 1);
  const std::string transfer = WindowText("TRANSFER_CAPTION", "C:\\Cal");
  // The first bar replaces the path, under the caption that says where the
  // files go; a progress bar named by it comes beside the edit; the caption
  // is told as the window's status, the focus being on Install.
  EXPECT_EQ(Events(repaintMarks_[0] - 8, repaintMarks_[0]),
            (std::vector<std::string>{"name GroupBox1 \"" + transfer + "\"", "name Edit1 \"" + transfer + "\"",
                                      "text Edit1 -0 \"C:\\Cal\"", "text Edit1 +0 \"" + Bars(1) + "\"",
                                      "caret Edit1 0", "add Edit1.Progress to GroupBox1", "add Form1.Status to Form1",
                                      "state Form1.Status +visible"}));
  EXPECT_EQ(LineOf(backend_.Repaints()[0].Accessible, "Form1.Status"),
            "Form1.Status notification \"" + transfer + "\" enabled visible");
  for (std::size_t step = 0; step < std::size(steps); ++step) {
    SCOPED_TRACE(steps[step]);
    const std::string& snapshot = backend_.Repaints()[step].Accessible;
    // The focus stays on Install, which was pressed.
    EXPECT_EQ(LineOf(snapshot, "Edit1"), "Edit1 entry \"" + transfer +
                                             "\" enabled visible focusable editable text=\"" +
                                             Bars(steps[step]) + "\" labelled-by=GroupBox1");
    const std::string percent = std::to_string(steps[step] * 100 / 12);
    EXPECT_EQ(LineOf(snapshot, "Edit1.Progress"),
              "Edit1.Progress progress bar \"" + transfer + "\" enabled visible value=" + percent);
    // The first step's events were checked above, counted back eight from its mark.
    if (step == 0) continue;
    // Between two repaints only the new segments are told, appended after the old bars. From 3 to
    // 5 segments, that is 22 bars at offset 33, with the value moving to 41.
    EXPECT_EQ(Events(repaintMarks_[step - 1], repaintMarks_[step]),
              (std::vector<std::string>{"text Edit1 +" + std::to_string(11 * steps[step - 1]) + " \"" +
                                            Bars(steps[step] - steps[step - 1]) + "\"",
                                        "value Edit1.Progress " + percent}));
  }
  // The finished window's advice takes the progress bar away, and its
  // caption the transfer's status: the focus lands on the edit it names.
  EXPECT_EQ(backend_.AccessibleSnapshot().find("Edit1.Progress"), std::string::npos);
  EXPECT_EQ(backend_.AccessibleSnapshot().find("Form1.Status"), std::string::npos);
}

TEST_F(AccessibleWindowTest, EachDialogIsAModalAlertWithItsTextAndButtons) {
  const std::string app = vcl::Application->Title();
  struct Row {
    const char* name;
    std::function<void(AccessibleWindowTest&)> prepare;
    const char* directory;
    std::vector<vcl::ModalResult> answers;
    std::size_t dialog;  // which of the dialogs shown
    std::string alert;
  } rows[] = {
      {"a new directory is announced", {}, "C:\\Cal", {mrOk, mrNo}, 0,
       "Dialog alert \"Information\" information enabled visible active modal\n"
       "  Dialog.Text label \"" + WindowText("NEW_DIRECTORY_MESSAGE", "C:\\Cal") + "\" enabled visible\n"
       "  Dialog.OK push button \"OK\" enabled visible focusable focused default action=click\n"},
      {"an existing directory is confirmed", [](AccessibleWindowTest& t) { fs::create_directories(t.C("Old")); },
       "C:\\Old", {mrNo}, 0,
       "Dialog alert \"Confirm\" confirmation enabled visible active modal\n"
       "  Dialog.Text label \"" + WindowText("EXISTING_DIRECTORY_QUESTION", "C:\\Old") + "\" enabled visible\n"
       "  Dialog.Yes push button \"Yes\" enabled visible focusable focused default action=click\n"
       "  Dialog.No push button \"No\" enabled visible focusable action=click\n"},
      {"the desktop icon is asked for", {}, "C:\\Cal", {mrOk, mrNo}, 1,
       "Dialog alert \"Confirm\" confirmation enabled visible active modal\n"
       "  Dialog.Text label \"" + WindowText("DESKTOP_ICON_QUESTION") + "\" enabled visible\n"
       "  Dialog.Yes push button \"Yes\" enabled visible focusable focused default action=click\n"
       "  Dialog.No push button \"No\" enabled visible focusable action=click\n"},
      {"a directory that cannot be made is an error", {}, "Cal", {mrOk}, 0,
       "Dialog alert \"Error\" error enabled visible active modal\n"
       "  Dialog.Text label \"" + WindowText("NOT_CREATED_MESSAGE", "Cal", WindowText("NOT_A_FULL_PATH_REASON")) +
           "\" enabled visible\n"
       "  Dialog.OK push button \"OK\" enabled visible focusable focused default action=click\n"},
      {"the exception box",
       [](AccessibleWindowTest& t) {
         WriteFile(t.C("Cal/Merge.bat"), "kept");
         MakeReadOnly(t.C("Cal/Merge.bat"));
       },
       "C:\\Cal", {mrYes, mrNo, mrOk}, 2,
       "Dialog alert \"" + app + "\" stop enabled visible active modal\n"
       "  Dialog.Text label \"File access denied.\" enabled visible\n"
       "  Dialog.OK push button \"OK\" enabled visible focusable focused default action=click\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row restarts the installer with its form shown. The backend's dialog log keeps earlier
    // rows' dialogs, so this row's dialogs are counted from firstDialog.
    Stop();
    Start();
    Form().Show();
    if (row.prepare) row.prepare(*this);
    // Answers are queued in the order the dialogs come. For the exception box: Yes to the existing
    // Cal that Merge.bat's folder makes, No to the desktop icon, then OK to the box itself, the
    // third dialog.
    for (auto answer : row.answers) Answer(answer);
    const std::size_t firstDialog = backend_.Dialogs().size();
    Install(row.directory);
    // Makes sure the row's dialog was shown before indexing it. Its snapshot is the one taken
    // while it was up.
    ASSERT_GT(backend_.Dialogs().size(), firstDialog + row.dialog);
    const std::string& shown = backend_.Dialogs()[firstDialog + row.dialog].Accessible;
    EXPECT_EQ(AlertPart(shown), row.alert);
    // The window stays in the tree below the dialog, no longer active.
    EXPECT_EQ(LineOf(shown, "Form1"), "Form1 frame \"" + WindowText("WINDOW_TITLE") + "\" enabled visible");
    // Once Install returns, no dialog is left in the tree.
    EXPECT_EQ(AlertPart(backend_.AccessibleSnapshot()), "(no dialog)");
  }
}

TEST_F(AccessibleWindowTest, AScreenReaderAnswersTheConfirmationAndTheFocusComesBack) {
  // The folder exists, so the first dialog is the Yes/No confirmation.
  fs::create_directories(C("Old"));
  // Instead of a modal result, the first dialog gets a callback that presses Yes through the
  // accessible tree. The dialog's recorded answer must still come out as Yes.
  backend_.QueueAnswer([this] { EXPECT_TRUE(Tree().RequestAction(Object("Dialog.Yes"))); });
  // Declines the desktop icon, the next question.
  Answer(mrNo);
  backend_.Type("Edit1", "C:\\Old");
  const std::size_t mark = Mark();
  backend_.Click("Button1");
  ASSERT_GE(backend_.Dialogs().size(), 1u);
  EXPECT_EQ(backend_.Dialogs()[0].Answer, mrYes);
  const std::vector<std::string> events = EventsSince(mark);
  const std::vector<std::string> aroundTheDialog = {
      "focus Button1",          "state Button2 -enabled", "state Button2 -visible", "add Dialog to Application",
      "create Dialog",          "deactivate Form1",       "activate Dialog",        "focus Dialog.Yes",
      "deactivate Dialog",      "activate Form1",         "focus Button1",          "destroy Dialog",
      "remove Dialog from Application"};
  // Only the events up to the dialog's removal are checked; those of the transfer follow them.
  ASSERT_GE(events.size(), aroundTheDialog.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(aroundTheDialog.size())),
            aroundTheDialog);
  // The install went on to the end, and with the icon declined the advice names only the Start
  // menu.
  EXPECT_EQ(EditText(), WindowText("ADVICE_START_MENU"));
}

TEST_F(AccessibleWindowTest, TheFinishedWindowTellsTheOutcomeAndOffersOnlyOk) {
  struct Row {
    const char* name;
    std::function<void(AccessibleWindowTest&)> prepare;
    std::vector<vcl::ModalResult> answers;
    std::string caption;
    std::string report;
    bool needsReadOnly = false;
  } rows[] = {
      {"finished", {}, {mrOk, mrNo}, WindowText("INSTALLED_CAPTION", "C:\\Kestu"), WindowText("ADVICE_START_MENU")},
      {"missing updates",
       [](AccessibleWindowTest& t) {
         WriteFile(t.C("Kestu/printcal.txt"), "old");
         MakeReadOnly(t.C("Kestu/printcal.txt"));
       },
       {mrYes, mrNo}, WindowText("MISSING_UPDATES_CAPTION", "printcal.txt"), WindowText("MAY_RUN_REPORT"), true},
      {"missing files", [](AccessibleWindowTest& t) { fs::remove(t.Medium() / "calendar.exe"); }, {mrOk},
       WindowText("MISSING_FILES_CAPTION", "calendar.exe"), WindowText("WILL_NOT_RUN_REPORT")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows marked needsReadOnly are skipped where ReadOnlyRowRuns says they cannot run.
    if (row.needsReadOnly && !ReadOnlyRowRuns(row.name)) continue;
    // Each row runs on a fresh installer, with no Kestu folder left from the row before and the
    // medium entered anew.
    Stop();
    testing_support::RemoveWhole(C("Kestu"));
    EnterMedium();
    Start();
    Form().Show();
    if (row.prepare) row.prepare(*this);
    for (auto answer : row.answers) Answer(answer);
    Install("C:\\Kestu");
    const std::string snapshot = backend_.AccessibleSnapshot();
    EXPECT_EQ(LineOf(snapshot, "GroupBox1"), "GroupBox1 panel \"" + row.caption + "\" enabled visible");
    EXPECT_EQ(LineOf(snapshot, "Edit1"), "Edit1 entry \"" + row.caption + "\" enabled visible focusable text=\"" +
                                             row.report + "\" labelled-by=GroupBox1");
    // Install, pressed and focused, goes with the focus; OK comes; the report is read-only.
    EXPECT_EQ(LineOf(snapshot, "Button1"), "Button1 push button \"Install\" focusable action=click");
    EXPECT_EQ(LineOf(snapshot, "Button3"), "Button3 push button \"OK\" enabled visible focusable action=click");
    const auto& events = backend_.AccessibleEvents();
    // The transfer's status goes with the caption that replaced it.
    ASSERT_GE(events.size(), 7u);
    // The last seven events of the whole log are the last changes made to the finished window.
    EXPECT_EQ(std::vector<std::string>(events.end() - 7, events.end()),
              (std::vector<std::string>{"state Button1 -enabled", "state Button1 -focused", "state Button1 -visible",
                                        "state Button3 +enabled", "state Button3 +visible", "state Edit1 -editable",
                                        "remove Form1.Status from Form1"}));
    // The final repaint already shows the finished state.
    EXPECT_EQ(backend_.Repaints().back().Accessible, snapshot);
  }
}

TEST_F(AccessibleWindowTest, RequestsMadeDuringARepaintRunOnTheLoopAfterTheTransfer) {
  const std::string chosen = "C:\\R\xE9sum\xE9";  // 1252, as the edit keeps it
  // Replaces the fixture's hook, so no repaint marks are kept. It acts only at the second repaint,
  // when the edit shows 3 segments.
  backend_.SetRepaintHook([this] {
    if (backend_.Repaints().size() != 2) return;
    // Reading answers at once; changes only queue.
    EXPECT_EQ(Tree().Find(Object("Edit1"))->Text, Bars(3));
    // The new text is given in UTF-8, while chosen holds the same path in the edit's 1252 form.
    EXPECT_TRUE(Tree().RequestSetText(Object("Edit1"), "C:\\R\xC3\xA9sum\xC3\xA9"));
    EXPECT_TRUE(Tree().RequestAction(Object("Button1")));
  });
  Answer(mrOk);
  backend_.Type("Edit1", "C:\\Cal");
  std::string missing;
  // Called straight on the form rather than through Install. The queued requests have no message
  // loop to run on until RunMessageLoop.
  ASSERT_TRUE(Form().TransferFiles(missing));
  // Nothing ran inside the transfer: every later repaint shows the bars, one dialog came.
  for (std::size_t i = 2; i < backend_.Repaints().size(); ++i) EXPECT_EQ(backend_.Repaints()[i].Texts.at("Edit1").front(), '|');
  EXPECT_EQ(backend_.Dialogs().size(), 1u);
  EXPECT_TRUE(Tree().Requests().Pending());

  // On the loop, in the order asked: the text, then Install on it.
  backend_.SetRepaintHook({});
  // These answer the dialogs of the install the queue presses: OK to the new directory named by
  // the chosen path, then No to the desktop icon.
  Answer(mrOk);
  Answer(mrNo);
  backend_.RunMessageLoop();
  EXPECT_FALSE(Tree().Requests().Pending());
  EXPECT_TRUE(Tree().IgnoredRequests().empty());
  // One dialog from the direct transfer and two from the requested install.
  ASSERT_EQ(backend_.Dialogs().size(), 3u);
  EXPECT_EQ(backend_.Dialogs()[1].Request.Text, WindowText("NEW_DIRECTORY_MESSAGE", chosen));
  EXPECT_EQ(Caption(), WindowText("INSTALLED_CAPTION", chosen));
}

}  // namespace
}  // namespace testing_installer
