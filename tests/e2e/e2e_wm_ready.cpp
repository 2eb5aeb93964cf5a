// Tells whether the window manager of the display answers at once, as it does
// on a desktop that has been up for a while: setup asks it for the frame of
// its window and waits a few milliseconds for the answer, and a window manager
// still busy with its own start (openbox reading its menus) misses that.
//
//   e2e_wm_ready
//       succeeds when the window manager answers _NET_REQUEST_FRAME_EXTENTS
//       within the time setup gives it, or offers no such request; fails
//       (exit 1) where it answered late or not at all; exit 2 without a display
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>

namespace {

// What setup gives a window manager to answer (kRequestAnswerLimit in
// platform/vcl/fltk/FltkX11.cpp).
constexpr std::chrono::milliseconds kAnswerLimit{20};

bool Offers(Display* display, Atom feature) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format,
                         &count, &after, &data) != Success || data == nullptr)
    return false;
  bool found = false;
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == feature;
  XFree(data);
  return found;
}

bool AnsweredInTime(Display* display) {
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  if (!Offers(display, request)) return true;
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  const Window probe = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWEventMask, &attributes);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = probe;
  message.xclient.message_type = request;
  message.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
             &message);
  XFlush(display);
  const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  bool answered = false;
  while (!answered) {
    XEvent event;
    while (!answered && XCheckTypedWindowEvent(display, probe, PropertyNotify, &event))
      answered = event.xproperty.atom == extents;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (answered || left <= 0) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left));
  }
  XDestroyWindow(display, probe);
  return answered;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "e2e_wm_ready: no display\n");
    return 2;
  }
  const bool ready = AnsweredInTime(display);
  XCloseDisplay(display);
  return ready ? 0 : 1;
}
