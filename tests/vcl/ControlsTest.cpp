// Controls push every change to their peer at once, and the user's actions
// reach them through the same event path as a real window.
#include <gtest/gtest.h>

#include "tests/vcl/TestApplication.h"

namespace testing_vcl {
namespace {

using headless::PeerState;

// Fixture that adds one test form on backend_ to the application made by ApplicationTest, so each
// test starts with FormCreate already run.
class ControlsTest : public ApplicationTest {
 protected:
  // The base SetUp must run first, because it makes application_, which CreateTestForm needs.
  void SetUp() override {
    ApplicationTest::SetUp();
    form_ = &CreateTestForm();
  }
  // Not owning: the application holds the form, so the pointer is valid until TearDown resets
  // application_.
  TTestForm* form_ = nullptr;
};

// Each row changes one property through the control's setter and then reads the peer at once, with
// no repaint or message loop in between, so the change must already have reached the backend when
// the setter returns.
TEST_F(ControlsTest, EveryChangeReachesThePeerAtOnce) {
  // name labels failures through SCOPED_TRACE, peer is the name the backend keeps the control
  // under, and holds checks the expected state.
  struct Row {
    const char* name;
    std::function<void(TTestForm&)> change;
    const char* peer;
    std::function<bool(const PeerState&)> holds;
  };
  // All rows run in order on the same form, so the "again" rows check that a change made by the
  // row before them is undone, not the initial state.
  const Row rows[] = {
      {"button disabled", [](TTestForm& f) { f.Button1->SetEnabled(false); }, "Button1",
       [](const PeerState& s) { return !s.Enabled; }},
      {"button enabled again", [](TTestForm& f) { f.Button1->SetEnabled(true); }, "Button1",
       [](const PeerState& s) { return s.Enabled; }},
      {"button hidden", [](TTestForm& f) { f.Button2->SetVisible(false); }, "Button2",
       [](const PeerState& s) { return !s.Visible; }},
      {"button shown again", [](TTestForm& f) { f.Button2->SetVisible(true); }, "Button2",
       [](const PeerState& s) { return s.Visible; }},
      {"button caption", [](TTestForm& f) { f.Button1->SetCaption("OK"); }, "Button1",
       [](const PeerState& s) { return s.Text == "OK"; }},
      {"group box caption", [](TTestForm& f) { f.GroupBox1->SetCaption("Please wait [C:\\Cal]"); },
       "GroupBox1", [](const PeerState& s) { return s.Text == "Please wait [C:\\Cal]"; }},
      {"edit text", [](TTestForm& f) { f.Edit1->SetText("|||||||||||"); }, "Edit1",
       [](const PeerState& s) { return s.Text == "|||||||||||"; }},
      {"edit made read-only", [](TTestForm& f) { f.Edit1->SetReadOnly(true); }, "Edit1",
       [](const PeerState& s) { return s.ReadOnly; }},
      {"edit without auto-select", [](TTestForm& f) { f.Edit1->SetAutoSelect(false); }, "Edit1",
       [](const PeerState& s) { return !s.AutoSelect; }},
      {"form caption", [](TTestForm& f) { f.SetCaption("Done"); }, "TestForm",
       [](const PeerState& s) { return s.Text == "Done"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.change(*form_);
    // The state is looked up by name after each change, so every row sees the peer as it is now.
    EXPECT_TRUE(row.holds(backend_.State(row.peer)));
  }
}

// Each row puts the form where one user action cannot reach its control, then acts through the
// backend as a user would; the action must run no handler, leave the edit text alone in control
// and peer, and be recorded once as ignored.
TEST_F(ControlsTest, ActionsTheUserCannotReachAreIgnoredAndRecorded) {
  struct Row {
    const char* name;
    std::function<void(TTestForm&)> prepare;
    std::function<void(headless::HeadlessBackend&)> act;
  };
  const Row rows[] = {
      {"click on a hidden button", [](TTestForm& f) { f.Button1->SetVisible(false); },
       [](headless::HeadlessBackend& b) { b.Click("Button1"); }},
      {"click on a disabled button", [](TTestForm& f) { f.Button1->SetEnabled(false); },
       [](headless::HeadlessBackend& b) { b.Click("Button1"); }},
      {"typing into a read-only edit", [](TTestForm& f) { f.Edit1->SetReadOnly(true); },
       [](headless::HeadlessBackend& b) { b.Type("Edit1", "typed"); }},
      {"typing into an edit in a hidden group box",
       [](TTestForm& f) { f.GroupBox1->SetVisible(false); },
       [](headless::HeadlessBackend& b) { b.Type("Edit1", "typed"); }},
      {"typing into a disabled edit", [](TTestForm& f) { f.Edit1->SetEnabled(false); },
       [](headless::HeadlessBackend& b) { b.Type("Edit1", "typed"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh form.
    headless::HeadlessBackend rowBackend;
    // A separate backend and application per row, so the ignored-action count starts at zero and
    // no row's hidden or disabled control carries into the next.
    TApplication rowApplication(rowBackend);
    TTestForm& rowForm = *rowApplication.CreateForm<TTestForm>();
    // A known text, so a typed string that got through would show as a change in the checks below.
    rowForm.Edit1->SetText("C:\\Kestu");
    // In the group box row only the parent is hidden, so the edit becomes unreachable through its
    // parent.
    row.prepare(rowForm);

    row.act(rowBackend);

    // FormCreate ran during CreateForm; any handler run by the action would have been appended
    // after it.
    EXPECT_EQ(rowForm.calls, std::vector<std::string>{"FormCreate"}) << "no handler ran";
    EXPECT_EQ(rowForm.Edit1->Text(), "C:\\Kestu");
    EXPECT_EQ(rowBackend.State("Edit1").Text, "C:\\Kestu");
    // Exactly one entry, the single action this row made.
    EXPECT_EQ(rowBackend.IgnoredActions().size(), 1u);
  }
}

// Typed text must be what the control's Text returns, and a button disabled and then enabled again
// must take a click, which runs Button1Click with nothing ignored.
TEST_F(ControlsTest, ReachableActionsRunThroughTheControl) {
  backend_.Type("Edit1", "D:\\Cal\\");
  EXPECT_EQ(form_->Edit1->Text(), "D:\\Cal\\") << "the user's text is what the program reads";

  form_->Button1->SetEnabled(false);
  form_->Button1->SetEnabled(true);
  backend_.Click("Button1");
  EXPECT_EQ(form_->calls, (std::vector<std::string>{"FormCreate", "Button1Click"}));
  EXPECT_TRUE(backend_.IgnoredActions().empty());
}

// A repaint is a snapshot: the first keeps the texts as they were at that call, untouched by
// changes made after it.
TEST_F(ControlsTest, EachRepaintRecordsEveryControlsTextAtThatMoment) {
  form_->Edit1->SetText("|||||||||||");
  form_->Repaint();
  form_->Edit1->SetText("|||||||||||||||||||||||||||||||||");
  form_->GroupBox1->SetCaption("Please wait");
  form_->Repaint();

  // ASSERT, not EXPECT, because the lines below index both entries.
  ASSERT_EQ(backend_.Repaints().size(), 2u);
  const auto& first = backend_.Repaints()[0];
  EXPECT_EQ(first.Form, "TestForm");
  EXPECT_EQ(first.Texts.at("Edit1"), "|||||||||||");
  // GroupBox1 and Button2 still carry their captions from TestFormDescription, since nothing
  // changed them before the first repaint.
  EXPECT_EQ(first.Texts.at("GroupBox1"), "Status");
  EXPECT_EQ(first.Texts.at("Button2"), "Cancel");
  const auto& second = backend_.Repaints()[1];
  // Only the length of the longer text is checked: 33 characters.
  EXPECT_EQ(second.Texts.at("Edit1").size(), 33u);
  EXPECT_EQ(second.Texts.at("GroupBox1"), "Please wait");
}

}  // namespace
}  // namespace testing_vcl
