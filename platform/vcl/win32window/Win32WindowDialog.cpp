// The modal message dialog: a window of its own rather than MessageBoxA,
// which ignores Escape on a Yes/No question. The system's icon of the kind,
// the text wrapped in the form's sans-serif face, and the buttons centred
// beneath; Return presses the focused button, else the default one; Escape
// presses the cancel button (with none it does nothing); the close box gives
// Cancel. The text is a STATIC control, where every MSAA client reads it,
// and the window tells MSAA clients it is a dialog, as the system's dialog
// class would.
#include <oleacc.h>

#include <algorithm>
#include <vector>

#include "platform/vcl/DialogLayout.h"
#include "platform/vcl/win32window/Win32Window.h"

namespace vcl::win32window {
namespace {

constexpr char kDialogClass[] = "KestuWin32Dialog";

using namespace dialog_layout;
constexpr int kFirstButtonId = 100;


struct DialogState {
  const DialogRequest* Request = nullptr;
  std::vector<HWND> Buttons;
  HFONT Font = nullptr;
  HICON Icon = nullptr;
  RECT IconArea{};
  bool Finished = false;
  ModalResult Result = ModalResult::Cancel;

  void Finish(ModalResult result) {
    Finished = true;
    Result = result;
  }
};

LPCSTR IconNameOf(DialogKind kind) {
  switch (kind) {
    case DialogKind::Warning: return IDI_WARNING;
    case DialogKind::Error:
    case DialogKind::Stop: return IDI_ERROR;
    case DialogKind::Confirmation: return IDI_QUESTION;
    case DialogKind::Information: break;
  }
  return IDI_INFORMATION;
}

LRESULT CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!state) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND: {
      const int index = LOWORD(wParam) - kFirstButtonId;
      if (HIWORD(wParam) == BN_CLICKED && index >= 0 && index < static_cast<int>(state->Request->Buttons.size()))
        state->Finish(state->Request->Buttons[static_cast<std::size_t>(index)].Result);
      return 0;
    }
    case WM_CLOSE:
      state->Finish(ModalResult::Cancel);
      return 0;
    case WM_GETOBJECT:
      if (LRESULT answer =
              AnswerAccessibleObject(window, wParam, lParam, {.Name = std::nullopt, .Role = ROLE_SYSTEM_DIALOG}))
        return answer;
      break;
    case WM_CTLCOLORSTATIC:
      // The text as the dialog drew it: on the dialog's face, in the window text colour.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC context = BeginPaint(window, &paint);
      DrawIconEx(context, state->IconArea.left, state->IconArea.top, state->Icon,
                 state->IconArea.right - state->IconArea.left, state->IconArea.bottom - state->IconArea.top, 0,
                 nullptr, DI_NORMAL);
      EndPaint(window, &paint);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The message in the face and size the Linux dialog has.
HFONT CreateMessageFont(double scale) {
  return CreateScaledFont({"MS Sans Serif", -12, FontStyle::Regular, clWindowText}, scale);
}

// Disables the program's enabled windows for the dialog's time, and enables them again.
class WindowsDisabled {
 public:
  WindowsDisabled() { EnumThreadWindows(GetCurrentThreadId(), Disable, reinterpret_cast<LPARAM>(&disabled_)); }
  ~WindowsDisabled() { Restore(); }
  void Restore() {
    for (HWND window : disabled_)
      if (IsWindow(window)) EnableWindow(window, TRUE);
    disabled_.clear();
  }
  WindowsDisabled(const WindowsDisabled&) = delete;
  WindowsDisabled& operator=(const WindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK Disable(HWND window, LPARAM list) {
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
      reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
      EnableWindow(window, FALSE);
    }
    return TRUE;
  }

  std::vector<HWND> disabled_;
};

// Return and Escape in the dialog; true where the key was taken.
bool HandleDialogKey(const MSG& message, HWND dialog, DialogState& state) {
  if (message.message != WM_KEYDOWN || GetAncestor(message.hwnd, GA_ROOT) != dialog) return false;
  const DialogRequest& request = *state.Request;
  if (message.wParam == VK_ESCAPE) {
    if (request.CancelResult != ModalResult::None) state.Finish(request.CancelResult);
    return true;
  }
  if (message.wParam == VK_RETURN) {
    const auto focused = std::find(state.Buttons.begin(), state.Buttons.end(), GetFocus());
    if (focused != state.Buttons.end())
      state.Finish(request.Buttons[static_cast<std::size_t>(focused - state.Buttons.begin())].Result);
    else if (request.DefaultResult != ModalResult::None)
      state.Finish(request.DefaultResult);
    return true;
  }
  return false;
}

}  // namespace


ModalResult RunModalDialog(const DialogRequest& request, bool& quitRequested) {
  static const bool registered =
      RegisterWindowClass(kDialogClass, DialogProcedure, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  if (!registered) return ModalResult::Cancel;
  HWND owner = GetActiveWindow();
  const double scale = MonitorPixelsPerInch(owner) / 96.0;
  auto at = [scale](int value) { return Scaled(value, scale); };

  DialogState state;
  state.Request = &request;
  state.Font = CreateMessageFont(scale);
  state.Icon = LoadIconA(nullptr, IconNameOf(request.Kind));

  // The text's size, wrapped at the widest a line may be.
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, state.Font);
  RECT text{0, 0, at(kMaxTextWidth), 0};
  DrawTextA(screen, request.Text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  const int textWidth = std::max<int>(at(kMinTextWidth), text.right);
  const int textHeight = std::max<int>(at(kIconSize), text.bottom);

  const int buttonCount = static_cast<int>(request.Buttons.size());
  const int buttonsWidth = buttonCount * at(kButtonWidth) + std::max(0, buttonCount - 1) * at(kButtonGap);
  const int clientWidth =
      std::max(at(kMargin) * 2 + at(kIconSize) + at(kIconTextGap) + textWidth, at(kMargin) * 2 + buttonsWidth);
  const int clientHeight = at(kMargin) * 2 + textHeight + at(kTextButtonGap) + at(kButtonHeight);
  state.IconArea = {at(kMargin), at(kMargin), at(kMargin) + at(kIconSize), at(kMargin) + at(kIconSize)};
  const int textLeft = at(kMargin) + at(kIconSize) + at(kIconTextGap);
  const int textTop = at(kMargin) + std::max(0, (at(kIconSize) - static_cast<int>(text.bottom)) / 2);
  const RECT textArea{textLeft, textTop, textLeft + textWidth, textTop + textHeight};

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  RECT outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  // Centred over the window it asks about, else on the screen.
  RECT over{};
  if (!owner || !GetWindowRect(owner, &over)) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
    over = monitor.rcWork;
  }
  const int left = std::max<int>(0, over.left + (over.right - over.left - width) / 2);
  const int top = std::max<int>(0, over.top + (over.bottom - over.top - height) / 2);

  WindowsDisabled disabled;
  HWND dialog = CreateWindowExA(WS_EX_DLGMODALFRAME, kDialogClass, request.Title.c_str(), style, left, top, width,
                                height, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!dialog) {
    DeleteObject(state.Font);
    return ModalResult::Cancel;
  }
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

  HWND textControl = CreateWindowExA(0, "STATIC", request.Text.c_str(),
                                     WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, textArea.left,
                                     textArea.top, textArea.right - textArea.left, textArea.bottom - textArea.top,
                                     dialog, nullptr, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(textControl, WM_SETFONT, reinterpret_cast<WPARAM>(state.Font), FALSE);

  const int buttonsTop = clientHeight - at(kMargin) - at(kButtonHeight);
  int buttonLeft = (clientWidth - buttonsWidth) / 2;
  HWND defaultButton = nullptr;
  for (int index = 0; index < buttonCount; ++index) {
    const DialogButton& entry = request.Buttons[static_cast<std::size_t>(index)];
    const bool isDefault = entry.Result == request.DefaultResult;
    HWND button = CreateWindowExA(
        0, "BUTTON", entry.Caption.c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), buttonLeft, buttonsTop,
        at(kButtonWidth), at(kButtonHeight), dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + index)),
        GetModuleHandleA(nullptr), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(state.Font), FALSE);
    state.Buttons.push_back(button);
    if (isDefault && !defaultButton) defaultButton = button;
    buttonLeft += at(kButtonWidth) + at(kButtonGap);
  }

  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  SetFocus(defaultButton ? defaultButton : (state.Buttons.empty() ? dialog : state.Buttons.front()));
  MSG message;
  while (!state.Finished) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT: the loop's owner gets it once the dialog is gone.
      quitRequested = true;
      break;
    }
    if (HandleDialogKey(message, dialog, state)) continue;
    if (IsDialogMessageA(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }

  // The owner is enabled again before the dialog goes, so that the system activates it.
  disabled.Restore();
  SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
  DestroyWindow(dialog);
  DeleteObject(state.Font);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return state.Result;
}

}  // namespace vcl::win32window
