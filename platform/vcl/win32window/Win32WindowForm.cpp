// The form and its controls as real windows: the form a top-level window of
// its own class, its controls the system's BUTTON and EDIT windows. Every
// control is a child of the form's window, whatever its container in the
// class library, so that the form's window procedure hears every control's
// notifications and colours it; a group box is drawn beneath its controls.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/vcl/TabOrder.h"
#include "platform/vcl/win32window/Win32Window.h"

namespace vcl::win32window {
namespace {

constexpr char kFormClass[] = "KestuWin32Form";
// Sent from Windows 8.1 on, when the form moves to a monitor of another density.
constexpr UINT kDpiChangedMessage = 0x02E0;

class WindowControl;

// What the peers of one form share.
struct FormContext {
  HWND Window = nullptr;
  double Scale = 1.0;
  // False until the form first shows. Till then the peers keep what they
  // are told and change no window: the form and its controls are laid out
  // once, at the first show. (Every change to a window is a call into the
  // system, several under Wine; laying out on every property of every
  // control doubled the program's start-up there.)
  bool LaidOut = false;
  std::vector<WindowControl*> Peers;
  std::map<TColor, HBRUSH> Brushes;  // deleted with the form
  HWND LastFocus = nullptr;

  HBRUSH Brush(TColor color) {
    HBRUSH& brush = Brushes[color];
    if (!brush) brush = CreateSolidBrush(ToColorRef(color));
    return brush;
  }
};

HICON formsIcon = nullptr;
std::size_t nextCreationIndex = 0;

// What every peer keeps of the class library's state, and its window.
class WindowControl {
 public:
  WindowControl(std::shared_ptr<FormContext> context, WindowControl* parent)
      : context_(std::move(context)), parent_(parent), creationIndex_(nextCreationIndex++) {
    context_->Peers.push_back(this);
  }
  virtual ~WindowControl() {
    auto& peers = context_->Peers;
    peers.erase(std::remove(peers.begin(), peers.end(), this), peers.end());
    for (WindowControl* peer : peers)
      if (peer->parent_ == this) peer->parent_ = nullptr;
    if (context_->LastFocus == handle_) context_->LastFocus = nullptr;
    if (handle_ && parent_) DestroyWindow(handle_);
    if (fontHandle_) DeleteObject(fontHandle_);
  }
  WindowControl(const WindowControl&) = delete;
  WindowControl& operator=(const WindowControl&) = delete;

  static WindowControl* FromHandle(HWND handle) {
    return reinterpret_cast<WindowControl*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
  }

  HWND Handle() const { return handle_; }
  WindowControl* Parent() const { return parent_; }
  int TabOrder() const { return tabOrder_; }
  std::size_t CreationIndex() const { return creationIndex_; }
  FormContext& Context() { return *context_; }
  const FormContext& Context() const { return *context_; }
  std::shared_ptr<FormContext> SharedContext() const { return context_; }

  virtual bool IsContainer() const { return false; }
  virtual bool TakesFocus() const { return false; }
  virtual void Command(WORD /*notification*/) {}

  // The colours a control's WM_CTLCOLOR* answer sets, and the brush of its face.
  HBRUSH PrepareColours(HDC context) {
    const TColor face = FaceColor();
    SetTextColor(context, ToColorRef(font_.Color));
    SetBkColor(context, ToColorRef(face));
    return context_->Brush(face);
  }

  bool EffectivelyVisible() const { return visible_ && (!parent_ || !parent_->parent_ || parent_->EffectivelyVisible()); }
  bool EffectivelyEnabled() const { return enabled_ && (!parent_ || !parent_->parent_ || parent_->EffectivelyEnabled()); }
  bool CanFocus() const { return TakesFocus() && EffectivelyVisible() && EffectivelyEnabled(); }

  // Places, sizes, styles, enables and shows the window as the class
  // library said; what the window already has is not asked again.
  virtual void Apply() {
    if (!parent_) return;
    int left = 0, top = 0;
    Origin(left, top);
    const double scale = context_->Scale;
    const RECT place{Scaled(left, scale), Scaled(top, scale), Scaled(bounds_.Width, scale),
                     Scaled(bounds_.Height, scale)};
    if (!placed_ || place.left != placeApplied_.left || place.top != placeApplied_.top ||
        place.right != placeApplied_.right || place.bottom != placeApplied_.bottom) {
      SetWindowPos(handle_, nullptr, place.left, place.top, place.right, place.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
      placeApplied_ = place;
      placed_ = true;
    }
    ApplyFont();
    const bool enabled = EffectivelyEnabled();
    if (enabled != enabledApplied_) {
      EnableWindow(handle_, enabled);
      enabledApplied_ = enabled;
    }
    const bool visible = EffectivelyVisible();
    if (visible != visibleApplied_) {
      ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
      visibleApplied_ = visible;
    }
  }

 protected:
  void Attach(HWND handle) {
    if (!handle) throw std::runtime_error("the system made no window for a control");
    handle_ = handle;
    SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  virtual TColor FaceColor() const {
    if (hasColor_) return color_;
    return parent_ ? parent_->FaceColor() : clBtnFace;
  }
  void ApplyFont() {
    if (!hasFont_ || (fontHandle_ && fontScale_ == context_->Scale && !fontChanged_)) return;
    HFONT font = CreateScaledFont(font_, context_->Scale);
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (fontHandle_) DeleteObject(fontHandle_);
    fontHandle_ = font;
    fontScale_ = context_->Scale;
    fontChanged_ = false;
  }
  void Origin(int& left, int& top) const {
    if (!parent_) {
      left = top = 0;
      return;
    }
    parent_->Origin(left, top);
    left += bounds_.Left;
    top += bounds_.Top;
  }

  std::shared_ptr<FormContext> context_;
  WindowControl* parent_;
  HWND handle_ = nullptr;
  Bounds bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  TFont font_;
  bool hasFont_ = false;
  bool fontChanged_ = false;
  HFONT fontHandle_ = nullptr;
  double fontScale_ = 0;
  TColor color_ = clBtnFace;
  bool hasColor_ = false;
  int tabOrder_ = 0;
  std::size_t creationIndex_;
  // What the window has been given: its place (left, top, width, height),
  // whether it is enabled, whether it shows. A child is made enabled and hidden.
  RECT placeApplied_{};
  bool placed_ = false;
  bool enabledApplied_ = true;
  bool visibleApplied_ = false;

  template <typename>
  friend class Control;
};

// ---------------------------------------------------------------------------
// Tab order and focus across the peers of one form

std::vector<WindowControl*> LeavesInTabOrder(const FormContext& context) {
  return vcl::LeavesInTabOrder(context.Peers, [](const WindowControl& peer) { return peer.IsContainer(); });
}

// The dialog manager's Tab follows the windows' Z order: it is made the tab
// order, the group boxes beneath every control.
void OrderWindows(const FormContext& context) {
  if (!context.LaidOut) return;
  HWND previous = HWND_TOP;
  for (WindowControl* leaf : LeavesInTabOrder(context)) {
    SetWindowPos(leaf->Handle(), previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = leaf->Handle();
  }
  for (WindowControl* peer : context.Peers)
    if (peer->IsContainer() && peer->Parent())
      SetWindowPos(peer->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The control the focus goes to on activation: the one that had it, else the first in tab order.
HWND FocusTarget(const FormContext& context) {
  const std::vector<WindowControl*> leaves = LeavesInTabOrder(context);
  for (WindowControl* leaf : leaves)
    if (leaf->Handle() == context.LastFocus && leaf->CanFocus()) return leaf->Handle();
  for (WindowControl* leaf : leaves)
    if (leaf->CanFocus()) return leaf->Handle();
  return nullptr;
}

void ApplyAll(FormContext& context) {
  if (!context.LaidOut) return;
  // Disabling the focused window leaves the focus nowhere: it is handed on
  // to the first control in tab order that can take it, as on Linux.
  HWND focus = GetFocus();
  const bool focusInForm = focus && GetAncestor(focus, GA_ROOT) == context.Window;
  for (WindowControl* peer : context.Peers) peer->Apply();
  if (!focusInForm) return;
  WindowControl* focused = WindowControl::FromHandle(focus);
  if (GetFocus() != focus || (focused && focused->Parent() && !focused->CanFocus())) {
    if (context.LastFocus == focus) context.LastFocus = nullptr;
    if (HWND target = FocusTarget(context)) SetFocus(target);
  }
}

template <typename Interface>
class Control : public Interface, public WindowControl {
 public:
  using WindowControl::WindowControl;

  void SetBounds(const Bounds& bounds) override {
    bounds_ = bounds;
    ApplyAll(Context());
  }
  void SetVisible(bool visible) override {
    visible_ = visible;
    ApplyAll(Context());
  }
  void SetEnabled(bool enabled) override {
    enabled_ = enabled;
    ApplyAll(Context());
  }
  void SetFont(const TFont& font) override {
    font_ = font;
    hasFont_ = true;
    fontChanged_ = true;
    ApplyAll(Context());
  }
  void SetColor(TColor color) override {
    color_ = color;
    hasColor_ = true;
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
  }
  void SetTabOrder(int order) override {
    tabOrder_ = order;
    OrderWindows(Context());
  }
};

// A child window of the system's class in the form's window.
HWND CreateChild(FormContext& context, const char* windowClass, DWORD style) {
  return CreateWindowExA(0, windowClass, "", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, context.Window,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

WindowControl& ControlOf(ContainerPeer& parent) {
  auto* control = dynamic_cast<WindowControl*>(&parent);
  if (!control) throw std::invalid_argument("a control's parent is not a Win32 window container");
  return *control;
}

class ButtonPeerImpl : public Control<ButtonPeer> {
 public:
  ButtonPeerImpl(WindowControl& parent, ButtonEvents& events)
      : Control<ButtonPeer>(parent.SharedContext(), &parent), events_(events) {
    Attach(CreateChild(Context(), "BUTTON", WS_TABSTOP | BS_PUSHBUTTON));
    OrderWindows(Context());
  }

  bool TakesFocus() const override { return true; }
  void Command(WORD notification) override {
    if (notification == BN_CLICKED) Guarded([this] { events_.Clicked(); });
  }
  void SetCaption(const std::string& caption) override { SetWindowTextA(handle_, caption.c_str()); }

 private:
  ButtonEvents& events_;
};

// A group box draws its caption in its font's colour on its own face: the
// form answers its WM_CTLCOLORSTATIC so (the classic control, which this
// program uses, honours it).
class GroupBoxPeerImpl : public Control<GroupBoxPeer> {
 public:
  explicit GroupBoxPeerImpl(WindowControl& parent) : Control<GroupBoxPeer>(parent.SharedContext(), &parent) {
    Attach(CreateChild(Context(), "BUTTON", BS_GROUPBOX));
    OrderWindows(Context());
  }

  bool IsContainer() const override { return true; }
  void SetCaption(const std::string& caption) override {
    SetWindowTextA(handle_, caption.c_str());
    if (!Context().LaidOut) return;
    // The old caption's pixels beyond the new one's belong to the form's face.
    RECT area;
    GetWindowRect(handle_, &area);
    MapWindowPoints(nullptr, Context().Window, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(Context().Window, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
};

class EditPeerImpl : public Control<EditPeer> {
 public:
  EditPeerImpl(WindowControl& parent, EditEvents& events)
      : Control<EditPeer>(parent.SharedContext(), &parent), events_(events) {
    Attach(CreateChild(Context(), "EDIT", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL));
    color_ = clWindow;
    hasColor_ = true;
    OrderWindows(Context());
  }

  bool TakesFocus() const override { return true; }
  void Command(WORD notification) override {
    if (notification != EN_CHANGE || settingText_) return;
    const int length = GetWindowTextLengthA(handle_);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(handle_, text.data(), length + 1)));
    Guarded([&] { events_.TextEdited(text); });
  }
  void SetText(const std::string& text) override {
    // The class library's own change is no edit by the user.
    settingText_ = true;
    SetWindowTextA(handle_, text.c_str());
    settingText_ = false;
  }
  void SetReadOnly(bool readOnly) override { SendMessageA(handle_, EM_SETREADONLY, readOnly, 0); }
  void SetAutoSelect(bool autoSelect) override { autoSelect_ = autoSelect; }
  bool AutoSelect() const { return autoSelect_; }

 private:
  EditEvents& events_;
  bool settingText_ = false;
  bool autoSelect_ = true;
};

// ---------------------------------------------------------------------------
// The form

class FormPeerImpl;
std::vector<FormPeerImpl*> liveForms;

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterFormClass() {
  // The program's icon resource, until the class library gives the application's.
  static const bool registered =
      RegisterWindowClass(kFormClass, FormProcedure, nullptr, LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
  if (!registered) throw std::runtime_error("the system refused the form's window class");
}

class FormPeerImpl : public Control<FormPeer> {
 public:
  FormPeerImpl(FormEvents& events) : Control<FormPeer>(std::make_shared<FormContext>(), nullptr), events_(events) {
    RegisterFormClass();
    HWND window = CreateWindowExA(0, kFormClass, "", StyleOf(BorderStyle::Sizeable), CW_USEDEFAULT, CW_USEDEFAULT,
                                  100, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    Attach(window);
    Context().Window = window;
    if (formsIcon) SendIcon(formsIcon);
    liveForms.push_back(this);
  }
  ~FormPeerImpl() override {
    liveForms.erase(std::remove(liveForms.begin(), liveForms.end(), this), liveForms.end());
    // The controls' windows go with the form's; their peers may outlive it.
    for (WindowControl* peer : Context().Peers)
      if (peer != this) SetWindowLongPtrA(peer->Handle(), GWLP_USERDATA, 0);
    SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
    for (auto& [color, brush] : Context().Brushes) DeleteObject(brush);
    Context().Brushes.clear();
  }

  bool IsContainer() const override { return true; }

  void Apply() override {
    if (!Context().LaidOut) return;
    const SIZE outer = OuterSize();
    SetWindowPos(handle_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Forms show through Show and Hide; their Visible flag is the class library's.
  void SetVisible(bool) override {}
  void SetEnabled(bool) override {}
  void SetColor(TColor color) override {
    Control<FormPeer>::SetColor(color);
    if (Context().LaidOut) RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }

  void SetCaption(const std::string& caption) override { SetWindowTextA(handle_, caption.c_str()); }
  void SetClientSize(int width, int height) override {
    clientWidth_ = width;
    clientHeight_ = height;
    Apply();
  }
  void SetBorderStyle(BorderStyle style) override {
    borderStyle_ = style;
    if (!Context().LaidOut) return;
    SetWindowLongPtrA(handle_, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(style)));
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Apply();
  }
  void SetPosition(Position position) override { position_ = position; }
  void SetMetrics(const FormMetrics& metrics) override {
    designedPixelsPerInch_ = metrics.PixelsPerInch > 0 ? metrics.PixelsPerInch : 96;
    if (Context().LaidOut) Rescale(MonitorPixelsPerInch(handle_));
  }

  void Show() override {
    if (!Context().LaidOut) LayOut();
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
    UpdateWindow(handle_);
    if (HWND target = FocusTarget(Context())) {
      SetFocus(target);
      SelectIfAutoSelect(target);
    }
  }
  void Hide() override { ShowWindow(handle_, SW_HIDE); }
  void Repaint() override {
    // Drawn now, from inside a handler: WM_PAINT is sent to each window
    // directly, and no input is read or dispatched.
    if (!IsWindowVisible(handle_)) return;
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }

  HWND WindowHandle() const { return handle_; }

  void SendIcon(HICON icon) {
    SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }

  LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND:
        if (lParam)
          if (WindowControl* control = FromHandle(reinterpret_cast<HWND>(lParam))) control->Command(HIWORD(wParam));
        return 0;
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
        if (WindowControl* control = FromHandle(reinterpret_cast<HWND>(lParam)))
          return reinterpret_cast<LRESULT>(control->PrepareColours(reinterpret_cast<HDC>(wParam)));
        break;
      case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(handle_, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, Context().Brush(FaceColor()));
        return 1;
      }
      case WM_CLOSE:
        Guarded([this] { events_.CloseRequested(); });
        return 0;
      case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
          HWND focus = GetFocus();
          if (focus && GetParent(focus) == handle_) Context().LastFocus = focus;
          return 0;
        }
        if (HWND target = FocusTarget(Context())) SetFocus(target);
        return 0;
      case WM_SETFOCUS:
        if (HWND target = FocusTarget(Context())) SetFocus(target);
        return 0;
      case kDpiChangedMessage: {
        Rescale(HIWORD(wParam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
    }
    return DefWindowProcA(handle_, message, wParam, lParam);
  }

 private:
  static DWORD StyleOf(BorderStyle style) {
    return style == BorderStyle::Dialog ? (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)
                                        : WS_OVERLAPPEDWINDOW;
  }

  void Rescale(int pixelsPerInch) {
    Context().Scale = ScaleFor(pixelsPerInch);
    Apply();
    ApplyAll(Context());
  }
  double ScaleFor(int pixelsPerInch) const {
    return static_cast<double>(pixelsPerInch > 0 ? pixelsPerInch : 96) / designedPixelsPerInch_;
  }

  // The size of the window around the client area, in its frame.
  SIZE OuterSize() const {
    RECT outer{0, 0, std::max(1, Scaled(clientWidth_, Context().Scale)),
               std::max(1, Scaled(clientHeight_, Context().Scale))};
    AdjustWindowRectEx(&outer, StyleOf(borderStyle_), FALSE, 0);
    return {outer.right - outer.left, outer.bottom - outer.top};
  }

  // The first show lays the form out: its frame, its scale for the monitor
  // it is on, its size and first place in one move, then its controls.
  void LayOut() {
    const DWORD style = StyleOf(borderStyle_);
    const bool frameChanged = style != StyleOf(BorderStyle::Sizeable);
    if (frameChanged) SetWindowLongPtrA(handle_, GWL_STYLE, static_cast<LONG_PTR>(style));
    Context().Scale = ScaleFor(MonitorPixelsPerInch(handle_));
    Context().LaidOut = true;
    const SIZE outer = OuterSize();
    const POINT place = FirstPlace(outer);
    SetWindowPos(handle_, nullptr, place.x, place.y, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (frameChanged ? SWP_FRAMECHANGED : 0));
    ApplyAll(Context());
    OrderWindows(Context());
  }

  // The first place: the designed one, or centred on the work area of the
  // monitor the form is on, never left of or above its corner.
  POINT FirstPlace(SIZE outer) const {
    if (position_ != Position::ScreenCenter) return {bounds_.Left, bounds_.Top};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(handle_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    return {work.left + std::max(0L, (work.right - work.left - outer.cx) / 2),
            work.top + std::max(0L, (work.bottom - work.top - outer.cy) / 2)};
  }

  static void SelectIfAutoSelect(HWND control) {
    auto* edit = dynamic_cast<EditPeerImpl*>(FromHandle(control));
    if (edit && edit->AutoSelect()) SendMessageA(control, EM_SETSEL, 0, -1);
  }

  FormEvents& events_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int designedPixelsPerInch_ = 96;
  BorderStyle borderStyle_ = BorderStyle::Sizeable;
  Position position_ = Position::Designed;
};

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = dynamic_cast<FormPeerImpl*>(WindowControl::FromHandle(window));
  if (!form) return DefWindowProcA(window, message, wParam, lParam);
  return form->Receive(message, wParam, lParam);
}

}  // namespace

std::unique_ptr<FormPeer> MakeFormPeer(const std::string& /*name*/, FormEvents& events) {
  return std::make_unique<FormPeerImpl>(events);
}

std::unique_ptr<ButtonPeer> MakeButtonPeer(ContainerPeer& parent, const std::string& /*name*/,
                                           ButtonEvents& events) {
  return std::make_unique<ButtonPeerImpl>(ControlOf(parent), events);
}

std::unique_ptr<GroupBoxPeer> MakeGroupBoxPeer(ContainerPeer& parent, const std::string& /*name*/) {
  return std::make_unique<GroupBoxPeerImpl>(ControlOf(parent));
}

std::unique_ptr<EditPeer> MakeEditPeer(ContainerPeer& parent, const std::string& /*name*/, EditEvents& events) {
  return std::make_unique<EditPeerImpl>(ControlOf(parent), events);
}

void SetFormsIcon(HICON icon) {
  formsIcon = icon;
  for (FormPeerImpl* form : liveForms) form->SendIcon(icon);
}

bool IsFormWindow(HWND window) {
  return std::any_of(liveForms.begin(), liveForms.end(),
                     [window](FormPeerImpl* form) { return form->WindowHandle() == window; });
}

}  // namespace vcl::win32window
