// What the Win32 window backend's parts share: colours, faces, the keyboard
// of the program's windows and the modal dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include "platform/vcl/Backend.h"

namespace vcl::win32window {

// The colour a TColor names; system colours are the system's own.
COLORREF ToColorRef(TColor color);

// A face for the form resource's name: the carried Kestu Sans or Kestu
// Serif where the backend installed them, else the system's Arial or Times
// New Roman; Courier New for fixed ones.
HFONT CreateScaledFont(const TFont& font, double scale);

int Scaled(int value, double scale);

// Registers a window class of the program's with the arrow cursor; false
// where the system refuses it. Without a small icon the system makes one
// from the icon.
bool RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background, HICON icon,
                         HICON smallIcon = nullptr);

// The screen's pixels per inch where a window of the program is to show;
// the monitor's own where the system tells it (Windows 8.1 and later).
int MonitorPixelsPerInch(HWND window);
// The system's pixels per inch: its first monitor's, as the user's session began.
int SystemPixelsPerInch();

// Handles a key the program's windows answer themselves: Return on a
// focused button presses it, Return and Escape elsewhere in a form do
// nothing. Tab, the arrows and Alt with a mnemonic go to IsDialogMessage.
// True where the message was handled and is not to be dispatched.
bool HandleFormKey(MSG& message);

// Shows the dialog and runs its own message loop until a button, Return,
// Escape or the close box ends it; a WM_QUIT met meanwhile sets quitRequested.
ModalResult RunModalDialog(const DialogRequest& request, bool& quitRequested);

// What the program knows of a window that the system's accessible object
// cannot tell: a name (UTF-8) and an MSAA role (ROLE_SYSTEM_*; 0 leaves the
// system's).
struct AccessibleAnswer {
  std::optional<std::string> Name;
  LONG Role = 0;
};

// Answers WM_GETOBJECT for the window's client object with the system's own,
// told the answer; 0 for another object, or where the system is to answer.
LRESULT AnswerAccessibleObject(HWND window, WPARAM flags, LPARAM objectId, const AccessibleAnswer& answer) noexcept;

// The application's accessible tree while the backend holds it, else nullptr.
const AccessibleTree* AttachedAccessibility();

// Calls a report to the class library; by contract it throws nothing, and
// nothing may unwind through the system's window procedure.
template <typename Report>
void Guarded(Report&& report) noexcept {
  try {
    report();
  } catch (...) {
  }
}

}  // namespace vcl::win32window

namespace vcl::win32window {

std::unique_ptr<FormPeer> MakeFormPeer(const std::string& name, FormEvents& events);
std::unique_ptr<ButtonPeer> MakeButtonPeer(ContainerPeer& parent, const std::string& name,
                                           ButtonEvents& events);
std::unique_ptr<GroupBoxPeer> MakeGroupBoxPeer(ContainerPeer& parent, const std::string& name);
// The edit's name is its component's, under which the accessible tree keeps it.
std::unique_ptr<EditPeer> MakeEditPeer(ContainerPeer& parent, const std::string& name,
                                       EditEvents& events);

// The icon every form of the program shows from now on, in its title bar
// and task-bar entry; the caller keeps it alive, for the program's life
// where the forms' window class has it (IsFormClassIcon).
void SetFormsIcon(HICON icon);
bool IsFormClassIcon(HICON icon);
// True for a form's window.
bool IsFormWindow(HWND window);

}  // namespace vcl::win32window
