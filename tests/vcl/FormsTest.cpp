// Forms built from their description, the default exception display, the
// application's title and its run from creation to the exit steps.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/vcl/Resources.h"
#include "tests/vcl/TestApplication.h"

namespace testing_vcl {
namespace {

using headless::PeerState;
using vcl::AddExitProc;
using vcl::Application;
using vcl::DefaultApplicationTitle;
using vcl::DialogKind;
using vcl::EInOutError;
using vcl::Exception;
using vcl::FindIcon;
using vcl::IconImage;
using vcl::ModalResult;
using vcl::RegisterIcon;

// The script is set before CreateTestForm because the handler reads Script() when it runs; the
// checks inside it show that the controls are made and bound, and the main form set, before
// OnCreate.
TEST_F(ApplicationTest, LoadBuildsTheControlsFromTheDescriptionBeforeOnCreate) {
  Script().formCreate = [](TTestForm& form) {
    // The controls exist and the fields are bound when OnCreate runs.
    ASSERT_NE(form.Edit1, nullptr);
    EXPECT_EQ(form.Application().MainForm(), &form) << "the first form is the main form already";
    // Text set in OnCreate must reach Edit1's peer, checked below.
    form.Edit1->SetText("C:\\Kestu");
  };
  TTestForm& form = CreateTestForm();

  EXPECT_EQ(application_->MainForm(), &form);
  EXPECT_EQ(form.calls, std::vector<std::string>{"FormCreate"});
  ASSERT_NE(form.Button1, nullptr);
  ASSERT_NE(form.Button2, nullptr);
  ASSERT_NE(form.GroupBox1, nullptr);
  // The lookup also filters by class: Edit1 exists but is a TEdit, so asking for a TButton gives
  // null.
  EXPECT_EQ(form.FindComponent<TButton>("Edit1"), nullptr) << "a component of another class";

  // The window's values all come from TestFormDescription: caption, client size, colour, border
  // style, position and 120 pixels per inch.
  const PeerState& window = backend_.State("TestForm");
  EXPECT_EQ(window.Kind, "Form");
  EXPECT_EQ(window.Text, "Test window ");
  EXPECT_EQ(window.ClientWidth, 300);
  EXPECT_EQ(window.ClientHeight, 200);
  EXPECT_EQ(window.Color, clGreen);
  EXPECT_EQ(window.BorderStyle, BorderStyle::Dialog);
  EXPECT_EQ(window.Position, Position::ScreenCenter);
  EXPECT_EQ(window.Metrics.PixelsPerInch, 120);
  EXPECT_FALSE(window.Shown) << "a form is shown by the message loop, not by its creation";

  const PeerState& edit = backend_.State("Edit1");
  EXPECT_EQ(edit.Kind, "Edit");
  EXPECT_EQ(edit.Parent, "GroupBox1");
  EXPECT_EQ(edit.Text, "C:\\Kestu");
  // Edit1's Bounds {10, 36, 260, 34} give Left 10 and Height 34, and Button2's {120, 150, 75, 41}
  // give Width 75, so Bounds is left, top, width, height.
  EXPECT_EQ(edit.Bounds.Left, 10);
  EXPECT_EQ(edit.Bounds.Height, 34);
  // The edit keeps its own font, not the form's MS Sans Serif.
  EXPECT_EQ(edit.Font.Name, "Times New Roman");
  EXPECT_EQ(edit.Font.Height, -15);
  EXPECT_EQ(edit.Color, clWindow);

  const PeerState& groupBox = backend_.State("GroupBox1");
  EXPECT_EQ(groupBox.Parent, "TestForm");
  EXPECT_EQ(groupBox.Text, "Status");
  EXPECT_EQ(groupBox.Font.Style, FontStyle::Bold);
  EXPECT_EQ(groupBox.Font.Color, clYellow);

  const PeerState& button = backend_.State("Button2");
  EXPECT_EQ(button.Text, "Cancel");
  EXPECT_EQ(button.TabOrder, 2);
  EXPECT_EQ(button.Bounds.Width, 75);
}

// Each description is wrong in one way; the TForm constructor takes it, and the error is raised
// only by Load, as an Exception.
TEST_F(ApplicationTest, DescriptionErrorsAreRaisedByLoad) {
  struct Row {
    const char* name;
    FormDescription description;
  };
  const Row rows[] = {
      {"OnClick names no published method",
       {.Name = "BadForm",
        .Components = {{.Name = "Button1", .Kind = ComponentKind::Button, .OnClick = "Nowhere"}}}},
      {"parent described after its child",
       {.Name = "BadForm",
        .Components = {{.Name = "Edit1", .Kind = ComponentKind::Edit, .Parent = "GroupBox1"},
                       {.Name = "GroupBox1", .Kind = ComponentKind::GroupBox}}}},
      {"parent that holds no controls",
       {.Name = "BadForm",
        .Components = {{.Name = "Button1", .Kind = ComponentKind::Button},
                       {.Name = "Edit1", .Kind = ComponentKind::Edit, .Parent = "Button1"}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A plain TForm built from the row's description, destroyed at the end of each row.
    TForm form(*application_, row.description);
    EXPECT_THROW(form.Load(), Exception);
  }
}

// Default exception display: what a handler raises is shown, goes no further,
// and the window keeps the state the handler reached.
TEST_F(ApplicationTest, ExceptionLeavingAHandlerIsShownAndStopsThere) {
  struct Row {
    const char* name;
    std::function<void()> raise;
    const char* shown;
  };
  // Every shown text ends in an added full stop, as in "Disk full" to "Disk full."; bad_alloc and
  // a thrown int get fixed texts.
  const Row rows[] = {
      {"class library exception gets a full stop", [] { throw Exception("Disk full"); }, "Disk full."},
      {"a message ending in a full stop gets a second one",
       [] { throw EInOutError("File access denied.", 5); }, "File access denied.."},
      {"standard exception shows what()", [] { throw std::runtime_error("No more handles"); },
       "No more handles."},
      {"exhausted memory", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"not an exception class", [] { throw 42; }, "Unknown exception."},
  };
  TTestForm& form = CreateTestForm();
  // The handler is set once and calls through this pointer at click time, so each row only
  // repoints it; the rows array outlives the loop.
  const std::function<void()>* raise = nullptr;
  Script().button1Click = [&](TTestForm& clicked) {
    clicked.GroupBox1->SetCaption("Working");
    (*raise)();
    clicked.GroupBox1->SetCaption("not reached");
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Reset first, so "Working" can only come from this row's click.
    form.GroupBox1->SetCaption("Status");
    raise = &row.raise;
    const std::size_t dialogsBefore = backend_.Dialogs().size();
    // The error box waits for an answer; without a queued one the fixture's handler would fail the
    // test.
    backend_.QueueAnswer(ModalResult::Ok);

    // The exception must not leave Click: it ends as the dialog checked below.
    EXPECT_NO_THROW(backend_.Click("Button1"));

    // dialogsBefore counts earlier rows' boxes, so exactly one is new.
    ASSERT_EQ(backend_.Dialogs().size(), dialogsBefore + 1);
    const DialogRequest& shown = backend_.Dialogs().back().Request;
    EXPECT_EQ(shown.Text, row.shown);
    EXPECT_EQ(shown.Kind, DialogKind::Stop);
    EXPECT_EQ(shown.Title, application_->Title());
    ASSERT_EQ(shown.Buttons.size(), 1u);
    EXPECT_EQ(shown.Buttons[0].Caption, "OK");
    EXPECT_EQ(shown.Buttons[0].Result, ModalResult::Ok);
    EXPECT_EQ(shown.DefaultResult, ModalResult::Ok);
    EXPECT_EQ(backend_.State("GroupBox1").Text, "Working") << "nothing done before is undone";
  }
}

// OnCreate sets a text and then throws; the box appears during CreateTestForm, yet the form is
// still main, keeps the text, and runs to the quit.
TEST_F(ApplicationTest, ExceptionInOnCreateIsShownAndTheFormIsStillCreatedAndRun) {
  Script().formCreate = [](TTestForm& form) {
    form.Edit1->SetText("C:\\Kestu");
    throw Exception("Out of window resources");
  };
  // Queued before the form is made, because the box is shown while it is created.
  backend_.QueueAnswer(ModalResult::Ok);
  TTestForm& form = CreateTestForm();

  ASSERT_EQ(backend_.Dialogs().size(), 1u);
  EXPECT_EQ(backend_.Dialogs()[0].Request.Text, "Out of window resources.");
  EXPECT_EQ(application_->MainForm(), &form);
  EXPECT_EQ(backend_.State("Edit1").Text, "C:\\Kestu");

  // Posted work runs inside Run; Button2Click closes the main form, which ends the loop.
  backend_.Post([&] { backend_.Click("Button2"); });
  application_->Run();
  // Shown is set by the loop, not by creation.
  EXPECT_TRUE(backend_.State("TestForm").Shown);
  EXPECT_TRUE(backend_.QuitCalled());
}

// Two ways of closing the main form, each on its own backend and application, so Terminated and
// the posted queue start fresh.
TEST_F(ApplicationTest, ClosingTheMainFormEndsTheMessageLoop) {
  struct Row {
    const char* name;
    std::function<void(headless::HeadlessBackend&)> close;
  };
  const Row rows[] = {
      {"a handler calls Close", [](headless::HeadlessBackend& b) { b.Click("Button2"); }},
      {"the close box", [](headless::HeadlessBackend& b) { b.CloseBox("TestForm"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    headless::HeadlessBackend rowBackend;
    TApplication rowApplication(rowBackend);
    rowApplication.CreateForm<TTestForm>();
    bool afterClose = false;
    // The second posted task runs only if the loop goes on after the close; afterClose staying
    // false shows it stops at the quit.
    rowBackend.Post([&] { row.close(rowBackend); });
    rowBackend.Post([&] { afterClose = true; });

    rowApplication.Run();

    EXPECT_TRUE(rowApplication.Terminated());
    EXPECT_FALSE(rowBackend.LoopRanDry()) << "the loop must end at the quit, not for lack of input";
    EXPECT_FALSE(afterClose);
    // Runs what this row's Run registered inside the row's scope, so none of it is left for the
    // next row or TearDown.
    RunExitProcs();
  }
}

// A second form built from a description with only a name; closing it hides its peer and leaves
// the application running.
TEST_F(ApplicationTest, ClosingAnotherFormOnlyHidesIt) {
  CreateTestForm();
  FormDescription secondDescription{.Name = "SecondForm"};
  struct TSecondForm : TForm {
    explicit TSecondForm(TApplication& application, const FormDescription& description)
        : TForm(application, description) {}
  };
  TSecondForm second(*application_, secondDescription);
  second.Load();
  second.Show();
  second.Close();
  EXPECT_FALSE(application_->Terminated());
  EXPECT_FALSE(backend_.State("SecondForm").Visible);
}

// Run registers the forms' destruction last, so it runs before the exit steps
// of units that started earlier.
TEST_F(ApplicationTest, ExitStepsDestroyTheFormsBeforeEarlierUnitsShutDown) {
  std::vector<std::string> steps;
  AddExitProc([&] {
    // This step is registered before Run; it records whether TestForm's peer still exists when it
    // runs.
    steps.push_back(backend_.HasPeer("TestForm") ? "unit with the window alive" : "unit");
  });
  CreateTestForm();
  backend_.Post([&] { backend_.Click("Button2"); });
  application_->Run();
  // The peers outlive Run; the forms are destroyed only by the exit steps.
  EXPECT_TRUE(backend_.HasPeer("Button1"));

  AddExitProc([&] { steps.push_back("registered after Run"); });
  // Reverse order: the step added after Run runs first, then Run's destruction of the forms, then
  // the earlier step, which finds no peer and records "unit".
  RunExitProcs();

  EXPECT_FALSE(backend_.HasPeer("TestForm"));
  EXPECT_FALSE(backend_.HasPeer("Button1"));
  EXPECT_EQ(application_->MainForm(), nullptr);
  EXPECT_EQ(steps, (std::vector<std::string>{"registered after Run", "unit"}));
}

// Steps registered as 1, 2, 3 run as 3, 2, 1; a second run adds nothing.
TEST(ExitProcs, RunInReverseOrderOfRegistrationAndOnlyOnce) {
  std::vector<int> order;
  // step is captured by value, so each step pushes its own number.
  for (int step = 1; step <= 3; ++step) AddExitProc([&order, step] { order.push_back(step); });
  RunExitProcs();
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  RunExitProcs();
  EXPECT_EQ(order.size(), 3u) << "the list is emptied by a run";
}

// The title is the file name after any backslash, slash or drive colon, cut at its first dot; in
// these rows the first letter keeps its case and the rest come out lowered, so INSTALL.EXE gives
// Install and setup.exe stays setup.
TEST(DefaultApplicationTitle, FileNameWithoutFolderOrExtensionInMixedCase) {
  struct Row {
    const char* name;
    const char* moduleFileName;
    const char* title;
  };
  const Row rows[] = {
      {"upper-case program file", "INSTALL.EXE", "Install"},
      {"lower-case first letter stays", "setup.exe", "setup"},
      {"no extension", "SETUP", "Setup"},
      {"folder removed", "C:\\KESTU\\INSTALL.EXE", "Install"},
      {"drive without folder", "A:SETUP.EXE", "Setup"},
      {"host separators", "/opt/kestu/Setup.Program.exe", "Setup"},
      {"cut at the first dot", "MY.SETUP.EXE", "My"},
      {"ANSI letters lowered", "\xC9T\xC9.EXE", "\xC9t\xE9"},
      {"name that starts with a dot", "C:\\.EXE", ""},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DefaultApplicationTitle(row.moduleFileName), row.title);
  }
}

TEST_F(ApplicationTest, TitleAndIconReachTheBackend) {
  // This test program's file name gives the title.
  EXPECT_EQ(application_->Title(), "vcl_tests");
  EXPECT_EQ(backend_.ApplicationTitle(), "vcl_tests");
  // The global Application points to the fixture's application object.
  EXPECT_EQ(Application, application_.get());

  // The icon is registered before iconApplication is made, which hands it to withIcon; the
  // fixture's application was made earlier.
  RegisterIcon("MAINICON", IconImage{32, 32, std::vector<std::uint32_t>(32 * 32, 0xFFFFFFFF)});
  headless::HeadlessBackend withIcon;
  TApplication iconApplication(withIcon);
  EXPECT_TRUE(withIcon.HasApplicationIcon());
  ASSERT_NE(FindIcon("MainIcon"), nullptr) << "resource names ignore case";
  EXPECT_EQ(FindIcon("MainIcon")->Width, 32);
}

TEST_F(ApplicationTest, MessageBeepReachesTheBackend) {
  MessageBeep(MB_OK);
  MessageBeep(MB_ICONHAND);
  // Beeps are recorded in call order with their argument values.
  EXPECT_EQ(backend_.Beeps(), (std::vector<unsigned int>{MB_OK, MB_ICONHAND}));
}

}  // namespace
}  // namespace testing_vcl
