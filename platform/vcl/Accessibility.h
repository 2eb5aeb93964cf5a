// The accessible tree: what a screen reader is told about the application's
// windows, built and kept up to date by the class library from the state it
// owns (captions, texts, enabled, visible, read-only, dialogs), with the
// focus and window activation the backend reports. Names and texts are UTF-8,
// converted from the class library's code page 1252; positions and lengths in
// a text count characters, which are the 1252 bytes.
//
// A backend that exposes it to assistive technologies listens to its events
// and reads it, or a copy of it (Nodes) made with each event for a thread of
// its own; what a screen reader asks to change (press a button, set a text,
// select) is only queued here, on the tree's thread, and runs when the
// backend's message loop calls AccessibleRequests::RunPending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/Backend.h"

namespace vcl {

enum class AccessibleRole { Application, Frame, Panel, Entry, PushButton, Alert, Label, ProgressBar, Notification };

// Enabled stands for being sensitive too; an entry without Editable is
// read-only; Visible is the object's own, Showing what its ancestors allow.
enum class AccessibleState : std::uint8_t { Enabled, Visible, Focusable, Focused, Editable, Active, Modal, Default };

class AccessibleStates {
 public:
  AccessibleStates() = default;
  AccessibleStates(std::initializer_list<AccessibleState> states) {
    for (AccessibleState state : states) Include(state);
  }
  bool Has(AccessibleState state) const { return (bits_ & Bit(state)) != 0; }
  void Include(AccessibleState state) { bits_ |= Bit(state); }
  void Exclude(AccessibleState state) { bits_ &= ~Bit(state); }
  bool operator==(const AccessibleStates&) const = default;

 private:
  static std::uint32_t Bit(AccessibleState state) { return 1u << static_cast<unsigned>(state); }
  std::uint32_t bits_ = 0;
};

// A text's font as a screen reader reports it: points at the form's own density.
struct AccessibleFont {
  std::string Family;  // UTF-8
  int Points = 0;
  bool Bold = false;
  bool operator==(const AccessibleFont&) const = default;
};

// 0 stands for no object; the application is 1. An id is never reused.
using AccessibleId = std::uint32_t;
inline constexpr AccessibleId kNoAccessible = 0;

struct AccessibleNode {
  AccessibleId Id = kNoAccessible;
  AccessibleRole Role = AccessibleRole::Panel;
  std::string Key;  // the component's name, or the dialog part's ("Dialog", "Dialog.Text", "Dialog.Yes")
  AccessibleId Parent = kNoAccessible;
  std::vector<AccessibleId> Children;
  std::string Name;  // UTF-8; a button's without its mnemonic marks
  std::string Text;  // UTF-8; an entry's or a label's text
  std::string AnsiText;  // the same text in 1252, one byte a character
  // An entry's caret and the other end of its selection, in characters; the
  // selection is the span between them, none where they meet.
  std::size_t Caret = 0;
  std::size_t Anchor = 0;
  std::optional<AccessibleFont> Font;  // a text's font, where the control has one
  int Value = 0;  // a progress bar's, in percent
  AccessibleStates States;
  std::optional<DialogKind> AlertKind;  // an alert's kind
  AccessibleId LabelledBy = kNoAccessible;
  AccessibleId LabelFor = kNoAccessible;
  std::string Action;  // "click" for a push button
  const ControlPeer* Peer = nullptr;  // answers the screen position of a control
  std::optional<Bounds> PlacedBounds;  // a dialog part's, as its backend reported it
  bool WindowCreated = false;  // a frame or alert announced as a window
};

enum class AccessibleEventKind {
  ChildAdded,      // Node: the parent; Related: the child; Index: its place
  ChildRemoved,    // sent before the child goes, so that it can still be read
  NameChanged,
  TextRemoved,     // Position, Length, Text: what went (UTF-8)
  TextInserted,    // Position, Length, Text: what came
  StateChanged,    // State, Now; Focused only as lost with a control hidden or disabled
  Focus,           // Node gained the focus; Related, if any, lost it
  WindowCreated,
  WindowActivated,
  WindowDeactivated,  // Related, if any: the object in it that lost the focus
  WindowDestroyed,
  CaretMoved,        // Position: the caret's new place
  SelectionChanged,  // the span between caret and anchor changed
  ValueChanged,      // a progress bar's value
};

struct AccessibleEvent {
  AccessibleEventKind Kind = AccessibleEventKind::NameChanged;
  AccessibleId Node = kNoAccessible;
  AccessibleId Related = kNoAccessible;
  std::size_t Index = 0;
  std::size_t Position = 0;
  std::size_t Length = 0;
  std::string Text{};
  AccessibleState State = AccessibleState::Enabled;
  bool Now = false;
};

// The tree's rules over any copy of its objects (the tree's own, or one a
// screen readers' thread reads): visible with every ancestor up to its
// window; the active window under the root.
bool ShowingAmong(const std::map<AccessibleId, AccessibleNode>& nodes, AccessibleId id);
AccessibleId ActiveWindowAmong(const std::map<AccessibleId, AccessibleNode>& nodes, AccessibleId root);

// Changes a screen reader asked for. They are queued as they reach the
// tree's thread (between two waits of a loop, a dialog's included) and run,
// in order, only when a message loop calls RunPending: never inside a
// repaint, never inside the handler that is running.
class AccessibleRequests {
 public:
  using Request = std::function<void()>;
  void Post(Request request);
  bool Pending() const { return !queue_.empty(); }
  // Runs what was queued before the call; what those queue waits for the next call.
  void RunPending();
  // Called when a request is queued, so that a loop waiting for input wakes up.
  void SetWakeUp(std::function<void()> wakeUp) { wakeUp_ = std::move(wakeUp); }

 private:
  std::deque<Request> queue_;
  std::function<void()> wakeUp_;
};

class AccessibleTree {
 public:
  using Listener = std::function<void(const AccessibleTree&, const AccessibleEvent&)>;

  AccessibleTree();
  AccessibleTree(const AccessibleTree&) = delete;
  AccessibleTree& operator=(const AccessibleTree&) = delete;

  AccessibleId Root() const { return 1; }
  // Nullptr for an id that is gone.
  const AccessibleNode* Find(AccessibleId id) const;
  // The live object of that key; nullptr where there is none.
  const AccessibleNode* FindKey(std::string_view key) const;
  // The focused object; kNoAccessible where none is.
  AccessibleId Focused() const { return focused_; }
  // The active window; kNoAccessible where none is.
  AccessibleId ActiveWindow() const;
  // Every object, for a copy of the tree.
  const std::map<AccessibleId, AccessibleNode>& Nodes() const { return nodes_; }
  // Where the object is on the screen, as its backend tells.
  std::optional<Bounds> ScreenBounds(AccessibleId id) const;
  // Visible with every ancestor up to its window.
  bool Showing(AccessibleId id) const;

  // One listener, the backend's; events reach it in the order the state changed.
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // A screen reader's requests. False where the object has no such thing to
  // do; the request itself runs later and is dropped, and recorded in
  // IgnoredRequests, where the object cannot take it then (hidden, disabled,
  // read-only, gone, or outside the modal dialog shown).
  bool RequestAction(AccessibleId id);
  bool RequestSetText(AccessibleId id, const std::string& utf8);
  // Text inserted at a place, or the span [start, end) deleted, as the
  // entry's text is when the request runs.
  bool RequestInsertText(AccessibleId id, std::size_t position, const std::string& utf8);
  bool RequestDeleteText(AccessibleId id, std::size_t start, std::size_t end);
  // The caret put at caret with the selection reaching back to anchor.
  bool RequestSelection(AccessibleId id, std::size_t caret, std::size_t anchor);
  AccessibleRequests& Requests() { return requests_; }
  const std::vector<std::string>& IgnoredRequests() const { return ignored_; }

  // Building and updating: the class library's side. Texts come in 1252.
  // Under parent, or apart (kNoAccessible) until Attach hangs it in.
  AccessibleId Add(AccessibleId parent, AccessibleRole role, std::string key);
  void Attach(AccessibleId id, AccessibleId parent);
  // Hangs, through its ancestors, from the application.
  bool Attached(AccessibleId id) const;
  void Remove(AccessibleId id);  // with its children
  void SetName(AccessibleId id, const std::string& ansi);
  void SetText(AccessibleId id, const std::string& ansi);
  // The same, where the new text replaced the span [start, end) of the old
  // one (typing over a selection): told as that span removed and what came
  // in its place, as a screen reader expects of a selection typed over.
  void ReplaceText(AccessibleId id, std::size_t start, std::size_t end, const std::string& ansi);
  void SetState(AccessibleId id, AccessibleState state, bool now);
  void SetPeer(AccessibleId id, const ControlPeer* peer);
  void SetPlacedBounds(AccessibleId id, const Bounds& bounds);
  void SetAlertKind(AccessibleId id, DialogKind kind);
  void SetAction(AccessibleId id, std::string name, std::function<void()> run);
  void SetTextHandler(AccessibleId id, std::function<void(const std::string& ansi)> run);
  void SetSelectionHandler(AccessibleId id, std::function<void(std::size_t caret, std::size_t anchor)> run);
  // Caret and anchor, each kept within the text.
  void SetCaret(AccessibleId id, std::size_t caret, std::size_t anchor);
  void SetFont(AccessibleId id, AccessibleFont font);
  void SetValue(AccessibleId id, int percent);
  // A window shown for the first time (WindowCreated), activated, deactivated.
  // One window is active at a time: the one active before is deactivated
  // first. A window activated anew tells its focused object again, as a
  // screen reader wants to hear where the focus is.
  void WindowShown(AccessibleId window);
  void WindowActivated(AccessibleId window);
  void WindowDeactivated(AccessibleId window);
  void FocusEntered(AccessibleId id);
  // A message the window gives without moving the focus (a status that
  // changed): a notification under the window, shown as it is told; the
  // window's one before goes.
  void Announce(AccessibleId window, const std::string& ansi);
  // The window's notification gone, as what it said no longer holds.
  void WithdrawAnnouncement(AccessibleId window);

  // The tree as text, one object a line, children indented by two blanks:
  // key, role, "name", the states it has, text="..." where it has a text.
  std::string Snapshot() const;
  // One line for an event, naming objects by key ("text Edit1 +0 \"abc\"").
  std::string Describe(const AccessibleEvent& event) const;

 private:
  AccessibleNode* Node(AccessibleId id);
  void Emit(AccessibleEvent event);
  void Relabel(AccessibleId label);
  void Forget(AccessibleId id);
  void ChangeText(AccessibleId id, const std::string& ansi, std::size_t start, std::size_t oldEnd);
  bool Reachable(AccessibleId id, std::string& why) const;
  void NoteIgnored(std::string_view what, AccessibleId id, const std::string& why);
  // Posts a change of an entry's text computed from its text when it runs.
  bool RequestTextChange(AccessibleId id, std::string what, std::function<std::string(const std::string&)> change);
  AccessibleId WindowOf(AccessibleId id) const;
  bool Within(AccessibleId id, AccessibleId ancestor) const;
  std::map<AccessibleId, AccessibleNode> nodes_;
  std::map<AccessibleId, std::function<void()>> actions_;
  std::map<AccessibleId, std::function<void(const std::string&)>> textHandlers_;
  std::map<AccessibleId, std::function<void(std::size_t, std::size_t)>> selectionHandlers_;
  // Per window, the object that had the focus when it was deactivated.
  std::map<AccessibleId, AccessibleId> lastFocused_;
  AccessibleId nextId_ = 1;
  AccessibleId focused_ = kNoAccessible;
  Listener listener_;
  AccessibleRequests requests_;
  std::vector<std::string> ignored_;
};

// A message dialog's part of the tree, for as long as the dialog is shown:
// an alert of its kind under the application, its text as a label, its
// buttons, modal. It takes the dialog's reports; a screen reader's press of
// a button ends the dialog through Backend::EndDialog.
class AccessibleDialog : public DialogEvents {
 public:
  AccessibleDialog(AccessibleTree& tree, Backend& backend, const DialogRequest& request);
  ~AccessibleDialog() override;
  AccessibleDialog(const AccessibleDialog&) = delete;
  AccessibleDialog& operator=(const AccessibleDialog&) = delete;

  void Placed(const DialogPlacement& placement) override;
  void Activated() override;
  void Deactivated() override;
  void ButtonFocused(std::size_t index) override;

 private:
  AccessibleTree& tree_;
  AccessibleId alert_ = kNoAccessible;
  AccessibleId text_ = kNoAccessible;
  std::vector<AccessibleId> buttons_;
};

// A caption as a screen reader names it: "&" marks dropped, "&&" one "&".
std::string WithoutMnemonics(std::string_view caption);

}  // namespace vcl
