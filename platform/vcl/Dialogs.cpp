/*
 * Turns a message type and a set of buttons into a dialog request and shows it modally through the
 * application object. The type picks the dialog kind and its title, and each button becomes a
 * caption paired with a result. Return presses the first button; Escape presses Cancel, else No,
 * else OK, whichever of them is present.
 */
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/vcl/Forms.h"

namespace vcl {

namespace {

// A value outside the listed buttons gives an empty caption with ModalResult::None.
DialogButton ButtonFor(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes: return {"&Yes", ModalResult::Yes};
    case TMsgDlgBtn::mbNo: return {"&No", ModalResult::No};
    case TMsgDlgBtn::mbOK: return {"OK", ModalResult::Ok};
    case TMsgDlgBtn::mbCancel: return {"Cancel", ModalResult::Cancel};
    case TMsgDlgBtn::mbAbort: return {"&Abort", ModalResult::Abort};
    case TMsgDlgBtn::mbRetry: return {"&Retry", ModalResult::Retry};
    case TMsgDlgBtn::mbIgnore: return {"&Ignore", ModalResult::Ignore};
  }
  return {};
}

}  // namespace

ModalResult MessageDlg(const std::string& message, TMsgDlgType type,
                       std::initializer_list<TMsgDlgBtn> buttons, int /*helpContext*/) {
  // The dialog is shown through the application's modal machinery, so there is nothing to show it
  // with before the application exists.
  if (!Application) throw std::logic_error("MessageDlg needs the application object");

  DialogRequest request;
  request.Text = message;
  switch (type) {
    case TMsgDlgType::mtWarning:
      request.Kind = DialogKind::Warning;
      request.Title = "Warning";
      break;
    case TMsgDlgType::mtError:
      request.Kind = DialogKind::Error;
      request.Title = "Error";
      break;
    case TMsgDlgType::mtInformation:
      request.Kind = DialogKind::Information;
      request.Title = "Information";
      break;
    case TMsgDlgType::mtConfirmation:
      request.Kind = DialogKind::Confirmation;
      request.Title = "Confirm";
      break;
    case TMsgDlgType::mtCustom:
      // A custom dialog carries the application's title.
      request.Kind = DialogKind::Information;
      request.Title = Application->Title();
      break;
  }
  // The buttons keep the caller's order, which is also the order in which DialogPlacement reports
  // their bounds.
  for (TMsgDlgBtn button : buttons) request.Buttons.push_back(ButtonFor(button));

  auto has = [&](ModalResult result) {
    return std::any_of(request.Buttons.begin(), request.Buttons.end(),
                       [result](const DialogButton& button) { return button.Result == result; });
  };
  // With {mbYes, mbNo, mbCancel}, Return gives Yes and Escape gives Cancel. With {mbYes, mbNo},
  // Escape gives No. With {mbAbort, mbRetry}, Escape stays None. With no buttons, both stay None.
  if (!request.Buttons.empty()) request.DefaultResult = request.Buttons.front().Result;
  for (ModalResult escape : {ModalResult::Cancel, ModalResult::No, ModalResult::Ok}) {
    if (has(escape)) {
      request.CancelResult = escape;
      break;
    }
  }
  // Returns the result of the button pressed, or Cancel when the dialog is closed by its title
  // bar.
  return Application->ShowModalDialog(std::move(request));
}

}  // namespace vcl
