/*
 * Tests how the application's accessible tree follows a shown test form, through a backend that
 * records accessible events as text lines, keeps each peer's state and runs the message loop on
 * demand. Tests mark the event count and compare what follows. Requests from an assistive tool,
 * such as presses, text edits and selections, wait for the loop and run only where a user could do
 * the same; IgnoredRequests records the others with a reason.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Dialogs.h"
#include "tests/vcl/TestApplication.h"

namespace testing_vcl {
namespace {

using vcl::AccessibleTree;

class AccessibleTreeTest : public ApplicationTest {
 protected:
  // A new test form is created and shown for every test, and for every row of the table tests,
  // which rerun TearDown and SetUp.
  void SetUp() override {
    ApplicationTest::SetUp();
    form_ = &CreateTestForm();
    form_->Show();
  }
  AccessibleTree& Tree() { return application_->Accessibility(); }
  vcl::AccessibleId Object(std::string_view key) { return Tree().FindKey(key)->Id; }
  // The events after a mark taken earlier as AccessibleEvents().size().
  std::vector<std::string> EventsSince(std::size_t first) const {
    const auto& events = backend_.AccessibleEvents();
    return {events.begin() + static_cast<std::ptrdiff_t>(first), events.end()};
  }

  TTestForm* form_ = nullptr;
};

TEST_F(AccessibleTreeTest, ACaptionRenamesTheGroupBoxAndTheEditItLabels) {
  const std::size_t mark = backend_.AccessibleEvents().size();
  // Single-byte caption characters come out as two-byte UTF-8 in the names.
  form_->GroupBox1->SetCaption("Gr\xFC\xDF" "e");
  form_->Button1->SetCaption("&Save && go");
  form_->SetCaption("Other");
  // Renaming the group box renames the edit it labels, right after it. A mnemonic mark is dropped,
  // and a doubled one leaves one ampersand.
  EXPECT_EQ(EventsSince(mark), (std::vector<std::string>{"name GroupBox1 \"Gr\xC3\xBC\xC3\x9F" "e\"",
                                                         "name Edit1 \"Gr\xC3\xBC\xC3\x9F" "e\"",
                                                         "name Button1 \"Save & go\"", "name TestForm \"Other\""}));
  EXPECT_EQ(Tree().Find(Object("Edit1"))->LabelledBy, Object("GroupBox1"));
  EXPECT_EQ(Tree().Find(Object("GroupBox1"))->LabelFor, Object("Edit1"));
}

TEST_F(AccessibleTreeTest, MnemonicMarksAreNotPartOfAName) {
  struct Row {
    const char* name;
    const char* caption;
    const char* spoken;
  } rows[] = {
      {"a marked letter", "&Yes", "Yes"},
      {"a doubled mark is an ampersand", "Save && Exit", "Save & Exit"},
      {"a mark at the end goes", "End&", "End"},
      {"no mark", "OK", "OK"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(vcl::WithoutMnemonics(row.caption), row.spoken);
  }
}

TEST_F(AccessibleTreeTest, ARequestRunsOnTheLoopOnlyWhereTheUserCouldDoTheSame) {
  struct Row {
    const char* name;
    std::function<void(TTestForm&)> prepare;
    bool setText;  // else a press of Button1
    const char* ignored;  // what IgnoredRequests then says, or nullptr where it ran
  } rows[] = {
      {"a press of an enabled button runs its handler", {}, false, nullptr},
      {"a hidden button is not pressed", [](TTestForm& f) { f.Button1->SetVisible(false); }, false,
       "click Button1: Button1 is hidden"},
      {"a disabled button is not pressed", [](TTestForm& f) { f.Button1->SetEnabled(false); }, false,
       "click Button1: Button1 is disabled"},
      {"a text is set in an editable edit", {}, true, nullptr},
      {"a read-only edit keeps its text", [](TTestForm& f) { f.Edit1->SetReadOnly(true); }, true,
       "set text Edit1: Edit1 is read-only"},
      {"an edit in a disabled group box keeps its text", [](TTestForm& f) { f.GroupBox1->SetEnabled(false); }, true,
       "set text Edit1: GroupBox1 is disabled"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Rebuilds the fixture so one row's change to the form does not reach the next.
    TearDown();
    SetUp();
    if (row.prepare) row.prepare(*form_);
    if (row.setText)
      EXPECT_TRUE(Tree().RequestSetText(Object("Edit1"), "na\xC3\xAFve"));
    else
      EXPECT_TRUE(Tree().RequestAction(Object("Button1")));
    // Queued, not run, until the loop comes round.
    EXPECT_TRUE(form_->calls == std::vector<std::string>{"FormCreate"});
    EXPECT_EQ(form_->Edit1->Text(), "");
    backend_.RunMessageLoop();
    EXPECT_FALSE(Tree().Requests().Pending());
    // A row with no ignored text expects the request to have run.
    const bool ran = row.ignored == nullptr;
    EXPECT_EQ(Tree().IgnoredRequests(), ran ? std::vector<std::string>{} : std::vector<std::string>{row.ignored});
    if (row.setText) {
      // The request's UTF-8 text reaches the edit as single-byte text.
      EXPECT_EQ(form_->Edit1->Text(), ran ? "na\xEFve" : "");
      EXPECT_EQ(backend_.State("Edit1").Text, form_->Edit1->Text());  // the peer shows it
    } else {
      // A press that ran adds one call after FormCreate.
      EXPECT_EQ(form_->calls.size(), ran ? 2u : 1u);
    }
  }
  // Nothing to press on a group box, no text to set on a button.
  EXPECT_FALSE(Tree().RequestAction(Object("GroupBox1")));
  EXPECT_FALSE(Tree().RequestSetText(Object("Button1"), "x"));
}

TEST_F(AccessibleTreeTest, ATextChangeOrASelectionFromAScreenReaderRunsOnTheLoopAsTheEditIsThen) {
  struct Row {
    const char* name;
    std::function<bool(AccessibleTree&, vcl::AccessibleId)> request;
    std::string text;
    std::size_t caret;
    std::size_t anchor;
  } rows[] = {
      {"a text inserted in the middle", [](AccessibleTree& t, vcl::AccessibleId e) { return t.RequestInsertText(e, 3, "My"); },
       "C:\\MyKestu", 0, 0},
      {"a text inserted past the end goes at the end",
       [](AccessibleTree& t, vcl::AccessibleId e) { return t.RequestInsertText(e, 99, "\\N\xC3\xA9"); }, "C:\\Kestu\\N\xE9", 0, 0},
      {"a span deleted", [](AccessibleTree& t, vcl::AccessibleId e) { return t.RequestDeleteText(e, 3, 6); }, "C:\\tu", 0, 0},
      {"a span given backwards is deleted the same", [](AccessibleTree& t, vcl::AccessibleId e) { return t.RequestDeleteText(e, 6, 3); },
       "C:\\tu", 0, 0},
      {"a selection made", [](AccessibleTree& t, vcl::AccessibleId e) { return t.RequestSelection(e, 8, 3); }, "C:\\Kestu", 8, 3},
      {"a caret put past the end stays at the end", [](AccessibleTree& t, vcl::AccessibleId e) { return t.RequestSelection(e, 40, 40); },
       "C:\\Kestu", 8, 8},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    // Every row starts from C:\Kestu, 8 characters long. Deleting 3 to 6 takes Kes, leaving C:\tu.
    // A selection with caret 8 and anchor 3 covers Kestu and starts at 3. Positions past the end
    // are held to 8, and insertions leave the caret at 0.
    form_->Edit1->SetText("C:\\Kestu");
    EXPECT_TRUE(row.request(Tree(), Object("Edit1")));
    EXPECT_EQ(form_->Edit1->Text(), "C:\\Kestu");  // queued, not run
    backend_.RunMessageLoop();
    EXPECT_EQ(form_->Edit1->Text(), row.text);
    EXPECT_EQ(backend_.State("Edit1").Text, row.text);
    const vcl::AccessibleNode* edit = Tree().Find(Object("Edit1"));
    EXPECT_EQ(edit->Caret, row.caret);
    EXPECT_EQ(edit->Anchor, row.anchor);
    EXPECT_EQ(backend_.State("Edit1").Caret, row.caret);  // the peer shows it
    // SelStart is the lower end of the selection, whichever way it was made.
    EXPECT_EQ(form_->Edit1->SelStart(), std::min(row.caret, row.anchor));
    EXPECT_TRUE(Tree().IgnoredRequests().empty());
  }
  form_->Edit1->SetReadOnly(true);
  // Accepted when asked but refused when the loop runs it, since the edit is read-only by then.
  EXPECT_TRUE(Tree().RequestInsertText(Object("Edit1"), 0, "x"));
  backend_.RunMessageLoop();
  EXPECT_EQ(Tree().IgnoredRequests(), std::vector<std::string>{"insert text Edit1: Edit1 is read-only"});
  // A button has no text to select.
  EXPECT_FALSE(Tree().RequestSelection(Object("Button1"), 0, 0));
}

// The backend may read the new window's activation before the old one's end.
TEST_F(AccessibleTreeTest, OneWindowIsActiveAtATimeAndTheFormTellsItsFocusWhenActiveAgain) {
  const vcl::AccessibleId formId = form_->AccessibleObject();
  const vcl::AccessibleId other = Tree().Add(vcl::kNoAccessible, vcl::AccessibleRole::Alert, "Other");
  Tree().Attach(other, Tree().Root());
  const std::size_t mark = backend_.AccessibleEvents().size();
  Tree().WindowActivated(other);
  // The form's end was already reported when Other became active, so this late call adds no event.
  Tree().WindowDeactivated(formId);  // read late: already told
  // Active again, the form reports its focused control, Edit1.
  Tree().WindowActivated(formId);
  EXPECT_EQ(EventsSince(mark), (std::vector<std::string>{"deactivate TestForm", "activate Other", "deactivate Other",
                                                         "activate TestForm", "focus Edit1"}));
  EXPECT_EQ(Tree().ActiveWindow(), formId);
  EXPECT_EQ(Tree().Focused(), Object("Edit1"));
}

TEST_F(AccessibleTreeTest, AModalDialogTakesTheRequestsWhileItIsShown) {
  // Runs while the dialog is shown: the press on the form beneath is ignored, and the dialog's No
  // button closes it with mrNo.
  backend_.QueueAnswer([this] {
    EXPECT_TRUE(Tree().RequestAction(Object("Button1")));  // under the dialog
    EXPECT_TRUE(Tree().RequestAction(Object("Dialog.No")));
  });
  EXPECT_EQ(vcl::MessageDlg("Go on?", vcl::TMsgDlgType::mtConfirmation, {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}, 0),
            vcl::mrNo);
  EXPECT_EQ(Tree().IgnoredRequests(), std::vector<std::string>{"click Button1: Dialog is modal"});
  EXPECT_EQ(form_->calls, std::vector<std::string>{"FormCreate"});
  // The closed dialog is gone from the tree, and the focus is back on the form's edit.
  EXPECT_EQ(Tree().FindKey("Dialog"), nullptr);
  EXPECT_EQ(Tree().Focused(), Object("Edit1"));
}

TEST_F(AccessibleTreeTest, HidingTheFocusedControlTakesTheFocusAway) {
  backend_.Focus("Button1");
  const std::size_t mark = backend_.AccessibleEvents().size();
  form_->Button1->SetVisible(false);
  // The button loses visibility, then focus, and nothing is focused afterwards.
  EXPECT_EQ(EventsSince(mark), (std::vector<std::string>{"state Button1 -visible", "state Button1 -focused"}));
  EXPECT_EQ(Tree().Focused(), vcl::kNoAccessible);
}

TEST_F(AccessibleTreeTest, AClosedFormLeavesTheTreeAtOnce) {
  const std::size_t mark = backend_.AccessibleEvents().size();
  application_->DestroyForms();
  // The form leaves the tree at once, so the snapshot holds only the application line.
  EXPECT_EQ(EventsSince(mark), (std::vector<std::string>{"destroy TestForm", "remove TestForm from Application"}));
  EXPECT_EQ(backend_.AccessibleSnapshot(), "Application application \"" + application_->Title() + "\" enabled visible\n");
}

}  // namespace
}  // namespace testing_vcl
