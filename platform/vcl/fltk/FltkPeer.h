// What every peer of the FLTK backend shares, the form's and the controls':
// one FLTK widget each, placed and styled from the state the class library
// pushes. Internal to the FLTK backend.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <FL/Fl_Widget.H>

#include "platform/vcl/Backend.h"
#include "platform/vcl/fltk/FltkStyle.h"

class Fl_Group;
class Fl_Window;

namespace vcl::fltk {

class WidgetPeer;

// What every peer of one form shares: the scale from the design metrics to the
// screen, and the peers themselves for layout and keyboard navigation.
struct FormContext {
  double Scale = 1.0;
  Fl_Window* Window = nullptr;
  std::vector<WidgetPeer*> Peers;  // in creation order
  Fl_Widget* LastFocus = nullptr;  // the control that had the focus last
};

// The FLTK side of one control: design bounds relative to the parent, font,
// colour and tab order, applied to its widget at the form's scale.
class WidgetPeer {
 public:
  WidgetPeer(std::shared_ptr<FormContext> context, WidgetPeer* parent, std::string name);
  virtual ~WidgetPeer();
  WidgetPeer(const WidgetPeer&) = delete;
  WidgetPeer& operator=(const WidgetPeer&) = delete;

  virtual Fl_Widget& Widget() = 0;
  // The group children go into, for a container.
  virtual Fl_Group* ChildGroup() { return nullptr; }
  // Applies geometry, font and colour at the current scale.
  virtual void Apply();
  virtual bool TakesFocus() const { return true; }

  WidgetPeer* Parent() const { return parent_; }
  const std::string& Name() const { return name_; }
  int TabOrder() const { return tabOrder_; }
  std::size_t CreationIndex() const { return creationIndex_; }
  // The top-left corner in window coordinates, where FLTK places children.
  void WindowOrigin(int& x, int& y) const;
  bool CanFocus();
  const TFont& Font() const { return font_; }
  // Where the widget is on the screen; empty while its window is not shown.
  std::optional<Bounds> WidgetScreenBounds();

 protected:
  void AdoptWidget();  // adds Widget() to the parent's group
  // The control's widget reports taking the keyboard focus there (ReportFocusChange).
  void ReportFocusTo(ControlEvents& events);
  void StoreBounds(const Bounds& bounds);
  void StoreFont(const TFont& font) { font_ = font; }
  void StoreColor(TColor color) { color_ = color; hasColor_ = true; }
  void StoreTabOrder(int tabOrder) { tabOrder_ = tabOrder; }
  void StoreVisible(bool visible);
  void StoreEnabled(bool enabled);
  FormContext& Context() { return *context_; }
  const std::shared_ptr<FormContext>& SharedFormContext() const { return context_; }
  const Bounds& DesignBounds() const { return bounds_; }
  // The colour set on the control, else the face colour its kind has by default.
  Fl_Color FaceColor(TColor byDefault) const;
  // The control's font at the form's scale, on its face colour.
  TextStyle Style(TColor faceByDefault) const;

 private:
  std::shared_ptr<FormContext> context_;
  WidgetPeer* parent_;
  std::string name_;
  std::size_t creationIndex_;
  Bounds bounds_;
  TFont font_;
  TColor color_ = clBtnFace;
  bool hasColor_ = false;
  int tabOrder_ = 0;
  Fl_Widget* focusReported_ = nullptr;
};

// Tells the control that has the keyboard focus now, where it changed since
// the last call; called after each event the loops handle.
void ReportFocusChange();

// The common setters of every peer kind.
template <class Interface>
class Peer : public Interface, public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void SetBounds(const Bounds& bounds) override {
    StoreBounds(bounds);
    Apply();
  }
  void SetVisible(bool visible) override { StoreVisible(visible); }
  void SetEnabled(bool enabled) override { StoreEnabled(enabled); }
  void SetFont(const TFont& font) override {
    StoreFont(font);
    Apply();
  }
  void SetColor(TColor color) override {
    StoreColor(color);
    Apply();
  }
  void SetTabOrder(int tabOrder) override { StoreTabOrder(tabOrder); }
  std::optional<Bounds> ScreenBounds() const override {
    return const_cast<Peer*>(this)->WidgetScreenBounds();
  }
};

// The container peers hand the backend this to create children in.
class FltkContainer {
 public:
  virtual ~FltkContainer() = default;
  virtual WidgetPeer& AsWidgetPeer() = 0;
  virtual std::shared_ptr<FormContext> SharedContext() = 0;
};

// The common part of the peers children are created in, the form and the
// group box: they hold their children's group and never take the focus.
template <class Interface>
class Container : public Peer<Interface>, public FltkContainer {
 public:
  using Peer<Interface>::Peer;
  bool TakesFocus() const override { return false; }
  WidgetPeer& AsWidgetPeer() override { return *this; }
  std::shared_ptr<FormContext> SharedContext() override { return this->SharedFormContext(); }
};

// The FLTK container behind a parent the class library passes; throws
// std::invalid_argument where it is not one of this backend's.
FltkContainer& ContainerOf(ContainerPeer& parent);

// Takes the children out of a group without deleting them: each is deleted
// by its own peer.
void RemoveAllChildren(Fl_Group& group);
// Deletes a peer's widget, taken out of its group and forgotten as the form's
// last focus first.
void DeleteWidget(Fl_Widget* widget, FormContext& context);

}  // namespace vcl::fltk
