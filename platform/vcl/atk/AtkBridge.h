// The class library's accessible tree on the accessibility bus, through ATK
// and its AT-SPI bridge opened at run time; toolkit-neutral. It lives on a
// thread of its own (AtkBridgeThread), which owns GLib's default context:
// every answer and every signal runs there, over a copy of the tree
// (AccessibleMirror) that the tree's thread sends with each change, and a
// screen reader's requests go back to the tree's thread (Poster). One
// bridge a process.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/atk/AccessibleMirror.h"
#include "platform/vcl/atk/AccessibleText.h"
#include "platform/vcl/atk/AtkLibraries.h"

namespace vcl::atk {

class AtkBridge {
 public:
  // Hands a request to the tree's own thread, which runs it on the tree
  // there; callable from the bridge's thread.
  using Request = std::function<void(AccessibleTree&)>;
  using Poster = std::function<void(Request)>;

  // Opens the libraries and starts the bridge over the copy, with GLib's
  // default context acquired by this thread; nullptr where any step fails
  // (DebugNote says which), leaving nothing started.
  static std::unique_ptr<AtkBridge> Start(AccessibleMirror mirror, Poster post);
  // Stops the bridge: every object told defunct and let go, the listeners
  // dropped, the context released. Nothing of it answers after.
  ~AtkBridge();
  AtkBridge(const AtkBridge&) = delete;
  AtkBridge& operator=(const AtkBridge&) = delete;

  // The tree as it was at an event, and the event, as ATK signals.
  void SetMirror(AccessibleMirror mirror) { mirror_ = std::move(mirror); }
  void OnEvent(const AccessibleEvent& event);
  // The key offered to the screen readers' key listeners first; true where
  // one of them took it, and the window must then not see it.
  bool OfferKey(const KeyStroke& key);
  // The active window and its focus told again, once the bridge knows who listens.
  void Announce();
  // Waits for what the bus asks, or for a wake-up, and answers it.
  void Iterate() { glib_.g_main_context_iteration(context_, TRUE); }
  GMainContext* Context() const { return context_; }
  const GLibApi& GLib() const { return glib_; }
  bool HasKeyListeners() const { return !keyListeners_.empty(); }

  // What the objects' answers reach.
  const AccessibleMirror& Mirror() const { return mirror_; }
  // A screen reader's change, handed to the tree's thread; true once handed.
  bool Ask(Request request) {
    post_(std::move(request));
    return true;
  }
  const AtkApi& Atk() const { return atk_; }
  // The object standing for the node, made when first asked for; nullptr for a node that is gone.
  AtkObject* Object(AccessibleId id);

  struct KeyListener {
    AtkKeySnoopFunc Listener;
    gpointer Data;
  };
  struct EmissionHook {
    guint Signal;
    gulong Hook;
  };
  std::map<guint, KeyListener>& KeyListeners() { return keyListeners_; }
  std::map<guint, EmissionHook>& EmissionHooks() { return emissionHooks_; }
  guint NextListenerId() { return nextListener_++; }

 private:
  AtkBridge(AccessibleMirror mirror, Poster post) : mirror_(std::move(mirror)), post_(std::move(post)) {}
  void Retire(AccessibleId top);
  void NotifyState(AtkObject* object, AccessibleState state, bool now, AccessibleId id);

  AccessibleMirror mirror_;
  Poster post_;
  GLibApi glib_;
  AtkApi atk_;
  GMainContext* context_ = nullptr;
  bool started_ = false;
  std::map<AccessibleId, AtkObject*> objects_;
  std::map<guint, KeyListener> keyListeners_;
  std::map<guint, EmissionHook> emissionHooks_;
  guint nextListener_ = 1;
};

}  // namespace vcl::atk
