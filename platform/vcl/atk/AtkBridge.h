// The class library's accessible tree on the accessibility bus, through ATK
// and its AT-SPI bridge opened at run time; toolkit-neutral. Its host (the
// FLTK backend's) decides when to start and stop it, drives GLib's default
// context from its own loop, and hands it every key the window receives.
//
// Every answer and every signal runs on the thread that started the bridge
// and owns GLib's default context. One bridge a process.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/atk/AccessibleText.h"
#include "platform/vcl/atk/AtkLibraries.h"

namespace vcl::atk {

class AtkBridge {
 public:
  // Opens the libraries and starts the bridge over the tree, with GLib's
  // default context acquired by this thread; nullptr where any step fails
  // (DebugNote says which), leaving nothing started.
  static std::unique_ptr<AtkBridge> Start(AccessibleTree& tree);
  // Stops the bridge: every object told defunct and let go, the listeners
  // dropped, the context released. Nothing of it answers after.
  ~AtkBridge();
  AtkBridge(const AtkBridge&) = delete;
  AtkBridge& operator=(const AtkBridge&) = delete;

  // The tree's events, as ATK signals.
  void OnEvent(const AccessibleEvent& event);
  // The key offered to the screen readers' key listeners first; true where
  // one of them took it, and the window must then not see it.
  bool OfferKey(const KeyStroke& key);
  // The active window and its focus told again, once the bridge knows who listens.
  void Announce();
  // Runs what the bus asked, for at most limit; until quiet has passed with
  // nothing asked, or at once where quiet is zero.
  void Answer(std::chrono::milliseconds limit, std::chrono::milliseconds quiet);
  GMainContext* Context() const { return context_; }
  const GLibApi& GLib() const { return glib_; }

  // What the objects' answers reach.
  AccessibleTree& Tree() { return tree_; }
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
  explicit AtkBridge(AccessibleTree& tree) : tree_(tree) {}
  void Retire(AccessibleId top);
  void NotifyState(AtkObject* object, AccessibleState state, bool now, AccessibleId id);

  AccessibleTree& tree_;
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
