// Components and controls. Each control owns its state and pushes every change
// to its backend peer at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Backend.h"
#include "platform/vcl/Graphics.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TApplication;
class TForm;

class TComponent : public TObject {
 public:
  explicit TComponent(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

class TControl : public TComponent {
 public:
  TControl(TForm& owner, std::string name) : TComponent(std::move(name)), owner_(owner) {}
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TForm& Owner() const { return owner_; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const Bounds& BoundsRect() const { return bounds_; }
  void SetBounds(const Bounds& bounds);
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int tabOrder);

  // The control's object in the application's accessible tree.
  AccessibleId AccessibleObject() const { return accessible_; }

 protected:
  // Called once the derived control has its peer: pushes the whole state.
  void Attach(ControlPeer& peer);
  ControlPeer* Peer() const { return peer_; }
  // Makes the control's accessible object under parent's (kNoAccessible: apart,
  // as a form is until it is first shown) with the state it has now.
  void MakeAccessible(AccessibleTree& tree, AccessibleRole role, AccessibleId parent);
  AccessibleTree& Accessibility() const { return *tree_; }
  // What the backend reports for each control: the focus is its now.
  void ReportFocus();

 private:
  TForm& owner_;
  ControlPeer* peer_ = nullptr;
  AccessibleTree* tree_ = nullptr;
  AccessibleId accessible_ = kNoAccessible;
  bool enabled_ = true;
  bool visible_ = true;
  TFont font_;
  TColor color_ = clBtnFace;
  Bounds bounds_;
  int tabOrder_ = 0;
};

// A control that holds others.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  virtual ContainerPeer& ContainerPeerRef() = 0;
};

class TButton : public TControl, private ButtonEvents {
 public:
  TButton(TForm& owner, std::string name, TWinControl& parent, Backend& backend);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  TNotifyEvent OnClick;
  // Runs OnClick as a press of the button does (the class library shows what it raises).
  void Click();

 private:
  void Clicked() override;
  void FocusEntered() override { ReportFocus(); }
  std::unique_ptr<ButtonPeer> peer_;
  std::string caption_;
};

class TGroupBox : public TWinControl {
 public:
  TGroupBox(TForm& owner, std::string name, TWinControl& parent, Backend& backend);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  ContainerPeer& ContainerPeerRef() override { return *peer_; }

 private:
  std::unique_ptr<GroupBoxPeer> peer_;
  std::string caption_;
};

class TEdit : public TControl, private EditEvents {
 public:
  TEdit(TForm& owner, std::string name, TWinControl& parent, Backend& backend);

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool autoSelect);
  // The selection: where it starts and how long it is; with no length,
  // SelStart is the caret.
  std::size_t SelStart() const { return std::min(caret_, anchor_); }
  std::size_t SelLength() const { return caret_ > anchor_ ? caret_ - anchor_ : anchor_ - caret_; }
  // The caret at caret, the selection reaching back to anchor.
  void SetSelection(std::size_t caret, std::size_t anchor);
  // The text as a progress display: a screen reader is told how far it has
  // come, in percent, as a progress bar's value beside the edit. Any other
  // text set takes the progress bar away.
  void SetProgressText(const std::string& text, int percent);

 private:
  void TextEdited(const std::string& text) override;
  void SelectionMoved(std::size_t caret, std::size_t anchor) override;
  void ReplaceText(const std::string& text);
  void FocusEntered() override { ReportFocus(); }
  std::unique_ptr<EditPeer> peer_;
  std::string text_;
  bool readOnly_ = false;
  bool autoSelect_ = true;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  AccessibleId progress_ = kNoAccessible;
};

}  // namespace vcl
