// Message dialogs: title and icon by kind, buttons, default and cancel button.
#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "tests/vcl/TestApplication.h"

namespace testing_vcl {
namespace {

using vcl::DialogButton;
using vcl::DialogKind;
using vcl::MessageDlg;
using vcl::ModalResult;
using vcl::TMsgDlgBtn;
using vcl::TMsgDlgType;
using vcl::mrCancel;
using vcl::mrNo;
using vcl::mrNone;
using vcl::mrOk;
using vcl::mrYes;

using MessageDlgTest = ApplicationTest;

// For each row one answer equal to the expected default is queued, MessageDlg must return it, and
// the request the backend recorded is checked for text, title, kind, captions in the given order,
// and default and cancel results.
TEST_F(MessageDlgTest, KindGivesTitleAndIconButtonsGiveDefaultAndCancel) {
  using enum TMsgDlgBtn;
  struct Row {
    const char* name;
    TMsgDlgType type;
    std::initializer_list<TMsgDlgBtn> buttons;
    const char* title;
    DialogKind kind;
    std::vector<std::string> captions;
    ModalResult defaultResult;
    ModalResult cancelResult;
  };
  // In these rows the default is the first button's result; the cancel result is Cancel if
  // present, else No, else the lone OK, and mrNone for abort, retry and ignore.
  const Row rows[] = {
      {"confirmation with Yes and No", TMsgDlgType::mtConfirmation, {mbYes, mbNo}, "Confirm",
       DialogKind::Confirmation, {"&Yes", "&No"}, mrYes, mrNo},
      {"information with OK", TMsgDlgType::mtInformation, {mbOK}, "Information",
       DialogKind::Information, {"OK"}, mrOk, mrOk},
      {"warning with OK and Cancel", TMsgDlgType::mtWarning, {mbOK, mbCancel}, "Warning",
       DialogKind::Warning, {"OK", "Cancel"}, mrOk, mrCancel},
      {"error with Yes, No and Cancel", TMsgDlgType::mtError, {mbYes, mbNo, mbCancel}, "Error",
       DialogKind::Error, {"&Yes", "&No", "Cancel"}, mrYes, mrCancel},
      {"buttons keep the order given", TMsgDlgType::mtConfirmation, {mbNo, mbYes}, "Confirm",
       DialogKind::Confirmation, {"&No", "&Yes"}, mrNo, mrNo},
      {"abort, retry, ignore have no cancel button", TMsgDlgType::mtError,
       {mbAbort, mbRetry, mbIgnore}, "Error", DialogKind::Error, {"&Abort", "&Retry", "&Ignore"},
       ModalResult::Abort, mrNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The answer feeds the next dialog, so each row uses up exactly its own answer.
    backend_.QueueAnswer(row.defaultResult);

    EXPECT_EQ(MessageDlg("Proceed?", row.type, row.buttons, 0), row.defaultResult);

    // back() is the dialog this row just opened, because the record grows across rows on the same
    // backend_.
    const DialogRequest& request = backend_.Dialogs().back().Request;
    EXPECT_EQ(request.Text, "Proceed?");
    EXPECT_EQ(request.Title, row.title);
    EXPECT_EQ(request.Kind, row.kind);
    std::vector<std::string> captions;
    for (const DialogButton& button : request.Buttons) captions.push_back(button.Caption);
    EXPECT_EQ(captions, row.captions);
    EXPECT_EQ(request.DefaultResult, row.defaultResult);
    EXPECT_EQ(request.CancelResult, row.cancelResult);
  }
}

// Queued answers are used first in, first out: the first dialog gets mrNo and the second mrCancel;
// afterwards none are pending, and each record keeps its answer.
TEST_F(MessageDlgTest, ReturnsWhatTheUserAnswered) {
  backend_.QueueAnswer(mrNo);
  backend_.QueueAnswer(mrCancel);  // the close box
  const auto buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
  EXPECT_EQ(MessageDlg("Directory C:\\Kestu already exists. Proceed with installation?",
                       TMsgDlgType::mtConfirmation, buttons, 0),
            mrNo);
  EXPECT_EQ(MessageDlg("Again?", TMsgDlgType::mtConfirmation, buttons, 0), mrCancel);
  EXPECT_EQ(backend_.PendingAnswers(), 0u);
  EXPECT_EQ(backend_.Dialogs()[0].Answer, mrNo);
}

// Plain TEST, so the fixture's failing handler is not installed; this handler collects the texts
// instead. A dialog with no queued answer goes to the handler and returns mrCancel, although only
// OK was offered.
TEST(HeadlessDialogs, ADialogNobodyExpectedIsReportedAndCancelled) {
  headless::HeadlessBackend backend;
  std::vector<std::string> unexpected;
  backend.SetUnexpectedDialogHandler(
      [&](const DialogRequest& request) { unexpected.push_back(request.Text); });
  TApplication application(backend);

  EXPECT_EQ(MessageDlg("New directory C:\\Kestu created ", TMsgDlgType::mtInformation,
                       {TMsgDlgBtn::mbOK}, 0),
            mrCancel);
  EXPECT_EQ(unexpected, std::vector<std::string>{"New directory C:\\Kestu created "});
  ASSERT_EQ(backend.Dialogs().size(), 1u);
  EXPECT_EQ(backend.Dialogs()[0].Answer, mrCancel);
}

}  // namespace
}  // namespace testing_vcl
