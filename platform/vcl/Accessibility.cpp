/*
 * Keeps a tree of accessible objects keyed by number, with an application node at its root, and
 * tells one listener of each change (children, names, text, states, caret, focus, windows) for
 * nodes attached under that root. Requests from assistive tools (clicks, text edits, selections)
 * are not run at once: they are queued and run later by RunPending, and each is checked again
 * then, so a target that has gone, been hidden or disabled, or sits behind a modal alert is
 * refused and noted in ignored_. AccessibleDialog builds an alert's subtree apart, attaches it in
 * one step and removes it when destroyed. Snapshot and Describe render the tree and its events as
 * text.
 */
#include "platform/vcl/Accessibility.h"

#include <algorithm>
#include <utility>

#include "platform/vcl/Utf8.h"

namespace vcl {

// ---------------------------------------------------------------------------
// AccessibleRequests

void AccessibleRequests::Post(Request request) {
  queue_.push_back(std::move(request));
  // The owner can use the wake-up callback to arrange a later RunPending.
  if (wakeUp_) wakeUp_();
}

void AccessibleRequests::RunPending() {
  std::deque<Request> due;
  // Swapping first means a request posted while these run lands in the fresh queue and waits for
  // the next RunPending, and the loop never walks a deque that is still growing.
  due.swap(queue_);
  for (Request& request : due) request();
}

// ---------------------------------------------------------------------------
// AccessibleTree

namespace {

// This order is the order in which Snapshot writes the states.
constexpr AccessibleState kAllStates[] = {
    AccessibleState::Enabled, AccessibleState::Visible, AccessibleState::Focusable,
    AccessibleState::Focused, AccessibleState::Editable, AccessibleState::Active,
    AccessibleState::Modal,   AccessibleState::Default,
};

std::string_view RoleName(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Application: return "application";
    case AccessibleRole::Frame: return "frame";
    case AccessibleRole::Panel: return "panel";
    case AccessibleRole::Entry: return "entry";
    case AccessibleRole::PushButton: return "push button";
    case AccessibleRole::Alert: return "alert";
    case AccessibleRole::Label: return "label";
    case AccessibleRole::ProgressBar: return "progress bar";
    case AccessibleRole::Notification: return "notification";
  }
  return "?";
}

std::string_view StateName(AccessibleState state) {
  switch (state) {
    case AccessibleState::Enabled: return "enabled";
    case AccessibleState::Visible: return "visible";
    case AccessibleState::Focusable: return "focusable";
    case AccessibleState::Focused: return "focused";
    case AccessibleState::Editable: return "editable";
    case AccessibleState::Active: return "active";
    case AccessibleState::Modal: return "modal";
    case AccessibleState::Default: return "default";
  }
  return "?";
}

std::string_view KindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::Warning: return "warning";
    case DialogKind::Error: return "error";
    case DialogKind::Information: return "information";
    case DialogKind::Confirmation: return "confirmation";
    case DialogKind::Stop: return "stop";
  }
  return "?";
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// The application node has no parent node, so adding it makes no ChildAdded event.
AccessibleTree::AccessibleTree() { Add(kNoAccessible, AccessibleRole::Application, "Application"); }

bool ShowingAmong(const std::map<AccessibleId, AccessibleNode>& nodes, AccessibleId id) {
  auto find = [&](AccessibleId at) -> const AccessibleNode* {
    auto found = nodes.find(at);
    return found == nodes.end() ? nullptr : &found->second;
  };
  // Climbs from the node to the application, and any ancestor without Visible hides it; the
  // application's own state is not looked at.
  for (const AccessibleNode* node = find(id); node && node->Role != AccessibleRole::Application;
       node = find(node->Parent))
    if (!node->States.Has(AccessibleState::Visible)) return false;
  // A number with no node is not showing.
  return find(id) != nullptr;
}

AccessibleId ActiveWindowAmong(const std::map<AccessibleId, AccessibleNode>& nodes, AccessibleId root) {
  auto top = nodes.find(root);
  if (top == nodes.end()) return kNoAccessible;
  // Only the root's direct children are windows here, and the first active one in child order is
  // returned.
  for (AccessibleId window : top->second.Children)
    if (auto found = nodes.find(window); found != nodes.end() && found->second.States.Has(AccessibleState::Active))
      return window;
  return kNoAccessible;
}

AccessibleId AccessibleTree::ActiveWindow() const { return ActiveWindowAmong(nodes_, Root()); }

const AccessibleNode* AccessibleTree::Find(AccessibleId id) const {
  auto found = nodes_.find(id);
  return found == nodes_.end() ? nullptr : &found->second;
}

AccessibleNode* AccessibleTree::Node(AccessibleId id) {
  auto found = nodes_.find(id);
  return found == nodes_.end() ? nullptr : &found->second;
}

const AccessibleNode* AccessibleTree::FindKey(std::string_view key) const {
  // Scans every node in number order, so with a repeated key the lowest number wins.
  for (const auto& [id, node] : nodes_)
    if (node.Key == key) return &node;
  return nullptr;
}

std::optional<Bounds> AccessibleTree::ScreenBounds(AccessibleId id) const {
  const AccessibleNode* node = Find(id);
  if (!node) return std::nullopt;
  // A live peer's bounds take precedence over the bounds last placed.
  if (node->Peer) return node->Peer->ScreenBounds();
  return node->PlacedBounds;
}

bool AccessibleTree::Showing(AccessibleId id) const { return ShowingAmong(nodes_, id); }

AccessibleId AccessibleTree::WindowOf(AccessibleId id) const {
  for (const AccessibleNode* node = Find(id); node; node = Find(node->Parent))
    if (node->Role == AccessibleRole::Frame || node->Role == AccessibleRole::Alert) return node->Id;
  return kNoAccessible;
}

// Only what hangs from the application is announced: a subtree built apart
// and attached at once is told by the one ChildAdded of its top.
void AccessibleTree::Emit(AccessibleEvent event) {
  // For ChildAdded the node checked is the parent, so adding below a detached parent stays silent,
  // and Attach is what makes the whole subtree heard.
  if (listener_ && Attached(event.Node)) listener_(*this, event);
}

bool AccessibleTree::Attached(AccessibleId id) const { return Within(id, Root()); }

void AccessibleTree::Attach(AccessibleId id, AccessibleId parent) {
  AccessibleNode* node = Node(id);
  AccessibleNode* parentNode = Node(parent);
  // Only a parentless node other than the root can be attached, so a node never gets two parents.
  if (!node || !parentNode || node->Parent != kNoAccessible || id == Root()) return;
  node->Parent = parent;
  parentNode->Children.push_back(id);
  Emit({.Kind = AccessibleEventKind::ChildAdded, .Node = parent, .Related = id,
        .Index = parentNode->Children.size() - 1});
}

AccessibleId AccessibleTree::Add(AccessibleId parent, AccessibleRole role, std::string key) {
  // Numbers only grow, so a removed node's number is never handed out again.
  const AccessibleId id = nextId_++;
  AccessibleNode& node = nodes_[id];
  node.Id = id;
  node.Role = role;
  node.Key = std::move(key);
  node.Parent = parent;
  node.States = {AccessibleState::Enabled, AccessibleState::Visible};
  // Buttons and entries can take the focus, and only entries start editable.
  if (role == AccessibleRole::PushButton || role == AccessibleRole::Entry)
    node.States.Include(AccessibleState::Focusable);
  if (role == AccessibleRole::Entry) node.States.Include(AccessibleState::Editable);
  if (AccessibleNode* parentNode = Node(parent)) {
    parentNode->Children.push_back(id);
    Emit({.Kind = AccessibleEventKind::ChildAdded, .Node = parent, .Related = id,
          .Index = parentNode->Children.size() - 1});
    // A group box names the one edit it holds, as a label does.
    if (role == AccessibleRole::Entry && parentNode->Role == AccessibleRole::Panel &&
        parentNode->LabelFor == kNoAccessible) {
      parentNode->LabelFor = id;
      node.LabelledBy = parent;
      // The entry copies the group's name once; from then on SetName on the group reaches it
      // through Relabel, because LabelFor is now set.
      node.Name = parentNode->Name;
    }
  }
  return id;
}

// The subtree goes at once and is told by its top: destroyed where it is a
// window, then removed from its parent.
void AccessibleTree::Remove(AccessibleId id) {
  AccessibleNode* node = Node(id);
  if (!node || id == Root()) return;
  // Both events go out before anything is erased, while the node still hangs under the root; a
  // detached node's removal is silent.
  if (node->WindowCreated) Emit({.Kind = AccessibleEventKind::WindowDestroyed, .Node = id});
  if (AccessibleNode* parent = Node(node->Parent)) {
    auto place = std::find(parent->Children.begin(), parent->Children.end(), id);
    // The index is taken before the erase, so the listener learns where the child was.
    Emit({.Kind = AccessibleEventKind::ChildRemoved, .Node = parent->Id, .Related = id,
          .Index = static_cast<std::size_t>(place - parent->Children.begin())});
    parent->Children.erase(place);
    if (parent->LabelFor == id) parent->LabelFor = kNoAccessible;
  }
  // Descendants go without events of their own, because the top's ChildRemoved covers them.
  Forget(id);
}

void AccessibleTree::Forget(AccessibleId id) {
  // Children are dropped depth first, and with each node go its focus, action, handlers and
  // remembered focus.
  const std::vector<AccessibleId> children = Node(id)->Children;
  for (AccessibleId child : children) Forget(child);
  if (focused_ == id) focused_ = kNoAccessible;
  actions_.erase(id);
  textHandlers_.erase(id);
  selectionHandlers_.erase(id);
  lastFocused_.erase(id);
  nodes_.erase(id);
}

void AccessibleTree::SetName(AccessibleId id, const std::string& ansi) {
  AccessibleNode* node = Node(id);
  if (!node) return;
  // Button captions lose their '&' mnemonics before conversion, so "&Yes" is named "Yes"; an
  // unchanged name makes no event.
  std::string name = Utf8FromAnsi(node->Role == AccessibleRole::PushButton ? WithoutMnemonics(ansi) : ansi);
  if (name == node->Name) return;
  node->Name = std::move(name);
  Emit({.Kind = AccessibleEventKind::NameChanged, .Node = id});
  if (node->LabelFor != kNoAccessible) Relabel(id);
}

// An object named by its label follows the label's name.
void AccessibleTree::Relabel(AccessibleId label) {
  const AccessibleNode* labelNode = Find(label);
  AccessibleNode* labelled = Node(labelNode->LabelFor);
  if (!labelled || labelled->Name == labelNode->Name) return;
  labelled->Name = labelNode->Name;
  Emit({.Kind = AccessibleEventKind::NameChanged, .Node = labelled->Id});
}

// The change as the span that differs between the old text and the new: what
// went, then what came, so that a screen reader hears only what is new (the
// bar's latest segments, not the whole bar again).
void AccessibleTree::SetText(AccessibleId id, const std::string& ansi) {
  const AccessibleNode* node = Find(id);
  if (!node || node->AnsiText == ansi) return;
  const std::string& old = node->AnsiText;
  std::size_t prefix = 0;
  while (prefix < old.size() && prefix < ansi.size() && old[prefix] == ansi[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < old.size() - prefix && suffix < ansi.size() - prefix &&
         old[old.size() - 1 - suffix] == ansi[ansi.size() - 1 - suffix])
    ++suffix;
  ChangeText(id, ansi, prefix, old.size() - suffix);
  // A caret past a shorter text is at its end, until the control tells where it went.
  if (node->Caret > ansi.size() || node->Anchor > ansi.size()) SetCaret(id, node->Caret, node->Anchor);
}

void AccessibleTree::ReplaceText(AccessibleId id, std::size_t start, std::size_t end, const std::string& ansi) {
  const AccessibleNode* node = Find(id);
  if (!node) return;
  const std::string& old = node->AnsiText;
  // tail is the count of old characters after the replaced span.
  const std::size_t tail = old.size() - std::min(end, old.size());
  // Only a text that is the old one with that span replaced is told so.
  if (start > end || end > old.size() || ansi.size() < start + tail || ansi.compare(0, start, old, 0, start) != 0 ||
      ansi.compare(ansi.size() - tail, tail, old, end, tail) != 0) {
    SetText(id, ansi);
    return;
  }
  // Worked example: old "hello", span [1, 3) and new "hXlo" give tail 2, with "h" and "lo"
  // matching, so the change is "el" to "X" and the caret lands at 4 - 2 = 2.
  ChangeText(id, ansi, start, end);
  // The caret follows what was typed; the control tells the same.
  const std::size_t caret = ansi.size() - tail;
  SetCaret(id, caret, caret);
}

// What went ([start, oldEnd) of the old text), then what came in its place.
void AccessibleTree::ChangeText(AccessibleId id, const std::string& ansi, std::size_t start, std::size_t oldEnd) {
  AccessibleNode* node = Node(id);
  // The old text is taken out first so that the removed span can still be quoted after the node
  // holds the new one.
  const std::string old = std::exchange(node->AnsiText, ansi);
  node->Text = Utf8FromAnsi(ansi);
  const std::size_t removed = oldEnd - start;
  // Whatever is not the kept prefix or kept tail is new: old "abcd", start 2, oldEnd 3 and new
  // "abXYd" give 5 - 1 - 2 = 2 inserted.
  const std::size_t inserted = ansi.size() - (old.size() - oldEnd) - start;
  // Positions count ANSI bytes, while the quoted text is UTF-8.
  if (removed > 0)
    Emit({.Kind = AccessibleEventKind::TextRemoved, .Node = id, .Position = start, .Length = removed,
          .Text = Utf8FromAnsi(std::string_view(old).substr(start, removed))});
  if (inserted > 0)
    Emit({.Kind = AccessibleEventKind::TextInserted, .Node = id, .Position = start, .Length = inserted,
          .Text = Utf8FromAnsi(std::string_view(ansi).substr(start, inserted))});
  // A label's name is its text, so the name event follows the text events.
  if (node->Role == AccessibleRole::Label) SetName(id, ansi);
}

void AccessibleTree::SetState(AccessibleId id, AccessibleState state, bool now) {
  AccessibleNode* node = Node(id);
  // Setting a state it already has is silent.
  if (!node || node->States.Has(state) == now) return;
  if (now)
    node->States.Include(state);
  else
    node->States.Exclude(state);
  Emit({.Kind = AccessibleEventKind::StateChanged, .Node = id, .State = state, .Now = now});
  // A control hidden or disabled loses the focus, and nothing has it until
  // the backend reports where it went.
  const bool blocks = state == AccessibleState::Visible || state == AccessibleState::Enabled;
  // Within counts the node itself, so hiding or disabling the focused node clears the focus too.
  if (blocks && !now && focused_ != kNoAccessible && Within(focused_, id)) {
    const AccessibleId lost = std::exchange(focused_, kNoAccessible);
    Node(lost)->States.Exclude(AccessibleState::Focused);
    Emit({.Kind = AccessibleEventKind::StateChanged, .Node = lost, .State = AccessibleState::Focused, .Now = false});
  }
}

bool AccessibleTree::Within(AccessibleId id, AccessibleId ancestor) const {
  // Walks parents up from the node itself, so a node is within itself.
  for (const AccessibleNode* node = Find(id); node; node = Find(node->Parent))
    if (node->Id == ancestor) return true;
  return false;
}

void AccessibleTree::SetPeer(AccessibleId id, const ControlPeer* peer) {
  if (AccessibleNode* node = Node(id)) node->Peer = peer;
}

void AccessibleTree::SetPlacedBounds(AccessibleId id, const Bounds& bounds) {
  if (AccessibleNode* node = Node(id)) node->PlacedBounds = bounds;
}

void AccessibleTree::SetAlertKind(AccessibleId id, DialogKind kind) {
  if (AccessibleNode* node = Node(id)) node->AlertKind = kind;
}

void AccessibleTree::SetAction(AccessibleId id, std::string name, std::function<void()> run) {
  AccessibleNode* node = Node(id);
  if (!node) return;
  node->Action = std::move(name);
  actions_[id] = std::move(run);
}

void AccessibleTree::SetTextHandler(AccessibleId id, std::function<void(const std::string&)> run) {
  if (Node(id)) textHandlers_[id] = std::move(run);
}

void AccessibleTree::SetSelectionHandler(AccessibleId id, std::function<void(std::size_t, std::size_t)> run) {
  if (Node(id)) selectionHandlers_[id] = std::move(run);
}

void AccessibleTree::SetCaret(AccessibleId id, std::size_t caret, std::size_t anchor) {
  AccessibleNode* node = Node(id);
  if (!node) return;
  // Both ends are clamped to the text's length.
  caret = std::min(caret, node->AnsiText.size());
  anchor = std::min(anchor, node->AnsiText.size());
  auto span = [](std::size_t a, std::size_t b) { return std::pair(std::min(a, b), std::max(a, b)); };
  const auto oldSpan = span(node->Caret, node->Anchor);
  const auto newSpan = span(caret, anchor);
  // An empty selection is none, wherever the caret is.
  const bool selectionChanged = oldSpan != newSpan && (oldSpan.first != oldSpan.second || newSpan.first != newSpan.second);
  const bool caretMoved = node->Caret != caret;
  node->Caret = caret;
  node->Anchor = anchor;
  if (caretMoved) Emit({.Kind = AccessibleEventKind::CaretMoved, .Node = id, .Position = caret});
  if (selectionChanged) Emit({.Kind = AccessibleEventKind::SelectionChanged, .Node = id});
}

void AccessibleTree::SetFont(AccessibleId id, AccessibleFont font) {
  if (AccessibleNode* node = Node(id)) node->Font = std::move(font);
}

void AccessibleTree::SetValue(AccessibleId id, int percent) {
  AccessibleNode* node = Node(id);
  if (!node || node->Value == percent) return;
  node->Value = percent;
  Emit({.Kind = AccessibleEventKind::ValueChanged, .Node = id});
}

void AccessibleTree::WindowShown(AccessibleId window) {
  AccessibleNode* node = Node(window);
  // A window is announced as created once; Remove tells of its destruction only if this flag was
  // set.
  if (!node || node->WindowCreated) return;
  node->WindowCreated = true;
  Emit({.Kind = AccessibleEventKind::WindowCreated, .Node = window});
}

void AccessibleTree::WindowActivated(AccessibleId window) {
  AccessibleNode* node = Node(window);
  if (!node || node->States.Has(AccessibleState::Active)) return;
  // A backend may learn of the new window's activation before the old one's
  // end (a queue read late); a screen reader hears them in order.
  if (const AccessibleId before = ActiveWindow(); before != kNoAccessible) WindowDeactivated(before);
  node->States.Include(AccessibleState::Active);
  Emit({.Kind = AccessibleEventKind::WindowActivated, .Node = window});
  if (focused_ != kNoAccessible && WindowOf(focused_) == window) {
    // When the focus is already inside the window, it is told again so that a screen reader hears
    // where it is.
    Emit({.Kind = AccessibleEventKind::Focus, .Node = focused_});
    return;
  }
  // The focus comes back where the window had it, unless it went elsewhere meanwhile.
  auto last = lastFocused_.find(window);
  std::string why;
  // The remembered object is refocused only if it is still reachable and showing; the reason for a
  // refusal is not kept.
  if (last != lastFocused_.end() && Reachable(last->second, why) && Showing(last->second)) FocusEntered(last->second);
}

// The focus goes with the window: the object that had it in there loses it.
void AccessibleTree::WindowDeactivated(AccessibleId window) {
  AccessibleNode* node = Node(window);
  if (!node || !node->States.Has(AccessibleState::Active)) return;
  node->States.Exclude(AccessibleState::Active);
  AccessibleId lost = kNoAccessible;
  if (focused_ != kNoAccessible && WindowOf(focused_) == window) {
    lost = std::exchange(focused_, kNoAccessible);
    Node(lost)->States.Exclude(AccessibleState::Focused);
    // Remembered per window so that WindowActivated can return the focus here.
    lastFocused_[window] = lost;
  }
  Emit({.Kind = AccessibleEventKind::WindowDeactivated, .Node = window, .Related = lost});
}

void AccessibleTree::FocusEntered(AccessibleId id) {
  AccessibleNode* node = Node(id);
  if (!node || focused_ == id) return;
  const AccessibleId lost = std::exchange(focused_, id);
  if (AccessibleNode* previous = Node(lost)) previous->States.Exclude(AccessibleState::Focused);
  node->States.Include(AccessibleState::Focused);
  // Related names the node that lost the focus, or none.
  Emit({.Kind = AccessibleEventKind::Focus, .Node = id, .Related = lost});
}

void AccessibleTree::WithdrawAnnouncement(AccessibleId window) {
  if (const AccessibleNode* windowNode = Find(window))
    if (const AccessibleNode* status = FindKey(windowNode->Key + ".Status")) Remove(status->Id);
}

void AccessibleTree::Announce(AccessibleId window, const std::string& ansi) {
  const AccessibleNode* windowNode = Find(window);
  if (!windowNode) return;
  const std::string key = windowNode->Key + ".Status";
  WithdrawAnnouncement(window);
  // Built detached, so naming and hiding it make no events; Attach then tells of its addition, and
  // showing it tells of the state change.
  const AccessibleId status = Add(kNoAccessible, AccessibleRole::Notification, key);
  SetName(status, ansi);
  SetState(status, AccessibleState::Visible, false);
  Attach(status, window);
  // Shown once it hangs in the tree, so that a screen reader hears it appear.
  SetState(status, AccessibleState::Visible, true);
}

// A modal alert takes every request while it is shown, as it takes the input.
bool AccessibleTree::Reachable(AccessibleId id, std::string& why) const {
  const AccessibleNode* node = Find(id);
  if (!node) {
    why = "gone";
    return false;
  }
  // Every node from the target up to the application must be both visible and enabled.
  for (const AccessibleNode* on = node; on && on->Role != AccessibleRole::Application; on = Find(on->Parent)) {
    if (!on->States.Has(AccessibleState::Visible)) {
      why = on->Key + " is hidden";
      return false;
    }
    if (!on->States.Has(AccessibleState::Enabled)) {
      why = on->Key + " is disabled";
      return false;
    }
  }
  const AccessibleNode* root = Find(Root());
  // Windows are scanned from the last attached to the first, and the first modal alert met
  // decides: the target is reachable only if it lies inside that alert.
  for (auto window = root->Children.rbegin(); window != root->Children.rend(); ++window) {
    const AccessibleNode* top = Find(*window);
    if (top->Role == AccessibleRole::Alert && top->States.Has(AccessibleState::Modal)) {
      if (WindowOf(id) == top->Id) break;
      why = top->Key + " is modal";
      return false;
    }
  }
  return true;
}

void AccessibleTree::NoteIgnored(std::string_view what, AccessibleId id, const std::string& why) {
  // A node that has gone is named by its number, since it has no key left.
  ignored_.push_back(std::string(what) + " " + (why == "gone" ? std::to_string(id) : Find(id)->Key) + ": " + why);
}

bool AccessibleTree::RequestAction(AccessibleId id) {
  // False only when no action is set now; true means queued, not done, and the check is made again
  // when the request runs.
  if (!actions_.count(id)) return false;
  requests_.Post([this, id] {
    std::string why;
    auto action = actions_.find(id);
    if (!Reachable(id, why) || action == actions_.end()) {
      NoteIgnored("click", id, why);
      return;
    }
    // The action is copied before the call, so an action that removes its node, and with it this
    // map entry, does not destroy the function that is running.
    std::function<void()> run = action->second;
    run();
  });
  return true;
}

bool AccessibleTree::RequestTextChange(AccessibleId id, std::string what,
                                       std::function<std::string(const std::string&)> change) {
  if (!textHandlers_.count(id)) return false;
  requests_.Post([this, id, what = std::move(what), change = std::move(change)] {
    std::string why;
    // An unreachable target already has its reason; a reachable one that is not editable is
    // refused as read-only.
    if (Reachable(id, why) && !Find(id)->States.Has(AccessibleState::Editable)) why = Find(id)->Key + " is read-only";
    auto handler = textHandlers_.find(id);
    if (!why.empty() || handler == textHandlers_.end()) {
      NoteIgnored(what, id, why);
      return;
    }
    std::function<void(const std::string&)> run = handler->second;
    // The change is worked out from the text as it is when the request runs, not when it was made.
    run(change(Find(id)->AnsiText));
  });
  return true;
}

bool AccessibleTree::RequestSetText(AccessibleId id, const std::string& utf8) {
  // The UTF-8 text is converted to ANSI when the request is made.
  return RequestTextChange(id, "set text", [ansi = AnsiFromUtf8(utf8)](const std::string&) { return ansi; });
}

bool AccessibleTree::RequestInsertText(AccessibleId id, std::size_t position, const std::string& utf8) {
  return RequestTextChange(id, "insert text", [position, ansi = AnsiFromUtf8(utf8)](const std::string& text) {
    // A position past the end inserts at the end.
    return std::string(text).insert(std::min(position, text.size()), ansi);
  });
}

bool AccessibleTree::RequestDeleteText(AccessibleId id, std::size_t start, std::size_t end) {
  return RequestTextChange(id, "delete text", [start, end](const std::string& text) {
    // Ends may come in either order and are clamped; for example, start 5 and end 2 on "abcdef"
    // erase [2, 5) and leave "abf".
    const std::size_t from = std::min({start, end, text.size()});
    const std::size_t to = std::min(std::max(start, end), text.size());
    return std::string(text).erase(from, to - from);
  });
}

bool AccessibleTree::RequestSelection(AccessibleId id, std::size_t caret, std::size_t anchor) {
  if (!selectionHandlers_.count(id)) return false;
  requests_.Post([this, id, caret, anchor] {
    std::string why;
    auto handler = selectionHandlers_.find(id);
    if (!Reachable(id, why) || handler == selectionHandlers_.end()) {
      NoteIgnored("select", id, why);
      return;
    }
    std::function<void(std::size_t, std::size_t)> run = handler->second;
    run(caret, anchor);
  });
  return true;
}

std::string AccessibleTree::Snapshot() const {
  std::string out;
  // Writes one line per node, indented two spaces per level, with its states in kAllStates order;
  // the lambda passes itself in so that it can recurse.
  auto write = [&](auto& self, const AccessibleNode& node, std::size_t depth) -> void {
    out += std::string(depth * 2, ' ') + node.Key + " " + std::string(RoleName(node.Role)) + " " + Quoted(node.Name);
    if (node.AlertKind) out += " " + std::string(KindName(*node.AlertKind));
    for (AccessibleState state : kAllStates)
      if (node.States.Has(state)) out += " " + std::string(StateName(state));
    if (node.Role == AccessibleRole::Entry) out += " text=" + Quoted(node.Text);
    if (node.Role == AccessibleRole::ProgressBar) out += " value=" + std::to_string(node.Value);
    if (const AccessibleNode* label = Find(node.LabelledBy)) out += " labelled-by=" + label->Key;
    if (!node.Action.empty()) out += " action=" + node.Action;
    out += "\n";
    for (AccessibleId child : node.Children) self(self, *Find(child), depth + 1);
  };
  write(write, *Find(Root()), 0);
  return out;
}

std::string AccessibleTree::Describe(const AccessibleEvent& event) const {
  auto key = [this](AccessibleId id) {
    const AccessibleNode* node = Find(id);
    // A node already gone is named by its number, and no node at all is named "none".
    return node ? node->Key : id == kNoAccessible ? std::string("none") : std::to_string(id);
  };
  const std::string node = key(event.Node);
  switch (event.Kind) {
    case AccessibleEventKind::ChildAdded: return "add " + key(event.Related) + " to " + node;
    case AccessibleEventKind::ChildRemoved: return "remove " + key(event.Related) + " from " + node;
    // The name is read from the tree when the event is described, so this is the node's name at
    // that time.
    case AccessibleEventKind::NameChanged: return "name " + node + " " + Quoted(Find(event.Node)->Name);
    case AccessibleEventKind::TextRemoved:
      return "text " + node + " -" + std::to_string(event.Position) + " " + Quoted(event.Text);
    case AccessibleEventKind::TextInserted:
      return "text " + node + " +" + std::to_string(event.Position) + " " + Quoted(event.Text);
    case AccessibleEventKind::StateChanged:
      return "state " + node + (event.Now ? " +" : " -") + std::string(StateName(event.State));
    case AccessibleEventKind::Focus: return "focus " + node;
    case AccessibleEventKind::WindowCreated: return "create " + node;
    case AccessibleEventKind::WindowActivated: return "activate " + node;
    case AccessibleEventKind::WindowDeactivated: return "deactivate " + node;
    case AccessibleEventKind::WindowDestroyed: return "destroy " + node;
    case AccessibleEventKind::CaretMoved: return "caret " + node + " " + std::to_string(event.Position);
    case AccessibleEventKind::SelectionChanged: {
      const AccessibleNode* changed = Find(event.Node);
      return "selection " + node + " " + std::to_string(std::min(changed->Caret, changed->Anchor)) + "-" +
             std::to_string(std::max(changed->Caret, changed->Anchor));
    }
    case AccessibleEventKind::ValueChanged: return "value " + node + " " + std::to_string(Find(event.Node)->Value);
  }
  return "?";
}

// ---------------------------------------------------------------------------
// AccessibleDialog

std::string WithoutMnemonics(std::string_view caption) {
  std::string name;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // An '&' is dropped and the character after it kept, so "A&&B" gives "A&B" and a trailing '&'
    // is dropped.
    if (caption[i] == '&' && ++i == caption.size()) break;
    name += caption[i];
  }
  return name;
}

namespace {

// The part's key: "Dialog" for the first dialog shown, "Dialog2" for one shown over it.
std::string DialogKey(const AccessibleTree& tree) {
  std::string key = "Dialog";
  // Counts up from 2 until a key is free: "Dialog", then "Dialog2", then "Dialog3".
  for (int depth = 2; tree.FindKey(key); ++depth) key = "Dialog" + std::to_string(depth);
  return key;
}

}  // namespace

AccessibleDialog::AccessibleDialog(AccessibleTree& tree, Backend& backend, const DialogRequest& request)
    : tree_(tree) {
  const std::string key = DialogKey(tree);
  // The alert is built detached, so its name, states and children make no events until Attach
  // tells of it in one ChildAdded.
  alert_ = tree.Add(kNoAccessible, AccessibleRole::Alert, key);
  tree.SetAlertKind(alert_, request.Kind);
  tree.SetName(alert_, request.Title);
  tree.SetState(alert_, AccessibleState::Modal, true);
  text_ = tree.Add(alert_, AccessibleRole::Label, key + ".Text");
  tree.SetText(text_, request.Text);
  for (const DialogButton& button : request.Buttons) {
    const AccessibleId id = tree.Add(alert_, AccessibleRole::PushButton, key + "." + WithoutMnemonics(button.Caption));
    tree.SetName(id, button.Caption);
    if (button.Result == request.DefaultResult) tree.SetState(id, AccessibleState::Default, true);
    // Each click ends the dialog with that button's result, through a reference to the backend
    // held by the action.
    tree.SetAction(id, "click", [&backend, result = button.Result] { backend.EndDialog(result); });
    buttons_.push_back(id);
  }
  tree.Attach(alert_, tree.Root());
  tree.WindowShown(alert_);
}

// Remove tells of the window's destruction, because the constructor marked it shown.
AccessibleDialog::~AccessibleDialog() { tree_.Remove(alert_); }

void AccessibleDialog::Placed(const DialogPlacement& placement) {
  tree_.SetPlacedBounds(alert_, placement.Window);
  tree_.SetPlacedBounds(text_, placement.Text);
  // Bounds are matched to buttons by index, and any surplus on either side is left out.
  for (std::size_t i = 0; i < buttons_.size() && i < placement.Buttons.size(); ++i)
    tree_.SetPlacedBounds(buttons_[i], placement.Buttons[i]);
}

void AccessibleDialog::Activated() { tree_.WindowActivated(alert_); }

void AccessibleDialog::Deactivated() { tree_.WindowDeactivated(alert_); }

void AccessibleDialog::ButtonFocused(std::size_t index) {
  // An index past the last button is ignored.
  if (index < buttons_.size()) tree_.FocusEntered(buttons_[index]);
}

}  // namespace vcl
