/*
 * Builds the FLTK peers of a form and its controls (buttons, group boxes, edits) and the keyboard
 * navigation between them. All peers of one form share a FormContext, whose Peers list, scale and
 * last focus drive relayout, tab order and focus restore. The form owns a FormWindow. Its handle
 * routes Tab, the arrows, Return and Escape, and records the last focused child. A control peer
 * creates its widget outside any group, adopts it into the parent's group and then applies
 * geometry and style. The factory functions resolve the class library's parent into an FLTK
 * container and return owning pointers. Live forms are tracked so that one icon label reaches them
 * all.
 */
#include "platform/vcl/fltk/FltkPeers.h"

#include <algorithm>
#include <stdexcept>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include "platform/vcl/fltk/FltkStyle.h"
#include "platform/vcl/fltk/FltkWidgets.h"
#include "platform/win32/codepage.h"

namespace vcl::fltk {

// ---------------------------------------------------------------------------
// Layout and navigation shared by the peers of one form

void FormContext::Relayout() {
  // Order does not matter: each peer's WindowOrigin reads its parents' stored design bounds, not
  // their widgets.
  for (WidgetPeer* peer : Peers) peer->Apply();
  // Window is null once the form peer has been destroyed.
  if (Window) Window->redraw();
}

namespace {

// Children of a peer in tab order; controls with the same TabOrder keep the
// order of their creation.
std::vector<WidgetPeer*> ChildrenInTabOrder(const FormContext& context, const WidgetPeer* parent) {
  std::vector<WidgetPeer*> children;
  // A linear scan of every peer of the form for each parent asked about.
  for (WidgetPeer* peer : context.Peers)
    if (peer->Parent() == parent) children.push_back(peer);
  // Equal tab orders keep creation order: TabOrder 1, 0, 1 on A, B, C created in that order sorts
  // to B, A, C.
  std::stable_sort(children.begin(), children.end(), [](WidgetPeer* a, WidgetPeer* b) {
    if (a->TabOrder() != b->TabOrder()) return a->TabOrder() < b->TabOrder();
    return a->CreationIndex() < b->CreationIndex();
  });
  return children;
}

void CollectLeaves(const FormContext& context, const WidgetPeer* parent,
                   std::vector<WidgetPeer*>& leaves) {
  for (WidgetPeer* child : ChildrenInTabOrder(context, parent)) {
    // A peer with a child group (the form, a group box) is never a stop itself: its children take
    // its place, in its own tab slot.
    if (child->ChildGroup())
      CollectLeaves(context, child, leaves);
    else
      leaves.push_back(child);
  }
}

std::vector<WidgetPeer*> LeavesInTabOrder(const FormContext& context) {
  std::vector<WidgetPeer*> leaves;
  // The form is the peer with no parent; if several have none, the last one listed wins, and with
  // none the list stays empty.
  const WidgetPeer* form = nullptr;
  for (WidgetPeer* peer : context.Peers)
    if (!peer->Parent()) form = peer;
  if (form) CollectLeaves(context, form, leaves);
  return leaves;
}

}  // namespace

std::vector<WidgetPeer*> FormContext::FocusOrder() const {
  std::vector<WidgetPeer*> order;
  // Only focusable leaves; Navigate walks all leaves instead, so it can start from a leaf that
  // cannot take the focus now.
  for (WidgetPeer* peer : LeavesInTabOrder(*this))
    if (peer->CanFocus()) order.push_back(peer);
  return order;
}

void FormContext::Navigate(Direction direction) {
  const bool forward = direction == Direction::Forward;
  const std::vector<WidgetPeer*> leaves = LeavesInTabOrder(*this);
  if (leaves.empty()) return;
  Fl_Widget* current = Fl::focus();
  // A leaf counts as current when it is the focus widget or contains it, as with a widget nested
  // inside a control.
  auto isCurrent = [&](WidgetPeer* peer) {
    return current && (&peer->Widget() == current || peer->Widget().contains(current));
  };
  auto found = std::find_if(leaves.begin(), leaves.end(), isCurrent);
  // Where the focus is outside every leaf, such as on the window itself, the last focused control
  // stands in for it.
  if (found == leaves.end() && LastFocus) {
    current = LastFocus;
    found = std::find_if(leaves.begin(), leaves.end(), isCurrent);
  }
  const int count = static_cast<int>(leaves.size());
  // With no current leaf the index starts just outside the range: -1 going forward lands the first
  // step on 0, count going backward lands it on count-1.
  int index = found == leaves.end() ? (forward ? -1 : count) : static_cast<int>(found - leaves.begin());
  // At most count steps, so where no leaf can take the focus the loop ends without moving it.
  for (int step = 0; step < count; ++step) {
    // Wraps both ways: with count 4, going backward from 0 gives ((-1) % 4 + 4) % 4 = 3; adding
    // count keeps the negative remainder C++ gives in range.
    index = ((forward ? index + 1 : index - 1) % count + count) % count;
    if (leaves[index]->CanFocus()) {
      FocusReasonScope reason(FocusReason::Keyboard);
      leaves[index]->Widget().take_focus();
      return;
    }
  }
}

void FormContext::FocusFirst() {
  const std::vector<WidgetPeer*> order = FocusOrder();
  // take_focus's result is ignored: a refusal by the first leaf does not try the next one.
  if (!order.empty()) order.front()->Widget().take_focus();
}

// ---------------------------------------------------------------------------
// WidgetPeer

namespace {
std::size_t nextCreationIndex = 0;
}

WidgetPeer::WidgetPeer(std::shared_ptr<FormContext> context, WidgetPeer* parent, std::string name)
    : context_(std::move(context)), parent_(parent), name_(std::move(name)),
      creationIndex_(nextCreationIndex++) {
  // Every peer, the form included, joins the context's list in creation order.
  context_->Peers.push_back(this);
}

WidgetPeer::~WidgetPeer() {
  auto& peers = context_->Peers;
  // Erase-remove drops this peer's entry, so later walks over Peers never reach a destroyed peer.
  peers.erase(std::remove(peers.begin(), peers.end(), this), peers.end());
  // A peer whose parent went first is detached from nothing; children are never
  // deleted by their group, only by their own peer.
  for (WidgetPeer* peer : peers)
    if (peer->parent_ == this) peer->parent_ = nullptr;
}

void WidgetPeer::AdoptWidget() {
  // Adopted after the widget exists, so the parent group holds it from then on.
  if (parent_ && parent_->ChildGroup()) parent_->ChildGroup()->add(Widget());
}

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
  if (!parent_) {
    x = 0;
    y = 0;
    return;
  }
  parent_->WindowOrigin(x, y);
  // Each level adds its own scaled offset to the sum of its parents' offsets.
  x += Scaled(bounds_.Left, context_->Scale);
  y += Scaled(bounds_.Top, context_->Scale);
}

void WidgetPeer::Apply() {
  // The form places its window on the screen itself, not through this.
  if (!parent_) return;
  int x = 0, y = 0;
  WindowOrigin(x, y);
  const double scale = context_->Scale;
  Widget().resize(x, y, Scaled(bounds_.Width, scale), Scaled(bounds_.Height, scale));
  Widget().redraw();
}

bool WidgetPeer::CanFocus() {
  if (!TakesFocus()) return false;
  // Stops at the form, whose widget state does not block focus.
  for (WidgetPeer* peer = this; peer && peer->parent_; peer = peer->parent_)
    if (!peer->Widget().visible() || !peer->Widget().active()) return false;
  return true;
}

namespace {

void RemoveAllChildren(Fl_Group& group) {
  while (group.children() > 0) group.remove(group.children() - 1);
}

void DeleteWidget(Fl_Widget* widget, FormContext& context) {
  if (!widget) return;
  // Forgotten first so FL_FOCUS handling never takes a freed widget as the last focus.
  if (context.LastFocus == widget) context.LastFocus = nullptr;
  if (widget->parent()) widget->parent()->remove(widget);
  delete widget;
}

// ---------------------------------------------------------------------------
// The common setters of every peer kind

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
};

FltkContainer& ContainerOf(ContainerPeer& parent) {
  auto* container = dynamic_cast<FltkContainer*>(&parent);
  // A parent from another backend cannot hold FLTK widgets, so it is refused outright.
  if (!container) throw std::invalid_argument("a control's parent is not an FLTK container");
  return *container;
}

// ---------------------------------------------------------------------------
// The form

class FormPeerImpl;
// Forms still alive, in creation order; each one removes itself in its destructor, so
// SetFormsIconLabel reaches only live forms.
std::vector<FormPeerImpl*> liveForms;

class FormWindow : public Fl_Double_Window {
 public:
  // 100x100 is only a starting size; Apply sets the real one from the client size.
  FormWindow(FormContext& context, FormEvents& events)
      : Fl_Double_Window(100, 100), context_(context), events_(events) {
    // end() stops the new window collecting widgets created afterwards; children join it only
    // through AdoptWidget.
    end();
    // The close box runs this callback; replacing FLTK's default window callback means the window
    // is not hidden by FLTK itself.
    callback([](Fl_Widget* widget, void*) { static_cast<FormWindow*>(widget)->CloseBox(); });
  }

 protected:
  int handle(int event) override {
    // Activation gives the focus to a child rather than leaving it on the window.
    if (event == FL_FOCUS) {
      // Activation gives the focus back to the control that had it, else the first.
      Fl_Widget* last = context_.LastFocus;
      // take_focus may refuse; the first focusable control is then tried instead.
      if (last && last->visible() && last->active() && last->take_focus()) return 1;
      context_.FocusFirst();
      // The event is claimed only where the focus really landed inside this window; otherwise
      // FLTK's default handling runs.
      if (Fl::focus() && contains(Fl::focus())) return 1;
      return Fl_Double_Window::handle(event);
    }
    // Keys used for navigation never reach the base handler or the focused control.
    if (event == FL_KEYBOARD && HandleKey()) return 1;
    const int result = Fl_Double_Window::handle(event);
    // After any other event the focused descendant, never the window itself, is kept for the next
    // activation and as Navigate's fallback.
    if (Fl::focus() && Fl::focus() != this && contains(Fl::focus())) context_.LastFocus = Fl::focus();
    return result;
  }

 private:
  bool HandleKey() {
    const int key = Fl::event_key();
    // Shift is left out of the mask so Shift+Tab still navigates; any Ctrl, Alt or Meta lets the
    // key through to the control.
    const int modifiers = Fl::event_state() & (FL_CTRL | FL_ALT | FL_META);
    if (key == FL_Tab && !modifiers) {
      context_.Navigate(Fl::event_state(FL_SHIFT) ? FormContext::Direction::Backward : FormContext::Direction::Forward);
      return true;
    }
    // The focused edit keeps the arrow keys; on a button they move to the next control.
    if (!modifiers && (key == FL_Right || key == FL_Down)) {
      context_.Navigate(FormContext::Direction::Forward);
      return true;
    }
    if (!modifiers && (key == FL_Left || key == FL_Up)) {
      context_.Navigate(FormContext::Direction::Backward);
      return true;
    }
    // No default and no cancel button: Return and Escape do nothing here.
    return key == FL_Escape || key == FL_Enter || key == FL_KP_Enter;
  }

  void CloseBox() {
    // FLTK also calls the window's callback for an unused Escape; that never closes this window.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    // Only a request: the class library decides whether the window closes.
    Guarded([this] { events_.CloseRequested(); });
  }

  // The context is kept alive by the form peer's shared pointer, which deletes this window in its
  // destructor.
  FormContext& context_;
  FormEvents& events_;
};


// The form: a FormWindow created with the peer and deleted with it, sized from the client size at
// the form's scale, and fitted and placed only on its first Show.
class FormPeerImpl : public Peer<FormPeer>, public FltkContainer {
 public:
  FormPeerImpl(std::shared_ptr<FormContext> context, const std::string& name, FormEvents& events)
      : Peer<FormPeer>(context, nullptr, name), context_(std::move(context)) {
    // Clears the current group so the new window is not added to whatever group is open.
    Fl_Group::current(nullptr);
    window_ = new FormWindow(*context_, events);
    context_->Window = window_;
    liveForms.push_back(this);
  }
  ~FormPeerImpl() override {
    // The window is hidden, then emptied without deleting its children, which their own peers
    // delete; Window is cleared before delete so Relayout never redraws a freed window.
    liveForms.erase(std::remove(liveForms.begin(), liveForms.end(), this), liveForms.end());
    window_->hide();
    RemoveAllChildren(*window_);
    context_->Window = nullptr;
    DeleteWidget(window_, *context_);
  }

  Fl_Widget& Widget() override { return *window_; }
  Fl_Group* ChildGroup() override { return window_; }
  bool TakesFocus() const override { return false; }
  WidgetPeer& AsWidgetPeer() override { return *this; }
  std::shared_ptr<FormContext> SharedContext() override { return context_; }

  void Apply() override {
    const double scale = context_->Scale;
    // At least 1 pixel each way: a client size of 0 still gives a 1x1 window.
    const int width = std::max(1, Scaled(clientWidth_, scale));
    const int height = std::max(1, Scaled(clientHeight_, scale));
    window_->size(width, height);
    // A dialog's size range is pinned to its size so it cannot be resized; other forms have a 1x1
    // minimum and no maximum.
    if (borderStyle_ == BorderStyle::Dialog)
      window_->size_range(width, height, width, height);
    else
      window_->size_range(1, 1);
    window_->color(ToFlColor(HasColor() ? Color() : clBtnFace));
    window_->redraw();
  }

  // Forms show through Show and Hide; their Visible flag is the class library's.
  void SetVisible(bool) override {}
  void SetEnabled(bool) override {}

  void SetCaption(const std::string& caption) override {
    // copy_label keeps FLTK's own copy, so the temporary UTF-8 string can go.
    window_->copy_label(ToUtf8(caption).c_str());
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
    // Reapplied so a dialog's fixed size range takes effect at once.
    Apply();
  }
  void SetPosition(Position position) override { position_ = position; }
  void SetMetrics(const FormMetrics& metrics) override {
    // A PixelsPerInch of 0 or less is taken as 96; every peer is then placed again at the new
    // scale.
    const int designed = metrics.PixelsPerInch > 0 ? metrics.PixelsPerInch : 96;
    context_->Scale = ScreenPixelsPerInch() / designed;
    context_->Relayout();
  }

  void Show() override {
    // Later shows reuse the size, place and hints set the first time.
    if (shownOnce_) {
      window_->show();
      return;
    }
    shownOnce_ = true;
    // Fitted before placing, so centring uses the final size.
    FitToWorkArea();
    const bool placed = PlaceForFirstShow();
    window_->iconlabel(iconLabel_.c_str());
    PrepareWindowManagerHints();
    window_->show();
    // Dialog frame hints need a shown window, so they come after show().
    if (borderStyle_ == BorderStyle::Dialog) SetDialogFrameHints(*window_);
    // Where the frame was not known at placement, the window is centred now that it is shown.
    if (!placed) CentreShown(*window_, CentredPlacement());
    FocusReasonScope reason(FocusReason::FirstActivation);
    context_->FocusFirst();
  }
  void Hide() override { window_->hide(); }
  void Repaint() override {
    // Draws now, from inside a handler: no event is read or dispatched.
    if (!window_->shown()) return;
    // Marked dirty, then drawn at once by flush instead of waiting for the loop.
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
    // Screen 0's full area, not its work area, is used for centring.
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
    // Where the frame's size is not known yet, kAssumedFrame stands in for it.
    const FrameExtents frame = KnownFrameExtents(Frame()).value_or(kAssumedFrame);
    const double scale = FittingScale(context_->Scale, clientWidth_, clientHeight_, work, frame);
    // Only ever lowers the scale: a fitting scale at or above the current one changes nothing.
    if (scale >= context_->Scale) return;
    context_->Scale = scale;
    context_->Relayout();
  }

  // False where the window is still to be centred once its frame is known.
  bool PlaceForFirstShow() {
    if (position_ != Position::ScreenCenter) {
      // The design Left and Top are used as screen coordinates, unscaled.
      window_->position(DesignBounds().Left, DesignBounds().Top);
      return true;
    }
    // Centred on the whole screen, never left of or above its top-left corner.
    return PlaceCentred(*window_, CentredPlacement());
  }

  // The same context the base class holds, handed to children through SharedContext.
  std::shared_ptr<FormContext> context_;
  FormWindow* window_ = nullptr;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  BorderStyle borderStyle_ = BorderStyle::Sizeable;
  Position position_ = Position::Designed;
  // Set on the first Show; later shows skip fitting and placing.
  bool shownOnce_ = false;
  std::string iconLabel_;
};

// ---------------------------------------------------------------------------
// Controls

class ButtonPeerImpl : public Peer<ButtonPeer> {
 public:
  ButtonPeerImpl(FltkContainer& parent, const std::string& name, ButtonEvents& events)
      : Peer<ButtonPeer>(parent.SharedContext(), &parent.AsWidgetPeer(), name), events_(events) {
    // Cleared so the new button is not added to an open group; AdoptWidget places it.
    Fl_Group::current(nullptr);
    button_ = new CaptionButton(0, 0, 10, 10);
    // The callback data is this peer; the widget is deleted in the destructor, so its callback
    // cannot run after the peer is gone.
    button_->callback(
        [](Fl_Widget*, void* self) {
          auto* peer = static_cast<ButtonPeerImpl*>(self);
          Guarded([peer] { peer->events_.Clicked(); });
        },
        this);
    AdoptWidget();
    // Applied once at creation, so a control is placed even before any setter runs.
    Apply();
  }
  ~ButtonPeerImpl() override { DeleteWidget(button_, Context()); }

  Fl_Widget& Widget() override { return *button_; }
  void Apply() override {
    WidgetPeer::Apply();
    button_->labelfont(ToFlFont(Font()));
    button_->labelsize(ToFlFontSize(Font().Height, Context().Scale));
    button_->labelcolor(ToFlColor(Font().Color));
    // An unset colour falls back to the button face colour.
    button_->color(ToFlColor(HasColor() ? Color() : clBtnFace));
  }
  void SetCaption(const std::string& caption) override { button_->SetCaption(ToUtf8(caption)); }

 private:
  ButtonEvents& events_;
  CaptionButton* button_ = nullptr;
};

class GroupBoxPeerImpl : public Peer<GroupBoxPeer>, public FltkContainer {
 public:
  GroupBoxPeerImpl(FltkContainer& parent, const std::string& name)
      : Peer<GroupBoxPeer>(parent.SharedContext(), &parent.AsWidgetPeer(), name),
        context_(parent.SharedContext()) {
    Fl_Group::current(nullptr);
    // A small placeholder size; Apply sets the real bounds right after.
    group_ = new FramedGroup(0, 0, 10, 10);
    AdoptWidget();
    Apply();
  }
  ~GroupBoxPeerImpl() override {
    // Children are removed, not deleted, so deleting the group leaves them to their own peers.
    RemoveAllChildren(*group_);
    DeleteWidget(group_, Context());
  }

  Fl_Widget& Widget() override { return *group_; }
  Fl_Group* ChildGroup() override { return group_; }
  bool TakesFocus() const override { return false; }
  WidgetPeer& AsWidgetPeer() override { return *this; }
  std::shared_ptr<FormContext> SharedContext() override { return context_; }

  void Apply() override {
    // Children sit at window coordinates in FLTK: moving the box moves them.
    WidgetPeer::Apply();
    group_->labelfont(ToFlFont(Font()));
    group_->labelsize(ToFlFontSize(Font().Height, Context().Scale));
    group_->labelcolor(ToFlColor(Font().Color));
    group_->color(ToFlColor(HasColor() ? Color() : clBtnFace));
    // Children are reapplied because their window positions include this box's offset: moving the
    // box 10 pixels right moves each child 10 pixels right.
    for (WidgetPeer* peer : Context().Peers)
      if (peer->Parent() == this) peer->Apply();
  }
  void SetCaption(const std::string& caption) override { group_->SetCaption(ToUtf8(caption)); }

 private:
  std::shared_ptr<FormContext> context_;
  FramedGroup* group_ = nullptr;
};

class EditPeerImpl : public Peer<EditPeer> {
 public:
  EditPeerImpl(FltkContainer& parent, const std::string& name, EditEvents& events)
      : Peer<EditPeer>(parent.SharedContext(), &parent.AsWidgetPeer(), name), events_(events) {
    Fl_Group::current(nullptr);
    input_ = new AutoSelectInput(0, 0, 10, 10);
    input_->selection_color(fl_rgb_color(0, 0, 128));
    input_->cursor_color(FL_BLACK);
    input_->callback(
        [](Fl_Widget*, void* self) {
          auto* peer = static_cast<EditPeerImpl*>(self);
          // The text goes back from UTF-8 to the ANSI code page before the class library sees it.
          Guarded([peer] { peer->events_.TextEdited(win32::Utf8ToAnsi(peer->input_->value())); });
        },
        this);
    AdoptWidget();
    Apply();
  }
  ~EditPeerImpl() override { DeleteWidget(input_, Context()); }

  Fl_Widget& Widget() override { return *input_; }
  void Apply() override {
    WidgetPeer::Apply();
    input_->textfont(ToFlFont(Font()));
    input_->textsize(ToFlFontSize(Font().Height, Context().Scale));
    input_->textcolor(ToFlColor(Font().Color));
    input_->color(ToFlColor(HasColor() ? Color() : clWindow));
  }
  void SetText(const std::string& text) override {
    const std::string utf8 = ToUtf8(text);
    // Equal text is skipped so the caret and selection are not reset.
    if (utf8 == input_->value()) return;  // the user's own typing coming back
    input_->value(utf8.c_str());
    // New text starts with the caret at its beginning.
    input_->position(0);
  }
  void SetReadOnly(bool readOnly) override { input_->readonly(readOnly ? 1 : 0); }
  void SetAutoSelect(bool autoSelect) override { input_->SetAutoSelect(autoSelect); }

 private:
  EditEvents& events_;
  AutoSelectInput* input_ = nullptr;
};

}  // namespace

std::unique_ptr<FormPeer> MakeFormPeer(const std::string& name, FormEvents& events) {
  // Each form gets a fresh context; its controls share it through their parents.
  return std::make_unique<FormPeerImpl>(std::make_shared<FormContext>(), name, events);
}

std::unique_ptr<ButtonPeer> MakeButtonPeer(ContainerPeer& parent, const std::string& name,
                                           ButtonEvents& events) {
  // ContainerOf throws before any peer is built where the parent is not this backend's.
  return std::make_unique<ButtonPeerImpl>(ContainerOf(parent), name, events);
}

std::unique_ptr<GroupBoxPeer> MakeGroupBoxPeer(ContainerPeer& parent, const std::string& name) {
  return std::make_unique<GroupBoxPeerImpl>(ContainerOf(parent), name);
}

std::unique_ptr<EditPeer> MakeEditPeer(ContainerPeer& parent, const std::string& name,
                                       EditEvents& events) {
  return std::make_unique<EditPeerImpl>(ContainerOf(parent), name, events);
}

void SetFormsIconLabel(const std::string& utf8Title) {
  // Sets the same label on every live form, now and for later shows.
  for (FormPeerImpl* form : liveForms) form->SetIconLabel(utf8Title);
}

}  // namespace vcl::fltk
