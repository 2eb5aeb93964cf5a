// Which focus events the FLTK backend takes for its window's activation,
// fed as the X server sends them: no display is needed.
#include <optional>

#include <gtest/gtest.h>

#include "platform/vcl/fltk/FltkStyle.h"

// Last: X11's macros (None, Bool, ...) would rename GoogleTest's names.
#include <X11/Xlib.h>

namespace {

using vcl::fltk::Activation;
using vcl::fltk::ActivationChangeOf;

// An arbitrary window id, checked at the end to be carried into the result unchanged.
constexpr Window kWindow = 0x2a00007;

// The event is value-initialized, so every field not set here is zero. In Xlib's XEvent union,
// xfocus.type shares its place with type, which lets the same helper build the KeyPress row.
XEvent FocusEvent(int type, int mode, int detail) {
  XEvent event{};
  event.xfocus.type = type;
  event.xfocus.window = kWindow;
  event.xfocus.mode = mode;
  event.xfocus.detail = detail;
  return event;
}

// The rows require FocusIn and FocusOut in Normal or WhileGrabbed mode, with Nonlinear or Ancestor
// detail, to change the activation. Inferior, Pointer, PointerRoot and DetailNone details, Grab
// and Ungrab modes, and other event types give nothing.
TEST(ActivationChange, TakesTheWindowManagersFocusChangesAndIgnoresInnerMovesAndGrabs) {
  const struct {
    const char* name;
    XEvent event;
    std::optional<Activation> expected;
  } rows[] = {
      {"the window manager gives the window the focus", FocusEvent(FocusIn, NotifyNormal, NotifyNonlinear),
       Activation::Active},
      {"the focus comes from the frame around the window", FocusEvent(FocusIn, NotifyNormal, NotifyAncestor),
       Activation::Active},
      {"another program's window takes the focus", FocusEvent(FocusOut, NotifyNormal, NotifyNonlinear),
       Activation::Inactive},
      {"the focus goes to the frame around the window", FocusEvent(FocusOut, NotifyNormal, NotifyAncestor),
       Activation::Inactive},
      {"the focus is given while the window manager holds the keyboard",
       FocusEvent(FocusIn, NotifyWhileGrabbed, NotifyNonlinear), Activation::Active},
      {"the focus moves into a window inside", FocusEvent(FocusOut, NotifyNormal, NotifyInferior), std::nullopt},
      {"the focus comes back from a window inside", FocusEvent(FocusIn, NotifyNormal, NotifyInferior),
       std::nullopt},
      {"the window manager grabs the keyboard (a window switcher)",
       FocusEvent(FocusOut, NotifyGrab, NotifyNonlinear), std::nullopt},
      {"the window manager lets the keyboard go", FocusEvent(FocusIn, NotifyUngrab, NotifyNonlinear),
       std::nullopt},
      {"the focus follows the pointer into the window", FocusEvent(FocusIn, NotifyNormal, NotifyPointer),
       std::nullopt},
      {"the focus is set to the pointer's root", FocusEvent(FocusOut, NotifyNormal, NotifyPointerRoot),
       std::nullopt},
      {"the focus is set to no window", FocusEvent(FocusOut, NotifyNormal, NotifyDetailNone), std::nullopt},
      {"a key press is no focus event", FocusEvent(KeyPress, NotifyNormal, NotifyNonlinear), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto change = ActivationChangeOf(&row.event);
    // ASSERT stops the test on a mismatch, before the optional is dereferenced below.
    ASSERT_EQ(change.has_value(), row.expected.has_value());
    if (!change) continue;
    EXPECT_EQ(change->Change, *row.expected);
    EXPECT_EQ(change->Window, kWindow);
  }
}

}  // namespace
