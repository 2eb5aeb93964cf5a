#include "platform/vcl/Controls.h"

#include "platform/vcl/Forms.h"

namespace vcl {

TControl::~TControl() {
  if (tree_) tree_->Remove(accessible_);
}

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

void TControl::MakeAccessible(AccessibleTree& tree, AccessibleRole role, AccessibleId parent) {
  tree_ = &tree;
  accessible_ = tree.Add(parent, role, Name());
  tree.SetState(accessible_, AccessibleState::Enabled, enabled_);
  tree.SetState(accessible_, AccessibleState::Visible, visible_);
  tree.SetPeer(accessible_, peer_);
}

void TControl::ReportFocus() {
  if (tree_) tree_->FocusEntered(accessible_);
}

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
  peer_ = backend.CreateButton(parent.ContainerPeerRef(), Name(), *this);
  MakeAccessible(owner.Application().Accessibility(), AccessibleRole::PushButton, parent.AccessibleObject());
  // A screen reader's press, run later on the loop, goes where the user's does.
  Accessibility().SetAction(AccessibleObject(), "click", [this] { Click(); });
  Attach(*peer_);
  peer_->SetCaption(caption_);
}

void TButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(caption);
  Accessibility().SetName(AccessibleObject(), caption);
}

void TButton::Click() {
  Owner().Application().HandleEvent([this] {
    // A copy, so that a handler may reassign OnClick while it runs.
    TNotifyEvent handler = OnClick;
    if (handler) handler(this);
  });
}

void TButton::Clicked() { Click(); }

TGroupBox::TGroupBox(TForm& owner, std::string name, TWinControl& parent, Backend& backend)
    : TWinControl(owner, std::move(name)) {
  peer_ = backend.CreateGroupBox(parent.ContainerPeerRef(), Name());
  MakeAccessible(owner.Application().Accessibility(), AccessibleRole::Panel, parent.AccessibleObject());
  Attach(*peer_);
  peer_->SetCaption(caption_);
}

void TGroupBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(caption);
  Accessibility().SetName(AccessibleObject(), caption);
}

TEdit::TEdit(TForm& owner, std::string name, TWinControl& parent, Backend& backend)
    : TControl(owner, std::move(name)) {
  peer_ = backend.CreateEdit(parent.ContainerPeerRef(), Name(), *this);
  MakeAccessible(owner.Application().Accessibility(), AccessibleRole::Entry, parent.AccessibleObject());
  // A text a screen reader sets is the program's own setting, shown at once.
  Accessibility().SetTextHandler(AccessibleObject(), [this](const std::string& text) { SetText(text); });
  Attach(*peer_);
  peer_->SetText(text_);
  peer_->SetReadOnly(readOnly_);
  peer_->SetAutoSelect(autoSelect_);
}

void TEdit::SetText(const std::string& text) {
  text_ = text;
  peer_->SetText(text);
  Accessibility().SetText(AccessibleObject(), text);
}

void TEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  peer_->SetReadOnly(readOnly);
  Accessibility().SetState(AccessibleObject(), AccessibleState::Editable, !readOnly);
}

void TEdit::SetAutoSelect(bool autoSelect) {
  autoSelect_ = autoSelect;
  peer_->SetAutoSelect(autoSelect);
}

// The peer already shows what the user typed; only the state follows it.
void TEdit::TextEdited(const std::string& text) {
  text_ = text;
  Accessibility().SetText(AccessibleObject(), text);
}

}  // namespace vcl
