// The tab order of one form's peers, as every display backend walks it: a
// container's children by TabOrder, those with the same TabOrder in the order
// of their creation, a container standing for its children in turn.
#pragma once

#include <algorithm>
#include <vector>

namespace vcl {

// Peer offers Parent() (null for the form), TabOrder() and CreationIndex().
template <typename Peer>
std::vector<Peer*> ChildrenInTabOrder(const std::vector<Peer*>& peers, const Peer* parent) {
  std::vector<Peer*> children;
  for (Peer* peer : peers)
    if (peer->Parent() == parent) children.push_back(peer);
  std::stable_sort(children.begin(), children.end(), [](Peer* a, Peer* b) {
    if (a->TabOrder() != b->TabOrder()) return a->TabOrder() < b->TabOrder();
    return a->CreationIndex() < b->CreationIndex();
  });
  return children;
}

// The controls under the form (its peer without a parent) that hold no
// others, in tab order; isContainer tells a peer that holds others.
template <typename Peer, typename IsContainer>
std::vector<Peer*> LeavesInTabOrder(const std::vector<Peer*>& peers, IsContainer isContainer) {
  std::vector<Peer*> leaves;
  auto collect = [&](auto& self, const Peer* parent) -> void {
    for (Peer* child : ChildrenInTabOrder<Peer>(peers, parent)) {
      if (isContainer(*child))
        self(self, child);
      else
        leaves.push_back(child);
    }
  };
  const Peer* form = nullptr;
  for (Peer* peer : peers)
    if (!peer->Parent()) form = peer;
  if (form) collect(collect, form);
  return leaves;
}

}  // namespace vcl
