#include "platform/vcl/fltk/FltkForm.h"

#include <algorithm>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include "platform/vcl/TabOrder.h"
#include "platform/vcl/fltk/FltkPeer.h"
#include "platform/vcl/Utf8.h"
#include "platform/vcl/fltk/FltkStyle.h"
#include "platform/vcl/fltk/FltkWidgets.h"

namespace vcl::fltk {
namespace {

// ---------------------------------------------------------------------------
// Layout and keyboard navigation across the peers of one form

// Places, sizes and styles every peer anew (after a scale or parent change).
void Relayout(FormContext& context) {
  for (WidgetPeer* peer : context.Peers) peer->Apply();
  if (context.Window) context.Window->redraw();
}

std::vector<WidgetPeer*> LeavesInTabOrder(const FormContext& context) {
  return vcl::LeavesInTabOrder(context.Peers, [](WidgetPeer& peer) { return peer.ChildGroup() != nullptr; });
}

// The controls that Tab visits, in tab order; only those that can take the focus.
std::vector<WidgetPeer*> FocusOrder(const FormContext& context) {
  std::vector<WidgetPeer*> order;
  for (WidgetPeer* peer : LeavesInTabOrder(context))
    if (peer->CanFocus()) order.push_back(peer);
  return order;
}

enum class Direction { Forward, Backward };

// Moves the focus to the next (Forward) or previous control in tab order.
void Navigate(const FormContext& context, Direction direction) {
  const bool forward = direction == Direction::Forward;
  const std::vector<WidgetPeer*> leaves = LeavesInTabOrder(context);
  if (leaves.empty()) return;
  Fl_Widget* current = Fl::focus();
  auto isCurrent = [&](WidgetPeer* peer) {
    return current && (&peer->Widget() == current || peer->Widget().contains(current));
  };
  auto found = std::find_if(leaves.begin(), leaves.end(), isCurrent);
  if (found == leaves.end() && context.LastFocus) {
    current = context.LastFocus;
    found = std::find_if(leaves.begin(), leaves.end(), isCurrent);
  }
  const int count = static_cast<int>(leaves.size());
  int index = found == leaves.end() ? (forward ? -1 : count) : static_cast<int>(found - leaves.begin());
  for (int step = 0; step < count; ++step) {
    index = ((forward ? index + 1 : index - 1) % count + count) % count;
    if (leaves[index]->CanFocus()) {
      FocusReasonScope reason(FocusReason::Keyboard);
      leaves[index]->Widget().take_focus();
      return;
    }
  }
}

// Gives the focus to the first control in tab order.
void FocusFirst(const FormContext& context) {
  const std::vector<WidgetPeer*> order = FocusOrder(context);
  if (!order.empty()) order.front()->Widget().take_focus();
}

// ---------------------------------------------------------------------------
// The form's window and peer

class FormPeerImpl;
std::vector<FormPeerImpl*> liveForms;

class FormWindow : public Fl_Double_Window {
 public:
  FormWindow(FormContext& context, FormEvents& events)
      : Fl_Double_Window(100, 100), context_(context), events_(events) {
    end();
    callback([](Fl_Widget* widget, void*) { static_cast<FormWindow*>(widget)->CloseBox(); });
  }

 protected:
  int handle(int event) override {
    if (event == FL_FOCUS) {
      // Activation gives the focus back to the control that had it, else the first.
      Fl_Widget* last = context_.LastFocus;
      if (last && last->visible() && last->active() && last->take_focus()) return 1;
      FocusFirst(context_);
      if (Fl::focus() && contains(Fl::focus())) return 1;
      return Fl_Double_Window::handle(event);
    }
    if (event == FL_KEYBOARD && HandleKey()) return 1;
    const int result = Fl_Double_Window::handle(event);
    if (Fl::focus() && Fl::focus() != this && contains(Fl::focus())) context_.LastFocus = Fl::focus();
    return result;
  }

 private:
  bool HandleKey() {
    const int key = Fl::event_key();
    const int modifiers = Fl::event_state() & (FL_CTRL | FL_ALT | FL_META);
    if (key == FL_Tab && !modifiers) {
      Navigate(context_, Fl::event_state(FL_SHIFT) ? Direction::Backward : Direction::Forward);
      return true;
    }
    // The focused edit keeps the arrow keys; on a button they move to the next control.
    if (!modifiers && (key == FL_Right || key == FL_Down)) {
      Navigate(context_, Direction::Forward);
      return true;
    }
    if (!modifiers && (key == FL_Left || key == FL_Up)) {
      Navigate(context_, Direction::Backward);
      return true;
    }
    // No default and no cancel button: Return and Escape do nothing here.
    return key == FL_Escape || key == FL_Enter || key == FL_KP_Enter;
  }

  void CloseBox() {
    // FLTK also calls the window's callback for an unused Escape; that never closes this window.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    Guarded([this] { events_.CloseRequested(); });
  }

  FormContext& context_;
  FormEvents& events_;
};

class FormPeerImpl : public Container<FormPeer> {
 public:
  FormPeerImpl(std::shared_ptr<FormContext> context, const std::string& name, FormEvents& events)
      : Container<FormPeer>(std::move(context), nullptr, name), events_(events) {
    Fl_Group::current(nullptr);
    window_ = new FormWindow(Context(), events);
    Context().Window = window_;
    liveForms.push_back(this);
  }
  ~FormPeerImpl() override {
    liveForms.erase(std::remove(liveForms.begin(), liveForms.end(), this), liveForms.end());
    StopWatchingActivation(*window_);
    window_->hide();
    RemoveAllChildren(*window_);
    Context().Window = nullptr;
    DeleteWidget(window_, Context());
  }

  Fl_Widget& Widget() override { return *window_; }
  Fl_Group* ChildGroup() override { return window_; }

  void Apply() override {
    const double scale = Context().Scale;
    const int width = std::max(1, Scaled(clientWidth_, scale));
    const int height = std::max(1, Scaled(clientHeight_, scale));
    window_->size(width, height);
    if (borderStyle_ == BorderStyle::Dialog)
      window_->size_range(width, height, width, height);
    else
      window_->size_range(1, 1);
    window_->color(FaceColor(clBtnFace));
    window_->redraw();
  }

  // Forms show through Show and Hide; their Visible flag is the class library's.
  void SetVisible(bool) override {}
  void SetEnabled(bool) override {}

  void SetCaption(const std::string& caption) override {
    window_->copy_label(Utf8FromAnsi(caption).c_str());
  }
  void SetClientSize(int width, int height) override {
    clientWidth_ = width;
    clientHeight_ = height;
    Apply();
  }
  void SetBorderStyle(BorderStyle style) override {
    borderStyle_ = style;
    // Asked now, answered by the time the form is first shown.
    AskFrameExtents(Frame());
    Apply();
  }
  void SetPosition(Position position) override { position_ = position; }
  void SetMetrics(const FormMetrics& metrics) override {
    const int designed = metrics.PixelsPerInch > 0 ? metrics.PixelsPerInch : 96;
    Context().Scale = ScreenPixelsPerInch() / designed;
    Relayout(Context());
  }

  void Show() override {
    if (shownOnce_) {
      window_->show();
      return;
    }
    shownOnce_ = true;
    FitToWorkArea();
    const bool placed = PlaceForFirstShow();
    window_->iconlabel(iconLabel_.c_str());
    PrepareWindowManagerHints();
    window_->show();
    WatchActivation(*window_, [this](Activation activation) {
      if (activation == Activation::Active)
        events_.Activated();
      else
        events_.Deactivated();
    });
    if (borderStyle_ == BorderStyle::Dialog) SetDialogFrameHints(*window_);
    if (!placed) CentreShown(*window_, CentredPlacement());
    FocusReasonScope reason(FocusReason::FirstActivation);
    FocusFirst(Context());
    ReportFocusChange();
  }
  void Hide() override { window_->hide(); }
  void Repaint() override {
    // Draws now, from inside a handler: no event is read or dispatched.
    if (!window_->shown()) return;
    window_->redraw();
    Fl::flush();
    FinishDrawing();
  }

  void SetIconLabel(const std::string& utf8Title) {
    iconLabel_ = utf8Title;
    window_->iconlabel(iconLabel_.c_str());
  }

 private:
  FrameKind Frame() const {
    return borderStyle_ == BorderStyle::Dialog ? FrameKind::Dialog : FrameKind::Sizeable;
  }

  Placement CentredPlacement() const {
    Placement placement;
    placement.Kind = Frame();
    Fl::screen_xywh(placement.Screen.Left, placement.Screen.Top, placement.Screen.Width,
                    placement.Screen.Height, 0);
    return placement;
  }

  // The desktop's scale is lowered where the window with its frame would
  // not fit the work area at it: every button and the close box stay on the
  // screen, the texts scaled with the rest.
  void FitToWorkArea() {
    ScreenArea work;
    Fl::screen_work_area(work.Left, work.Top, work.Width, work.Height, 0);
    const FrameExtents frame = KnownFrameExtents(Frame()).value_or(kAssumedFrame);
    const double scale = FittingScale(Context().Scale, clientWidth_, clientHeight_, work, frame);
    if (scale >= Context().Scale) return;
    Context().Scale = scale;
    Relayout(Context());
  }

  // False where the window is still to be centred once its frame is known.
  bool PlaceForFirstShow() {
    if (position_ != Position::ScreenCenter) {
      window_->position(DesignBounds().Left, DesignBounds().Top);
      return true;
    }
    // Centred on the whole screen, never left of or above its top-left corner.
    return PlaceCentred(*window_, CentredPlacement());
  }

  FormEvents& events_;
  FormWindow* window_ = nullptr;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  BorderStyle borderStyle_ = BorderStyle::Sizeable;
  Position position_ = Position::Designed;
  bool shownOnce_ = false;
  std::string iconLabel_;
};

}  // namespace

std::unique_ptr<FormPeer> MakeFormPeer(const std::string& name, FormEvents& events) {
  return std::make_unique<FormPeerImpl>(std::make_shared<FormContext>(), name, events);
}

void SetFormsIconLabel(const std::string& utf8Title) {
  for (FormPeerImpl* form : liveForms) form->SetIconLabel(utf8Title);
}

}  // namespace vcl::fltk
