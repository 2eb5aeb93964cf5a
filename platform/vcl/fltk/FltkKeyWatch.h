// The keys of the program's windows seen on an X connection and a thread
// of their own, so that a screen reader's commands work while the window
// reads no input (a copy that blocks for as long as a slow medium takes):
// each key is offered to the screen readers as the X server sends it, and
// the window, when it comes to the key, drops the ones they took. Internal
// to the FLTK backend's accessibility host.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/atk/AccessibleText.h"

union _XEvent;

namespace vcl::fltk {

// The key as the X server sent it: its keysym with the modifiers applied,
// the state before it, the hardware code and the server's time; text, the
// UTF-8 it types, where the caller knows it better.
atk::KeyStroke KeyStrokeOf(const _XEvent& event);

class KeyWatch {
 public:
  // Asks the screen readers, from the watch's thread; true where one took the key.
  using Offer = std::function<bool(const atk::KeyStroke&)>;

  // A connection to the display the window is on, and a thread reading it;
  // nullptr where either cannot be had (the window then offers its keys itself).
  static std::unique_ptr<KeyWatch> Start(const std::string& displayName, Offer offer);
  ~KeyWatch();
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;

  // From the loop: the program's shown windows (X ids), whose keys are watched.
  void Watch(const std::vector<unsigned long>& windows);
  // From the loop, for a key it is about to hand to a window: whether a
  // screen reader took it. A key the watch has not seen (a window not yet
  // watched) is offered from here.
  bool Taken(const atk::KeyStroke& key);

  struct Shared;

 private:
  explicit KeyWatch(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace vcl::fltk
