// A copy of the accessible tree, made where the tree lives (the message
// loop's thread) and read where the bus is served (the bridge's thread):
// the nodes as they were at one change, with the screen bounds their peers
// gave then. Nothing in it points back into the class library.
#pragma once

#include <map>
#include <optional>

#include "platform/vcl/Accessibility.h"

namespace vcl::atk {

struct AccessibleMirror {
  std::map<AccessibleId, AccessibleNode> Nodes;  // Peer cleared
  std::map<AccessibleId, Bounds> ScreenBounds;   // where the backend could tell
  AccessibleId Root = 1;
  AccessibleId Focused = kNoAccessible;

  // Made on the tree's own thread.
  static AccessibleMirror Of(const AccessibleTree& tree);

  const AccessibleNode* Find(AccessibleId id) const;
  // Visible with every ancestor up to its window.
  bool Showing(AccessibleId id) const;
  std::optional<Bounds> BoundsOf(AccessibleId id) const;
  AccessibleId ActiveWindow() const;
};

}  // namespace vcl::atk
