#include "platform/vcl/fltk/FltkAccessibility.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <FL/Fl.H>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/atk/AtkBridgeThread.h"
#include "platform/vcl/atk/AtkLibraries.h"
#include "platform/vcl/atk/WakePipe.h"
#include "platform/vcl/fltk/FltkKeyWatch.h"

// X11's names (None, Bool) clash with the class library's: after its headers.
#include <FL/x.H>

namespace vcl::fltk {
namespace {

using atk::AtkBridgeThread;
using atk::DebugNote;
using atk::GLibApi;
using atk::KeyStroke;

// How long the bus may take to say whether assistive technologies are enabled.
constexpr int kEnabledCallTimeoutMilliseconds = 1000;
// The bridge learns who listens from the registry after it starts; the
// window's activation and focus are told again once it has.
constexpr double kAnnounceDelay = 0.3;

// The session bus's address, where there is one to ask; empty where none is
// known. The bus is never started for the question (no autolaunch).
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat status {};
  if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return {};
  return "unix:path=" + socket;
}

// What the watching thread tells the loop: whether assistive technologies
// are enabled, each time that changes, through a pipe the loop watches (a
// byte a change). The loop reads the latest answer.
struct EnabledWatch {
  std::atomic<bool> Enabled{false};
  std::atomic<bool> Stop{false};
  std::atomic<GMainContext*> Context{nullptr};
  atk::WakePipe Answered;
  void Tell(bool enabled) {
    Enabled = enabled;
    Answered.Wake();
  }
};

// The accessibility bus's own answer, org.a11y.Status.IsEnabled, asked
// once and then followed as it changes, on a connection and a context of
// the thread's own: a bus that accepts and never answers holds only this
// thread. Any failure is a no; a closed bus ends the watch.
void WatchEnabled(std::shared_ptr<EnabledWatch> watch, std::string address) {
  GLibApi glib;
  if (!atk::LoadGLib(glib)) return watch->Tell(false);
  GMainContext* context = glib.g_main_context_new();
  glib.g_main_context_push_thread_default(context);
  watch->Context = context;
  GError* error = nullptr;
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* connection =
      glib.g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
  if (!connection) {
    if (error) glib.g_error_free(error);
    DebugNote("the session bus could not be reached");
    watch->Tell(false);
  } else {
    struct Subscriber {
      EnabledWatch* Watch;
      const GLibApi* GLib;
    } subscriber{watch.get(), &glib};
    // Subscribed before asking, so that no change between the two is lost.
    const guint subscription = glib.g_dbus_connection_signal_subscribe(
        connection, "org.a11y.Bus", "org.freedesktop.DBus.Properties", "PropertiesChanged", "/org/a11y/bus",
        "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data) {
          auto* self = static_cast<Subscriber*>(data);
          GVariant* changed = nullptr;
          self->GLib->g_variant_get(parameters, "(s@a{sv}@as)", nullptr, &changed, nullptr);
          if (!changed) return;
          if (GVariant* value = self->GLib->g_variant_lookup_value(
                  changed, "IsEnabled", reinterpret_cast<const GVariantType*>("b"))) {
            const bool enabled = self->GLib->g_variant_get_boolean(value);
            DebugNote(enabled ? "the accessibility bus was enabled" : "the accessibility bus was disabled");
            self->Watch->Tell(enabled);
            self->GLib->g_variant_unref(value);
          }
          self->GLib->g_variant_unref(changed);
        },
        &subscriber, nullptr);
    // A type string is a GVariantType as it stands.
    GVariant* reply = glib.g_dbus_connection_call_sync(
        connection, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        glib.g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), reinterpret_cast<const GVariantType*>("(v)"),
        G_DBUS_CALL_FLAGS_NONE, kEnabledCallTimeoutMilliseconds, nullptr, &error);
    bool enabled = false;
    if (reply) {
      GVariant* value = nullptr;
      glib.g_variant_get(reply, "(v)", &value);
      enabled = value && glib.g_variant_get_boolean(value);
      if (value) glib.g_variant_unref(value);
      glib.g_variant_unref(reply);
    } else if (error) {
      glib.g_error_free(error);
      DebugNote("the accessibility bus did not say whether it is enabled");
    }
    DebugNote(enabled ? "the accessibility bus is enabled" : "the accessibility bus is not enabled");
    watch->Tell(enabled);
    while (!watch->Stop) glib.g_main_context_iteration(context, TRUE);
    glib.g_dbus_connection_signal_unsubscribe(connection, subscription);
    glib.g_dbus_connection_close_sync(connection, nullptr, nullptr);
    glib.g_object_unref(connection);
  }
  glib.g_main_context_pop_thread_default(context);
  watch->Context = nullptr;
  glib.g_main_context_unref(context);
}

// NO_AT_BRIDGE=1, as GTK's programs honour it.
bool NoBridgeAsked() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  return off && std::string_view(off) == "1";
}

}  // namespace

bool AccessibilityMayStart() { return !NoBridgeAsked() && !SessionBusAddress().empty(); }

// ---------------------------------------------------------------------------
// The host: when the bridge runs, and FLTK's loop driving it

class AccessibilityBridge::Host {
 public:
  explicit Host(AccessibleTree& tree);
  ~Host();

 private:
  void OnEvent(const AccessibleEvent& event);
  void BeginWatching();
  void StopWatching();
  static void EnabledChanged(FL_SOCKET, void* self);
  void StartBridge();
  void StopBridge();
  static void RunRequests(FL_SOCKET, void* self);
  static void Announce(void* self);
  static void BeforeWait(void* self);
  static int DispatchEvent(int event, Fl_Window* window);

  AccessibleTree& tree_;
  bool activatedOnce_ = false;
  std::shared_ptr<EnabledWatch> watch_;
  std::unique_ptr<AtkBridgeThread> bridge_;
  std::unique_ptr<KeyWatch> keys_;  // goes before the bridge it offers keys to
};

namespace {

AccessibilityBridge::Host* host = nullptr;

// The key FLTK is dispatching, with the UTF-8 it types as FLTK read it.
KeyStroke KeyStrokeOfDispatched(int event) {
  KeyStroke key;
  if (fl_xevent && (fl_xevent->type == KeyPress || fl_xevent->type == KeyRelease)) {
    key = KeyStrokeOf(*fl_xevent);
  } else {
    key.Type = event == FL_KEYUP ? KeyStroke::Kind::Release : KeyStroke::Kind::Press;
    key.Keysym = static_cast<unsigned>(Fl::event_key());
  }
  if (key.Type == KeyStroke::Kind::Press) key.Text.assign(Fl::event_text(), Fl::event_length());
  return key;
}

// The program's shown windows, by X id.
std::vector<unsigned long> ShownWindows() {
  std::vector<unsigned long> windows;
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window->shown()) windows.push_back(fl_xid(window));
  return windows;
}

}  // namespace

AccessibilityBridge::Host::Host(AccessibleTree& tree) : tree_(tree) {
  host = this;
  tree_.SetListener([this](const AccessibleTree&, const AccessibleEvent& event) { OnEvent(event); });
}

AccessibilityBridge::Host::~Host() {
  tree_.SetListener(nullptr);
  StopBridge();
  StopWatching();
  if (host == this) host = nullptr;
}

// The bus is asked only once the window really has the focus: the window
// is on the screen by then, whatever the answer.
void AccessibilityBridge::Host::OnEvent(const AccessibleEvent& event) {
  if (!activatedOnce_ && event.Kind == AccessibleEventKind::WindowActivated) {
    activatedOnce_ = true;
    BeginWatching();
  }
  // A change the bus cannot be told of is not the program's to fail over.
  if (bridge_) {
    try {
      bridge_->Publish(tree_, event);
    } catch (...) {
      DebugNote("a change could not be sent to the bridge");
    }
  }
}

void AccessibilityBridge::Host::BeginWatching() {
  if (NoBridgeAsked()) {
    DebugNote("NO_AT_BRIDGE=1: no bridge");
    return;
  }
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    DebugNote("no session bus is known: no bridge");
    return;
  }
  auto watch = std::make_shared<EnabledWatch>();
  if (!watch->Answered.Open()) {
    DebugNote("no pipe for the bus's answers: no bridge");
    return;
  }
  // The thread keeps the watch alive as long as it runs; it is never
  // joined, as a bus that does not answer would hold whoever waits.
  try {
    std::thread(WatchEnabled, watch, address).detach();
  } catch (const std::exception&) {
    DebugNote("no thread to ask the bus: no bridge");
    return;
  }
  watch_ = std::move(watch);
  Fl::add_fd(watch_->Answered.ReadEnd(), FL_READ, EnabledChanged, this);
}

void AccessibilityBridge::Host::StopWatching() {
  if (!watch_) return;
  Fl::remove_fd(watch_->Answered.ReadEnd());
  watch_->Stop = true;
  // The thread sees Stop at its next wake-up; waking it needs GLib, which it loaded.
  GLibApi glib;
  if (GMainContext* context = watch_->Context; context && atk::LoadGLib(glib)) glib.g_main_context_wakeup(context);
  watch_.reset();
}

void AccessibilityBridge::Host::EnabledChanged(FL_SOCKET, void* self) {
  auto* owner = static_cast<Host*>(self);
  owner->watch_->Answered.Drain();
  if (owner->watch_->Enabled)
    owner->StartBridge();
  else
    owner->StopBridge();
}

void AccessibilityBridge::Host::StartBridge() {
  if (bridge_) return;
  bridge_ = AtkBridgeThread::Start(tree_);
  if (!bridge_) return;
  Fl::add_fd(bridge_->RequestDescriptor(), FL_READ, RunRequests, this);
  keys_ = KeyWatch::Start(DisplayString(fl_display),
                          [bridge = bridge_.get()](const KeyStroke& key) { return bridge->OfferKey(key); });
  if (keys_) keys_->Watch(ShownWindows());
  Fl::add_check(BeforeWait, this);
  Fl::event_dispatch(DispatchEvent);
  Fl::add_timeout(kAnnounceDelay, Announce, this);
}

// Switched off, the window leaves the bus and nothing of the bridge stays.
void AccessibilityBridge::Host::StopBridge() {
  if (!bridge_) return;
  Fl::remove_timeout(Announce, this);
  Fl::remove_check(BeforeWait, this);
  Fl::remove_fd(bridge_->RequestDescriptor());
  if (Fl::event_dispatch() == DispatchEvent) Fl::event_dispatch(nullptr);
  keys_.reset();
  bridge_.reset();
}

// Before each wait: a bridge that could not start (a library missing) is
// let go with all it took; a window shown or gone since (a dialog) changes
// what the key watch watches.
void AccessibilityBridge::Host::BeforeWait(void* self) {
  auto* owner = static_cast<Host*>(self);
  if (owner->bridge_ && owner->bridge_->Ended()) {
    owner->StopBridge();
    return;
  }
  if (owner->keys_) owner->keys_->Watch(ShownWindows());
}

// A screen reader's requests reach the tree on the loop, which runs them
// after this wait, never inside a handler or a repaint.
void AccessibilityBridge::Host::RunRequests(FL_SOCKET, void* self) {
  auto* owner = static_cast<Host*>(self);
  if (owner->bridge_) owner->bridge_->RunRequests(owner->tree_);
}

// Every key goes to the screen readers' listeners before the window: what
// one takes (its own commands) the window never sees. The key watch has
// offered it already, as the server sent it, where it watches the window.
int AccessibilityBridge::Host::DispatchEvent(int event, Fl_Window* window) {
  if ((event == FL_KEYDOWN || event == FL_KEYUP) && host && host->bridge_) {
    bool taken = false;
    try {
      const KeyStroke key = KeyStrokeOfDispatched(event);
      taken = host->keys_ ? host->keys_->Taken(key) : host->bridge_->OfferKey(key);
    } catch (...) {
      DebugNote("a key could not be offered to the screen readers");
    }
    if (taken) return 1;
  }
  return Fl::handle_(event, window);
}

void AccessibilityBridge::Host::Announce(void* self) {
  auto* owner = static_cast<Host*>(self);
  if (owner->bridge_) owner->bridge_->Announce(owner->tree_);
}

// ---------------------------------------------------------------------------

AccessibilityBridge::AccessibilityBridge(AccessibleTree& tree) : host_(std::make_unique<Host>(tree)) {}

AccessibilityBridge::~AccessibilityBridge() = default;

}  // namespace vcl::fltk
