/*
 * Implements the controls' setters and the reports their peers make. Each setter stores the value,
 * pushes it to the peer if one is attached, and mirrors what a screen reader needs into the
 * application's accessible tree. Each constructor creates its peer through the backend, adds the
 * control's accessible object under its parent's, and then calls Attach to push the stored state
 * to the peer. The peer's reports (clicks, typing, selection moves, focus) come back through the
 * private event overrides. They update the stored state and the tree without writing to the peer
 * again.
 */
#include "platform/vcl/Controls.h"

#include <utility>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Utf8.h"

namespace vcl {

TControl::~TControl() {
  // Only a control that MakeAccessible ran for has a tree, and its object leaves that tree along
  // with the control.
  if (tree_) tree_->Remove(accessible_);
}

namespace {

// Points at the form's own density, as the form resource lays its fonts out.
AccessibleFont FontAsRead(const TFont& font, const FormMetrics& metrics) {
  // A zero or negative density falls back to 96, so the division below is never by zero.
  const int pixelsPerInch = metrics.PixelsPerInch > 0 ? metrics.PixelsPerInch : 96;
  // Either sign of the height gives the same pixel count. For example, a height of -13 at 96
  // pixels per inch gives (13*72+48)/96 = 984/96 = 10 points, rounded to the nearest point.
  const int pixels = font.Height < 0 ? -font.Height : font.Height;
  return {.Family = Utf8FromAnsi(font.Name),
          .Points = (pixels * 72 + pixelsPerInch / 2) / pixelsPerInch,
          .Bold = font.Style == FontStyle::Bold};
}

}  // namespace

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (peer_) peer_->SetEnabled(enabled);
  if (tree_) tree_->SetState(accessible_, AccessibleState::Enabled, enabled);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  if (peer_) peer_->SetVisible(visible);
  if (tree_) tree_->SetState(accessible_, AccessibleState::Visible, visible);
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  if (peer_) peer_->SetFont(font);
  // The font a screen reader is told about is measured at the owning form's described density.
  if (tree_) tree_->SetFont(accessible_, FontAsRead(font, owner_.Description().Metrics));
}

void TControl::SetColor(TColor color) {
  color_ = color;
  if (peer_) peer_->SetColor(color);
}

void TControl::SetBounds(const Bounds& bounds) {
  bounds_ = bounds;
  if (peer_) peer_->SetBounds(bounds);
}

void TControl::SetTabOrder(int tabOrder) {
  tabOrder_ = tabOrder;
  if (peer_) peer_->SetTabOrder(tabOrder);
}

// Each constructor runs this once, before Attach, so the object starts with the control's current
// state. Its peer is still null here, and Attach sets it.
void TControl::MakeAccessible(AccessibleTree& tree, AccessibleRole role, AccessibleId parent) {
  tree_ = &tree;
  accessible_ = tree.Add(parent, role, Name());
  tree.SetState(accessible_, AccessibleState::Enabled, enabled_);
  tree.SetState(accessible_, AccessibleState::Visible, visible_);
  tree.SetPeer(accessible_, peer_);
  tree.SetFont(accessible_, FontAsRead(font_, owner_.Description().Metrics));
}

void TControl::ReportFocus() {
  if (tree_) tree_->FocusEntered(accessible_);
}

// Pushes every stored property, so values set before the peer existed (a form's hidden state, for
// one) reach it.
void TControl::Attach(ControlPeer& peer) {
  peer_ = &peer;
  if (tree_) tree_->SetPeer(accessible_, &peer);
  peer.SetBounds(bounds_);
  peer.SetFont(font_);
  peer.SetColor(color_);
  peer.SetTabOrder(tabOrder_);
  peer.SetEnabled(enabled_);
  peer.SetVisible(visible_);
}

TButton::TButton(TForm& owner, std::string name, TWinControl& parent, Backend& backend)
    : TControl(owner, std::move(name)) {
  // The button is its own events object, so the peer reports straight to Clicked and FocusEntered.
  peer_ = backend.CreateButton(parent.ContainerPeerRef(), Name(), *this);
  MakeAccessible(owner.Application().Accessibility(), AccessibleRole::PushButton, parent.AccessibleObject());
  // A screen reader's press, run later on the loop, goes where the user's does.
  Accessibility().SetAction(AccessibleObject(), "click", [this] { Click(); });
  Attach(*peer_);
  // Attach does not push the caption, so the button pushes it itself; at this point it is still
  // empty.
  peer_->SetCaption(caption_);
}

void TButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(caption);
  // The caption is also the accessible name.
  Accessibility().SetName(AccessibleObject(), caption);
}

void TButton::Click() {
  // Going through HandleEvent means an exception from the handler is shown in a message box and
  // each form's pending status is told afterwards.
  Owner().Application().HandleEvent([this] {
    // A copy, so that a handler may reassign OnClick while it runs.
    TNotifyEvent handler = OnClick;
    if (handler) handler(this);
  });
}

// A press the peer reports takes the same path as a Click called by the program.
void TButton::Clicked() { Click(); }

TGroupBox::TGroupBox(TForm& owner, std::string name, TWinControl& parent, Backend& backend)
    : TWinControl(owner, std::move(name)) {
  peer_ = backend.CreateGroupBox(parent.ContainerPeerRef(), Name());
  MakeAccessible(owner.Application().Accessibility(), AccessibleRole::Panel, parent.AccessibleObject());
  Attach(*peer_);
  peer_->SetCaption(caption_);
}

void TGroupBox::SetCaption(const std::string& caption) {
  // Taken before the assignment, since afterwards the two always match.
  const bool changed = caption != caption_;
  caption_ = caption;
  peer_->SetCaption(caption);
  Accessibility().SetName(AccessibleObject(), caption);
  const AccessibleNode* box = Accessibility().Find(AccessibleObject());
  // Only a real change to a box that labels another object is reported to the form as a status
  // change.
  if (changed && box && box->LabelFor != kNoAccessible) Owner().StatusChanged(AccessibleObject());
}

TEdit::TEdit(TForm& owner, std::string name, TWinControl& parent, Backend& backend)
    : TControl(owner, std::move(name)) {
  peer_ = backend.CreateEdit(parent.ContainerPeerRef(), Name(), *this);
  MakeAccessible(owner.Application().Accessibility(), AccessibleRole::Entry, parent.AccessibleObject());
  // A text a screen reader sets is the program's own setting, shown at once.
  Accessibility().SetTextHandler(AccessibleObject(), [this](const std::string& text) { SetText(text); });
  // A screen reader's selection goes through SetSelection, which clamps it and moves the peer's
  // caret too.
  Accessibility().SetSelectionHandler(AccessibleObject(),
                                      [this](std::size_t caret, std::size_t anchor) { SetSelection(caret, anchor); });
  Attach(*peer_);
  // Text, read-only and auto-select belong to the edit alone, so they are pushed after the common
  // state.
  peer_->SetText(text_);
  peer_->SetReadOnly(readOnly_);
  peer_->SetAutoSelect(autoSelect_);
}

void TEdit::SetText(const std::string& text) {
  // Any text that does not come through SetProgressText removes the progress object; the exchange
  // resets progress_ in the same step.
  if (progress_ != kNoAccessible) Accessibility().Remove(std::exchange(progress_, kNoAccessible));
  ReplaceText(text);
}

// A new text set by the program puts the caret at its start, as the peer does.
void TEdit::ReplaceText(const std::string& text) {
  const bool changed = text != text_;
  text_ = text;
  peer_->SetText(text);
  Accessibility().SetText(AccessibleObject(), text);
  // Only a real change moves the caret to 0; setting the same text again keeps the selection.
  if (changed) SelectionMoved(0, 0);
}

void TEdit::SetProgressText(const std::string& text, int percent) {
  // ReplaceText is used instead of SetText so that the progress object survives.
  ReplaceText(text);
  AccessibleTree& tree = Accessibility();
  if (progress_ == kNoAccessible) {
    const AccessibleNode* edit = tree.Find(AccessibleObject());
    // Made apart from the tree, then attached under the edit's parent once its value, peer and
    // name are set.
    progress_ = tree.Add(kNoAccessible, AccessibleRole::ProgressBar, Name() + ".Progress");
    tree.SetValue(progress_, percent);
    tree.SetPeer(progress_, Peer());
    // Named as the edit is, by the caption that says what is in progress.
    if (const AccessibleNode* label = tree.Find(edit->LabelledBy)) tree.SetName(progress_, AnsiFromUtf8(label->Name));
    tree.Attach(progress_, edit->Parent);
    return;
  }
  // Later calls only update the percentage; the name and place stay as they were.
  tree.SetValue(progress_, percent);
}

void TEdit::SetSelection(std::size_t caret, std::size_t anchor) {
  // Positions past the end clamp to the text's length: a caret of 10 in a 4-character text becomes
  // 4.
  caret = std::min(caret, text_.size());
  anchor = std::min(anchor, text_.size());
  peer_->SetSelection(caret, anchor);
  // Stored here as well, so the state holds even with a peer that reports nothing back.
  SelectionMoved(caret, anchor);
}

void TEdit::SelectionMoved(std::size_t caret, std::size_t anchor) {
  // Clamped as in SetSelection, so SelStart and SelLength always stay within the text.
  caret_ = std::min(caret, text_.size());
  anchor_ = std::min(anchor, text_.size());
  Accessibility().SetCaret(AccessibleObject(), caret_, anchor_);
}

void TEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  peer_->SetReadOnly(readOnly);
  // Editable is the inverse of read-only.
  Accessibility().SetState(AccessibleObject(), AccessibleState::Editable, !readOnly);
}

void TEdit::SetAutoSelect(bool autoSelect) {
  autoSelect_ = autoSelect;
  peer_->SetAutoSelect(autoSelect);
}

// The peer already shows what the user typed; only the state follows it.
// Typed over a selection, the selection is what went.
void TEdit::TextEdited(const std::string& text) {
  text_ = text;
  // SelStart and SelLength still describe the selection from before the typing, since only
  // SelectionMoved changes them.
  if (SelLength() > 0)
    Accessibility().ReplaceText(AccessibleObject(), SelStart(), SelStart() + SelLength(), text);
  else
    Accessibility().SetText(AccessibleObject(), text);
}

}  // namespace vcl
