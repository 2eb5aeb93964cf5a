// The interface between the class library and a display backend.
//
// The class library owns every piece of state (captions, texts, enabled,
// visible, read-only, geometry, fonts) and pushes it to a peer; a peer only
// draws it and reports what the user did through the events interfaces, which
// the class library implements. Every event handler the program runs is called
// inside the class library, which catches what it raises: nothing a peer calls
// can throw back into the backend.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/Graphics.h"

namespace vcl {

class AccessibleTree;

struct Bounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// Reports from the backend to the class library. None of them throws.
class ControlEvents {
 public:
  virtual ~ControlEvents() = default;
  // The control has the keyboard focus now; the one that had it has lost it.
  virtual void FocusEntered() {}
};

class ButtonEvents : public ControlEvents {
 public:
  virtual void Clicked() = 0;
};

class EditEvents : public ControlEvents {
 public:
  virtual void TextEdited(const std::string& text) = 0;  // ANSI text typed by the user
  // The caret, and the other end of the selection, moved (in characters of
  // the ANSI text): by the user, or by the peer itself as it takes the focus.
  virtual void SelectionMoved(std::size_t /*caret*/, std::size_t /*anchor*/) {}
};

class FormEvents : public ControlEvents {
 public:
  virtual void CloseRequested() = 0;  // close box or the system menu's Close
  // The form became the active window, or stopped being it. Reported when
  // the window really has the focus, not when it was asked to take it.
  virtual void Activated() {}
  virtual void Deactivated() {}
};

// Peers. Every setter has a neutral default so that a backend implements what it shows.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SetBounds(const Bounds&) {}
  virtual void SetVisible(bool) {}
  virtual void SetEnabled(bool) {}
  virtual void SetFont(const TFont&) {}
  virtual void SetColor(TColor) {}
  virtual void SetTabOrder(int) {}
  // Where the control is on the screen, for an assistive technology; empty
  // where the backend cannot tell.
  virtual std::optional<Bounds> ScreenBounds() const { return std::nullopt; }
};

// A control that holds others (the form, a group box).
class ContainerPeer : public ControlPeer {};

class ButtonPeer : public ControlPeer {
 public:
  virtual void SetCaption(const std::string&) {}
};

class GroupBoxPeer : public ContainerPeer {
 public:
  virtual void SetCaption(const std::string&) {}
};

class EditPeer : public ControlPeer {
 public:
  virtual void SetText(const std::string&) {}
  virtual void SetReadOnly(bool) {}
  virtual void SetAutoSelect(bool) {}
  // Puts the caret at caret with the selection reaching back to anchor
  // (characters of the ANSI text); reported back through SelectionMoved.
  virtual void SetSelection(std::size_t /*caret*/, std::size_t /*anchor*/) {}
};

enum class BorderStyle { Sizeable, Dialog };
enum class Position { Designed, ScreenCenter };

struct FormMetrics {
  int PixelsPerInch = 96;
  int TextHeight = 13;
};

class FormPeer : public ContainerPeer {
 public:
  virtual void SetCaption(const std::string&) {}
  virtual void SetClientSize(int /*width*/, int /*height*/) {}
  virtual void SetBorderStyle(BorderStyle) {}
  virtual void SetPosition(Position) {}
  virtual void SetMetrics(const FormMetrics&) {}
  // Makes the form visible; the first time, at the place its Position asks for.
  // A form's SetVisible only follows Show and Hide (it is false until the first Show).
  virtual void Show() {}
  virtual void Hide() {}
  // Draws the whole form at once, processing no input.
  virtual void Repaint() {}
};

// Message dialogs and boxes.
enum class DialogKind { Warning, Error, Information, Confirmation, Stop };
enum class ModalResult { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct DialogButton {
  std::string Caption;  // with its mnemonic ("&Yes")
  ModalResult Result = ModalResult::None;
};

// Where a dialog's parts are on the screen.
struct DialogPlacement {
  Bounds Window;
  Bounds Text;
  std::vector<Bounds> Buttons;  // in the order of the request's buttons
};

// Reports from a modal dialog while it is shown. None of them throws.
class DialogEvents {
 public:
  virtual ~DialogEvents() = default;
  virtual void Placed(const DialogPlacement&) {}
  virtual void Activated() {}
  virtual void Deactivated() {}
  virtual void ButtonFocused(std::size_t /*index*/) {}
};

struct DialogRequest {
  DialogKind Kind = DialogKind::Information;
  std::string Title;
  std::string Text;
  std::vector<DialogButton> Buttons;
  ModalResult DefaultResult = ModalResult::None;  // the button Return presses
  ModalResult CancelResult = ModalResult::None;   // the button Escape presses
  // Closing the dialog by its title bar gives ModalResult::Cancel.
  DialogEvents* Events = nullptr;  // where a backend reports what happens to the dialog
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::unique_ptr<FormPeer> CreateForm(const std::string& name, FormEvents& events) = 0;
  virtual std::unique_ptr<ButtonPeer> CreateButton(ContainerPeer& parent, const std::string& name,
                                                   ButtonEvents& events) = 0;
  virtual std::unique_ptr<GroupBoxPeer> CreateGroupBox(ContainerPeer& parent,
                                                       const std::string& name) = 0;
  virtual std::unique_ptr<EditPeer> CreateEdit(ContainerPeer& parent, const std::string& name,
                                               EditEvents& events) = 0;

  // Shows a modal dialog, all the program's windows disabled meanwhile, and
  // returns the button pressed.
  virtual ModalResult ShowDialog(const DialogRequest& request) = 0;
  // Ends the modal dialog shown now with that result, as pressing its button
  // would. Called from the dialog's own loop only (a screen reader's request).
  virtual void EndDialog(ModalResult) {}

  // The message loop: processes input until Quit; returns then.
  virtual void RunMessageLoop() = 0;
  // Ends the message loop once the current event has been handled.
  virtual void Quit() = 0;

  virtual void Beep(unsigned int soundType) = 0;

  // The application's title and icon, for its task-bar entry.
  virtual void SetApplicationTitle(const std::string&) {}
  virtual void SetApplicationIcon(const struct IconImage&) {}

  // The application's accessible tree, which lives until the application
  // object ends. A backend that exposes it to assistive technologies keeps it
  // and runs its pending requests (AccessibleRequests::RunPending) from its
  // message loops, never from Repaint; one whose native windows speak for
  // themselves ignores it.
  virtual void AttachAccessibility(AccessibleTree&) {}
  virtual void DetachAccessibility() {}
};

}  // namespace vcl
