#include "platform/vcl/atk/AccessibleMirror.h"

namespace vcl::atk {

AccessibleMirror AccessibleMirror::Of(const AccessibleTree& tree) {
  AccessibleMirror mirror;
  mirror.Root = tree.Root();
  mirror.Focused = tree.Focused();
  for (const auto& [id, node] : tree.Nodes()) {
    AccessibleNode& copy = mirror.Nodes.emplace(id, node).first->second;
    copy.Peer = nullptr;
    if (const std::optional<Bounds> bounds = tree.ScreenBounds(id)) mirror.ScreenBounds.emplace(id, *bounds);
  }
  return mirror;
}

const AccessibleNode* AccessibleMirror::Find(AccessibleId id) const {
  auto found = Nodes.find(id);
  return found == Nodes.end() ? nullptr : &found->second;
}

bool AccessibleMirror::Showing(AccessibleId id) const { return ShowingAmong(Nodes, id); }

std::optional<Bounds> AccessibleMirror::BoundsOf(AccessibleId id) const {
  auto found = ScreenBounds.find(id);
  if (found == ScreenBounds.end()) return std::nullopt;
  return found->second;
}

AccessibleId AccessibleMirror::ActiveWindow() const { return ActiveWindowAmong(Nodes, Root); }

}  // namespace vcl::atk
