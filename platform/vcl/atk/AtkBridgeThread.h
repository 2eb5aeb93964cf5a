// The bridge on a thread of its own, so that the accessibility bus is
// answered whatever the tree's thread is doing: a copy that blocks for as
// long as a slow medium takes, a dialog, a repaint. The tree's thread sends
// each change with a copy of the tree; what a screen reader asks to change
// comes back to it, to run on its loop. Toolkit-neutral: the host watches
// RequestDescriptor with its own loop.
#pragma once

#include <memory>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/atk/AccessibleText.h"

namespace vcl::atk {

class AtkBridgeThread {
 public:
  // Starts the thread, which starts the bridge over a copy of the tree; it
  // does not wait for that, as a bus that does not answer would hold the
  // window. nullptr where no thread could be had.
  static std::unique_ptr<AtkBridgeThread> Start(const AccessibleTree& tree);
  // Stops the bridge and its thread, waiting a bounded time for it: a
  // thread held by a bus that does not answer is left to end by itself.
  ~AtkBridgeThread();
  AtkBridgeThread(const AtkBridgeThread&) = delete;
  AtkBridgeThread& operator=(const AtkBridgeThread&) = delete;

  // From the tree's thread: the tree as it is now, and the event that made it so.
  void Publish(const AccessibleTree& tree, const AccessibleEvent& event);
  // The active window and its focus told again.
  void Announce(const AccessibleTree& tree);
  // The key offered to the screen readers' listeners first, waiting for
  // their answer a bounded time; true where one of them took it.
  bool OfferKey(const KeyStroke& key);
  // The bridge did not start, or stopped: the host may let the thread go.
  bool Ended() const;
  // Readable when a screen reader's request waits; RunRequests then hands
  // them to the tree, which runs them on its loop.
  int RequestDescriptor() const;
  void RunRequests(AccessibleTree& tree);

  struct Shared;

 private:
  explicit AtkBridgeThread(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace vcl::atk
