// The form and its controls as real windows: the form a top-level window of
// its own class, its controls the system's BUTTON and EDIT windows. Every
// control is a child of the form's window, whatever its container in the
// class library, so that the form's window procedure hears every control's
// notifications and colours it; a group box is drawn beneath its controls.
//
// The windows are made when the form first shows, each with its final
// frame, place, text, font and state. Till then the peers only keep what the
// class library tells them: every change to a window is a call into the
// system, several under Wine, and making the windows early and then
// changing them doubled the program's start-up there.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/vcl/Accessibility.h"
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
  HWND Window = nullptr;  // none until the form first shows
  double Scale = 1.0;
  std::vector<WindowControl*> Peers;
  std::map<TColor, HBRUSH> Brushes;  // deleted with the form
  HWND LastFocus = nullptr;

  HBRUSH Brush(TColor color) {
    HBRUSH& brush = Brushes[color];
    if (!brush) brush = CreateSolidBrush(ToColorRef(color));
    return brush;
  }
};

void OrderWindows(const FormContext& context);

HICON formsIcon = nullptr;
// The forms' icon the window class was registered with: a form's window
// made while it holds needs no icon of its own.
HICON classIcon = nullptr;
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

  // Makes the control's window in the form's, as the class library last
  // described it: in its place, with its text, font and state.
  void Create() {
    const RECT place = Place();
    const bool enabled = EffectivelyEnabled();
    const bool visible = EffectivelyVisible();
    const DWORD style =
        WS_CHILD | WS_CLIPSIBLINGS | Style() | (enabled ? 0 : WS_DISABLED) | (visible ? WS_VISIBLE : 0);
    Attach(CreateWindowExA(0, WindowClass(), text_.c_str(), style, place.left, place.top, place.right, place.bottom,
                           context_->Window, nullptr, GetModuleHandleA(nullptr), nullptr));
    placeApplied_ = place;
    enabledApplied_ = enabled;
    visibleApplied_ = visible;
    ApplyFont();
    Created();
  }

  // Places, sizes, styles, enables and shows the window as the class
  // library said; what the window already has is not asked again.
  virtual void Apply() {
    if (!parent_ || !handle_) return;
    const RECT place = Place();
    if (place.left != placeApplied_.left || place.top != placeApplied_.top || place.right != placeApplied_.right ||
        place.bottom != placeApplied_.bottom) {
      SetWindowPos(handle_, nullptr, place.left, place.top, place.right, place.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
      placeApplied_ = place;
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
  // The system's window class of the control and its own styles.
  virtual const char* WindowClass() const { return ""; }
  virtual DWORD Style() const { return 0; }
  // Called once the control's window is made.
  virtual void Created() {}

  // The text a control's window is made with, or now shows.
  void SetShownText(const std::string& text) {
    text_ = text;
    if (handle_) ::SetWindowTextA(handle_, text.c_str());
  }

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
  // Left, top, width and height in the form's client area, in pixels.
  RECT Place() const {
    int left = 0, top = 0;
    Origin(left, top);
    const double scale = context_->Scale;
    return {Scaled(left, scale), Scaled(top, scale), Scaled(bounds_.Width, scale), Scaled(bounds_.Height, scale)};
  }
  // A control added to a form already shown gets its window at once.
  void CreateIfFormShown() {
    if (!context_->Window) return;
    Create();
    OrderWindows(*context_);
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
  std::string text_;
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
  // whether it is enabled, whether it shows.
  RECT placeApplied_{};
  bool enabledApplied_ = false;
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
// order, the group boxes beneath every control (the last made lowest).
void OrderWindows(const FormContext& context) {
  if (!context.Window) return;
  std::vector<HWND> wanted;
  for (WindowControl* leaf : LeavesInTabOrder(context)) wanted.push_back(leaf->Handle());
  for (auto peer = context.Peers.rbegin(); peer != context.Peers.rend(); ++peer)
    if ((*peer)->IsContainer() && (*peer)->Parent()) wanted.push_back((*peer)->Handle());
  std::vector<HWND> now;
  for (HWND child = GetWindow(context.Window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    now.push_back(child);
  if (now == wanted) return;
  HWND previous = HWND_TOP;
  for (HWND window : wanted) {
    SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
  }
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

// The control of the form holding the focus, where one can.
WindowControl* FocusedControl(const FormContext& context, HWND focus) {
  if (!focus || GetAncestor(focus, GA_ROOT) != context.Window || focus == context.Window) return nullptr;
  WindowControl* control = WindowControl::FromHandle(focus);
  return control && control->Parent() && control->CanFocus() ? control : nullptr;
}

void ApplyAll(FormContext& context) {
  if (!context.Window) return;
  // A control that can no longer take the focus hands it on before it is
  // disabled or hidden, to the first control in tab order that can take it,
  // as on Linux: the focus goes straight to a control shown, never through
  // nowhere, where disabling the focused window would leave it (and Wine
  // raises no focus event for a focus that comes from nowhere).
  HWND focus = GetFocus();
  const bool focusInForm = focus && GetAncestor(focus, GA_ROOT) == context.Window;
  auto handOn = [&context, focus] {
    if (context.LastFocus == focus) context.LastFocus = nullptr;
    if (HWND target = FocusTarget(context)) SetFocus(target);
  };
  if (focusInForm && focus != context.Window && !FocusedControl(context, focus)) handOn();
  for (WindowControl* peer : context.Peers) peer->Apply();
  // Where the system moved it all the same (the control it was handed to
  // could take it only once applied), it is handed on now.
  if (focusInForm && GetFocus() != focus && !FocusedControl(context, GetFocus())) handOn();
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

WindowControl& ControlOf(ContainerPeer& parent) {
  auto* control = dynamic_cast<WindowControl*>(&parent);
  if (!control) throw std::invalid_argument("a control's parent is not a Win32 window container");
  return *control;
}

class ButtonPeerImpl : public Control<ButtonPeer> {
 public:
  ButtonPeerImpl(WindowControl& parent, ButtonEvents& events)
      : Control<ButtonPeer>(parent.SharedContext(), &parent), events_(events) {
    CreateIfFormShown();
  }

  bool TakesFocus() const override { return true; }
  void Command(WORD notification) override {
    if (notification == BN_CLICKED) Guarded([this] { events_.Clicked(); });
  }
  void SetCaption(const std::string& caption) override { SetShownText(caption); }

 private:
  const char* WindowClass() const override { return "BUTTON"; }
  DWORD Style() const override { return WS_TABSTOP | BS_PUSHBUTTON; }

  ButtonEvents& events_;
};

// A group box draws its caption in its font's colour on its own face: the
// form answers its WM_CTLCOLORSTATIC so (the classic control, which this
// program uses, honours it).
class GroupBoxPeerImpl : public Control<GroupBoxPeer> {
 public:
  explicit GroupBoxPeerImpl(WindowControl& parent) : Control<GroupBoxPeer>(parent.SharedContext(), &parent) {
    CreateIfFormShown();
  }

  bool IsContainer() const override { return true; }
  void SetCaption(const std::string& caption) override {
    SetShownText(caption);
    if (!handle_) return;
    // The old caption's pixels beyond the new one's belong to the form's face.
    RECT area;
    GetWindowRect(handle_, &area);
    MapWindowPoints(nullptr, Context().Window, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(Context().Window, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }

 private:
  const char* WindowClass() const override { return "BUTTON"; }
  DWORD Style() const override { return BS_GROUPBOX; }
};

LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC systemEditProcedure = nullptr;

class EditPeerImpl : public Control<EditPeer> {
 public:
  EditPeerImpl(WindowControl& parent, std::string name, EditEvents& events)
      : Control<EditPeer>(parent.SharedContext(), &parent), name_(std::move(name)), events_(events) {
    color_ = clWindow;
    hasColor_ = true;
    CreateIfFormShown();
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
    SetShownText(text);
    settingText_ = false;
  }
  void SetReadOnly(bool readOnly) override {
    readOnly_ = readOnly;
    if (handle_) SendMessageA(handle_, EM_SETREADONLY, readOnly, 0);
  }
  void SetAutoSelect(bool autoSelect) override { autoSelect_ = autoSelect; }
  bool AutoSelect() const { return autoSelect_; }

  // The system names an edit by the label before it in Z order, and the
  // group box is beneath every control: the edit is named as the class
  // library names it, by its label.
  AccessibleAnswer Accessible() const {
    const AccessibleTree* tree = AttachedAccessibility();
    const AccessibleNode* node = tree ? tree->FindKey(name_) : nullptr;
    if (!node || node->LabelledBy == kNoAccessible) return {};
    return {.Name = node->Name, .Role = 0};
  }

 private:
  const char* WindowClass() const override { return "EDIT"; }
  DWORD Style() const override { return WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (readOnly_ ? ES_READONLY : 0); }
  void Created() override {
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProcedure)));
    if (previous != EditProcedure) systemEditProcedure = previous;
  }

  std::string name_;
  EditEvents& events_;
  bool readOnly_ = false;
  bool settingText_ = false;
  bool autoSelect_ = true;
};

// The system's edit, answering MSAA clients with its name.
LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETOBJECT)
    if (auto* edit = dynamic_cast<EditPeerImpl*>(WindowControl::FromHandle(window))) {
      LRESULT answer = 0;
      Guarded([&] { answer = AnswerAccessibleObject(window, wParam, lParam, edit->Accessible()); });
      if (answer) return answer;
    }
  return CallWindowProcA(systemEditProcedure, window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The form

class FormPeerImpl;
std::vector<FormPeerImpl*> liveForms;

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterFormClass() {
  // The forms' icon, large and small as a form shows it, else the program's
  // icon resource.
  static const bool registered = [] {
    if (!formsIcon)
      return RegisterWindowClass(kFormClass, FormProcedure, nullptr, LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
    classIcon = formsIcon;
    return RegisterWindowClass(kFormClass, FormProcedure, nullptr, formsIcon, formsIcon);
  }();
  if (!registered) throw std::runtime_error("the system refused the form's window class");
}

class FormPeerImpl : public Control<FormPeer> {
 public:
  FormPeerImpl(FormEvents& events) : Control<FormPeer>(std::make_shared<FormContext>(), nullptr), events_(events) {
    RegisterFormClass();
    liveForms.push_back(this);
  }
  ~FormPeerImpl() override {
    liveForms.erase(std::remove(liveForms.begin(), liveForms.end(), this), liveForms.end());
    if (handle_) {
      // The controls' windows go with the form's; their peers may outlive it.
      for (WindowControl* peer : Context().Peers)
        if (peer != this && peer->Handle()) SetWindowLongPtrA(peer->Handle(), GWLP_USERDATA, 0);
      SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
      DestroyWindow(handle_);
    }
    for (auto& [color, brush] : Context().Brushes) DeleteObject(brush);
    Context().Brushes.clear();
  }

  bool IsContainer() const override { return true; }

  void Apply() override {
    if (!handle_) return;
    const SIZE outer = OuterSize();
    SetWindowPos(handle_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Forms show through Show and Hide; their Visible flag is the class library's.
  void SetVisible(bool) override {}
  void SetEnabled(bool) override {}
  void SetColor(TColor color) override {
    Control<FormPeer>::SetColor(color);
    if (handle_) RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }

  void SetCaption(const std::string& caption) override { SetShownText(caption); }
  void SetClientSize(int width, int height) override {
    clientWidth_ = width;
    clientHeight_ = height;
    Apply();
  }
  void SetBorderStyle(BorderStyle style) override {
    borderStyle_ = style;
    if (!handle_) return;
    SetWindowLongPtrA(handle_, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(style)));
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Apply();
  }
  void SetPosition(Position position) override { position_ = position; }
  void SetMetrics(const FormMetrics& metrics) override {
    designedPixelsPerInch_ = metrics.PixelsPerInch > 0 ? metrics.PixelsPerInch : 96;
    if (handle_) Rescale(MonitorPixelsPerInch(handle_));
  }

  void Show() override {
    if (!handle_) CreateWindows();
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
    UpdateWindow(handle_);
    if (HWND target = FocusTarget(Context())) {
      SetFocus(target);
      SelectIfAutoSelect(target);
    }
  }
  void Hide() override {
    if (handle_) ShowWindow(handle_, SW_HIDE);
  }
  void Repaint() override {
    // Drawn now, from inside a handler: WM_PAINT is sent to each window
    // directly, and no input is read or dispatched.
    if (!IsWindowVisible(handle_)) return;
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }

  HWND WindowHandle() const { return handle_; }

  void SendIcon(HICON icon) {
    if (!handle_) return;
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

  // The first show makes the windows: the form's in its frame, sized for
  // the monitor it is on and in its first place, then its controls'.
  void CreateWindows() {
    // Sized first for the system's density, its first monitor's, which
    // is where a centred form goes.
    Context().Scale = ScaleFor(SystemPixelsPerInch());
    SIZE outer = OuterSize();
    POINT place = FirstPlace(outer);
    Attach(CreateWindowExA(0, kFormClass, text_.c_str(), StyleOf(borderStyle_), place.x, place.y, outer.cx, outer.cy,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    Context().Window = handle_;
    if (formsIcon && formsIcon != classIcon) SendIcon(formsIcon);
    // The monitor's own density where it differs: a designed place on
    // another monitor, or the scale changed since the session began.
    if (const double scale = ScaleFor(MonitorPixelsPerInch(handle_)); scale != Context().Scale) {
      Context().Scale = scale;
      outer = OuterSize();
      place = FirstPlace(outer);
      SetWindowPos(handle_, nullptr, place.x, place.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // In the windows' order (OrderWindows), so that it holds as they are made.
    for (WindowControl* leaf : LeavesInTabOrder(Context())) leaf->Create();
    for (auto peer = Context().Peers.rbegin(); peer != Context().Peers.rend(); ++peer)
      if ((*peer)->IsContainer() && (*peer)->Parent()) (*peer)->Create();
    OrderWindows(Context());
  }

  // The first place: the designed one, or centred on the work area of the
  // monitor the form is on (the first, before it has a window), never left
  // of or above its corner.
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

std::unique_ptr<EditPeer> MakeEditPeer(ContainerPeer& parent, const std::string& name, EditEvents& events) {
  return std::make_unique<EditPeerImpl>(ControlOf(parent), name, events);
}

void SetFormsIcon(HICON icon) {
  formsIcon = icon;
  for (FormPeerImpl* form : liveForms) form->SendIcon(icon);
}

bool IsFormClassIcon(HICON icon) { return icon && icon == classIcon; }

bool IsFormWindow(HWND window) {
  if (!window) return false;
  return std::any_of(liveForms.begin(), liveForms.end(),
                     [window](FormPeerImpl* form) { return form->WindowHandle() == window; });
}

}  // namespace vcl::win32window
