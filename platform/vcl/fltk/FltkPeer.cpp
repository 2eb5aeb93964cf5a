/*
 * Gives each control's FLTK widget its place, visibility, enabled state and focus reporting, and
 * keeps the form's list of peers up to date as peers come and go. Every peer adds itself to its
 * form's shared context when built and removes itself when destroyed, clearing the parent link of
 * any child still listed. Placement sums the design offsets up the parent chain at the form's
 * scale in WindowOrigin, and Apply pushes the result to the widget. Focus reporting is a file-wide
 * map from widget to event sink. ReportFocusChange reads it after each event and fires only when
 * FLTK's focus has moved.
 */
#include "platform/vcl/fltk/FltkPeer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include "platform/vcl/fltk/FltkStyle.h"

namespace vcl::fltk {
namespace {
// Counts across all forms; it only breaks ties between equal tab orders, where a larger index
// means created later.
std::size_t nextCreationIndex = 0;
// Widget to the events of the control that asked for focus reports; an entry goes when its peer is
// destroyed.
std::map<const Fl_Widget*, ControlEvents*> focusReports;
// The focus last reported, so a focus that stays put is not reported again after each event.
const Fl_Widget* reportedFocus = nullptr;
}  // namespace

WidgetPeer::WidgetPeer(std::shared_ptr<FormContext> context, WidgetPeer* parent, std::string name)
    : context_(std::move(context)), parent_(parent), name_(std::move(name)),
      creationIndex_(nextCreationIndex++) {
  context_->Peers.push_back(this);
}

WidgetPeer::~WidgetPeer() {
  // Erased before the widget goes, so ReportFocusChange never calls a destroyed peer's events;
  // clearing reportedFocus lets a later widget at the same address be reported again.
  if (focusReported_) {
    focusReports.erase(focusReported_);
    if (reportedFocus == focusReported_) reportedFocus = nullptr;
  }
  auto& peers = context_->Peers;
  peers.erase(std::remove(peers.begin(), peers.end(), this), peers.end());
  // A peer whose parent went first is detached from nothing; children are never
  // deleted by their group, only by their own peer.
  for (WidgetPeer* peer : peers)
    if (peer->parent_ == this) peer->parent_ = nullptr;
}

void WidgetPeer::AdoptWidget() {
  // Does nothing for the form, which has no parent, or under a parent with no child group; the
  // widget then stays outside any group.
  if (parent_ && parent_->ChildGroup()) parent_->ChildGroup()->add(Widget());
}

void WidgetPeer::ReportFocusTo(ControlEvents& events) {
  // A second call for the same widget only replaces its map entry.
  focusReported_ = &Widget();
  focusReports[focusReported_] = &events;
}

void ReportFocusChange() {
  const Fl_Widget* focus = Fl::focus();
  // Fl::focus() may be null; a null or unregistered focus is still remembered, so coming back to a
  // registered widget later reports again.
  if (focus == reportedFocus) return;
  reportedFocus = focus;
  if (auto found = focusReports.find(focus); found != focusReports.end()) found->second->FocusEntered();
}

std::optional<Bounds> WidgetPeer::WidgetScreenBounds() {
  Fl_Widget& widget = Widget();
  // A window peer measures itself; a control measures from the window holding it.
  Fl_Window* window = widget.as_window() ? widget.as_window() : widget.window();
  if (!window || !window->shown()) return std::nullopt;
  // A window's children are placed in its coordinates; the window itself in the screen's.
  if (&widget == window) return Bounds{window->x(), window->y(), window->w(), window->h()};
  // A shown window at 200,100 holding a control at 8,30 gives 208,130 on the screen.
  return Bounds{window->x() + widget.x(), window->y() + widget.y(), widget.w(), widget.h()};
}

// Only stored; Apply places the widget.
void WidgetPeer::StoreBounds(const Bounds& bounds) { bounds_ = bounds; }

void WidgetPeer::StoreVisible(bool visible) {
  if (visible)
    Widget().show();
  else
    Widget().hide();
}

void WidgetPeer::StoreEnabled(bool enabled) {
  if (enabled)
    Widget().activate();
  else
    Widget().deactivate();
}

void WidgetPeer::WindowOrigin(int& x, int& y) const {
  // The form is the origin: its children's offsets start from 0,0 in the window.
  if (!parent_) {
    x = 0;
    y = 0;
    return;
  }
  // At scale 2, a group box at design 10,20 holding an edit at 5,15 gives the edit a window origin
  // of 30,70.
  parent_->WindowOrigin(x, y);
  x += Scaled(bounds_.Left, context_->Scale);
  y += Scaled(bounds_.Top, context_->Scale);
}

void WidgetPeer::Apply() {
  // The form is skipped: it has no design position inside a window.
  if (!parent_) return;
  int x = 0, y = 0;
  WindowOrigin(x, y);
  const double scale = context_->Scale;
  // Width and height are scaled on their own and are not summed up the chain.
  Widget().resize(x, y, Scaled(bounds_.Width, scale), Scaled(bounds_.Height, scale));
  Widget().redraw();
}

Fl_Color WidgetPeer::FaceColor(TColor byDefault) const {
  // hasColor_ separates a set colour from the default, since color_ starts as clBtnFace.
  return ToFlColor(hasColor_ ? color_ : byDefault);
}

TextStyle WidgetPeer::Style(TColor faceByDefault) const {
  return ToTextStyle(font_, context_->Scale, FaceColor(faceByDefault));
}

bool WidgetPeer::CanFocus() {
  if (!TakesFocus()) return false;
  // The walk stops at the form, so a hidden or inactive form widget does not block focus, but any
  // hidden or disabled control or group below it does.
  for (WidgetPeer* peer = this; peer && peer->parent_; peer = peer->parent_)
    if (!peer->Widget().visible() || !peer->Widget().active()) return false;
  return true;
}

FltkContainer& ContainerOf(ContainerPeer& parent) {
  auto* container = dynamic_cast<FltkContainer*>(&parent);
  if (!container) throw std::invalid_argument("a control's parent is not an FLTK container");
  return *container;
}

void RemoveAllChildren(Fl_Group& group) {
  while (group.children() > 0) group.remove(group.children() - 1);
}

void DeleteWidget(Fl_Widget* widget, FormContext& context) {
  if (!widget) return;
  // Cleared first so the form never gives the focus back to a freed widget.
  if (context.LastFocus == widget) context.LastFocus = nullptr;
  // Taken out of its group before delete, so the group keeps no pointer to it.
  if (widget->parent()) widget->parent()->remove(widget);
  delete widget;
}

}  // namespace vcl::fltk
