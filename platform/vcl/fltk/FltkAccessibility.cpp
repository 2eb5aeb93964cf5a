#include "platform/vcl/fltk/FltkAccessibility.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <FL/Fl.H>
// ATK's and GLib's headers give the class structures and the functions'
// types; no function of theirs is linked: every one is looked up at run time.
#include <atk/atk.h>
#include <gio/gio.h>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Utf8.h"
#include "platform/vcl/fltk/FltkPeer.h"

namespace vcl::fltk {
namespace {

// How long one wake-up of the loop may spend answering the bus (what is
// left waits for the next), how long a repaint may, and how long the bus
// may take to say whether assistive technologies are enabled.
constexpr std::chrono::milliseconds kDispatchLimit{10};
// A repaint also waits that long for what a screen reader asks next: it
// asks one thing at a time, and each waits for the next repaint otherwise.
constexpr std::chrono::milliseconds kRepaintAnswerLimit{20};
constexpr std::chrono::milliseconds kRepaintQuiet{4};
constexpr int kEnabledCallTimeoutMilliseconds = 1000;
constexpr double kEnabledPollInterval = 0.05;
constexpr int kEnabledPolls = 100;
// The bridge learns who listens from the registry after it starts; the
// window's activation and focus are told again once it has.
constexpr double kAnnounceDelay = 0.3;

// The functions used, looked up in the libraries opened at run time.
struct GLibApi {
  decltype(&::g_main_context_iteration) g_main_context_iteration = nullptr;
  decltype(&::g_main_context_default) g_main_context_default = nullptr;
  decltype(&::g_main_context_acquire) g_main_context_acquire = nullptr;
  decltype(&::g_main_context_release) g_main_context_release = nullptr;
  decltype(&::g_main_context_prepare) g_main_context_prepare = nullptr;
  decltype(&::g_main_context_query) g_main_context_query = nullptr;
  decltype(&::g_slist_prepend) g_slist_prepend = nullptr;
  decltype(&::g_strdup) g_strdup = nullptr;
  decltype(&::g_malloc0) g_malloc0 = nullptr;
  decltype(&::g_error_free) g_error_free = nullptr;
  decltype(&::g_variant_new) g_variant_new = nullptr;
  decltype(&::g_variant_get) g_variant_get = nullptr;
  decltype(&::g_variant_get_boolean) g_variant_get_boolean = nullptr;
  decltype(&::g_variant_unref) g_variant_unref = nullptr;
  decltype(&::g_type_register_static) g_type_register_static = nullptr;
  decltype(&::g_type_add_interface_static) g_type_add_interface_static = nullptr;
  decltype(&::g_type_class_ref) g_type_class_ref = nullptr;
  decltype(&::g_type_default_interface_ref) g_type_default_interface_ref = nullptr;
  decltype(&::g_type_from_name) g_type_from_name = nullptr;
  decltype(&::g_object_new) g_object_new = nullptr;
  decltype(&::g_object_ref) g_object_ref = nullptr;
  decltype(&::g_object_unref) g_object_unref = nullptr;
  decltype(&::g_object_notify) g_object_notify = nullptr;
  decltype(&::g_signal_emit_by_name) g_signal_emit_by_name = nullptr;
  decltype(&::g_signal_lookup) g_signal_lookup = nullptr;
  decltype(&::g_signal_add_emission_hook) g_signal_add_emission_hook = nullptr;
  decltype(&::g_signal_remove_emission_hook) g_signal_remove_emission_hook = nullptr;
  decltype(&::g_dbus_connection_new_for_address_sync) g_dbus_connection_new_for_address_sync = nullptr;
  decltype(&::g_dbus_connection_call_sync) g_dbus_connection_call_sync = nullptr;
  decltype(&::g_dbus_connection_close_sync) g_dbus_connection_close_sync = nullptr;
};

struct AtkApi {
  decltype(&::atk_object_get_type) atk_object_get_type = nullptr;
  decltype(&::atk_util_get_type) atk_util_get_type = nullptr;
  decltype(&::atk_component_get_type) atk_component_get_type = nullptr;
  decltype(&::atk_text_get_type) atk_text_get_type = nullptr;
  decltype(&::atk_editable_text_get_type) atk_editable_text_get_type = nullptr;
  decltype(&::atk_action_get_type) atk_action_get_type = nullptr;
  decltype(&::atk_window_get_type) atk_window_get_type = nullptr;
  decltype(&::atk_state_set_new) atk_state_set_new = nullptr;
  decltype(&::atk_state_set_add_state) atk_state_set_add_state = nullptr;
  decltype(&::atk_relation_set_new) atk_relation_set_new = nullptr;
  decltype(&::atk_relation_new) atk_relation_new = nullptr;
  decltype(&::atk_relation_set_add) atk_relation_set_add = nullptr;
  decltype(&::atk_object_notify_state_change) atk_object_notify_state_change = nullptr;
  void (*atk_focus_tracker_notify)(AtkObject* object) = nullptr;  // the bridges that still track focus so
  int (*atk_bridge_adaptor_init)(int* argc, char*** argv) = nullptr;
  void (*atk_bridge_adaptor_cleanup)() = nullptr;
};

// GLib and its object system are never closed once opened: their types and
// threads outlive any one user.
void* OpenLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

template <class Function>
bool Bind(void* library, const char* name, Function& function) {
  function = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
  return function != nullptr;
}

#define KESTU_BIND(library, api, name) Bind(library, #name, (api).name)

bool LoadGLib(GLibApi& api) {
  void* glib = OpenLibrary("libglib-2.0.so.0");
  void* gobject = OpenLibrary("libgobject-2.0.so.0");
  void* gio = OpenLibrary("libgio-2.0.so.0");
  return KESTU_BIND(glib, api, g_main_context_iteration) && KESTU_BIND(glib, api, g_main_context_default) &&
         KESTU_BIND(glib, api, g_main_context_acquire) &&
         KESTU_BIND(glib, api, g_main_context_release) && KESTU_BIND(glib, api, g_main_context_prepare) &&
         KESTU_BIND(glib, api, g_main_context_query) && KESTU_BIND(glib, api, g_slist_prepend) &&
         KESTU_BIND(glib, api, g_strdup) && KESTU_BIND(glib, api, g_malloc0) &&
         KESTU_BIND(glib, api, g_error_free) && KESTU_BIND(glib, api, g_variant_new) &&
         KESTU_BIND(glib, api, g_variant_get) && KESTU_BIND(glib, api, g_variant_get_boolean) &&
         KESTU_BIND(glib, api, g_variant_unref) && KESTU_BIND(gobject, api, g_type_register_static) &&
         KESTU_BIND(gobject, api, g_type_add_interface_static) && KESTU_BIND(gobject, api, g_type_class_ref) &&
         KESTU_BIND(gobject, api, g_type_default_interface_ref) && KESTU_BIND(gobject, api, g_type_from_name) &&
         KESTU_BIND(gobject, api, g_object_new) && KESTU_BIND(gobject, api, g_object_ref) &&
         KESTU_BIND(gobject, api, g_object_unref) && KESTU_BIND(gobject, api, g_object_notify) &&
         KESTU_BIND(gobject, api, g_signal_emit_by_name) && KESTU_BIND(gobject, api, g_signal_lookup) &&
         KESTU_BIND(gobject, api, g_signal_add_emission_hook) &&
         KESTU_BIND(gobject, api, g_signal_remove_emission_hook) &&
         KESTU_BIND(gio, api, g_dbus_connection_new_for_address_sync) &&
         KESTU_BIND(gio, api, g_dbus_connection_call_sync) && KESTU_BIND(gio, api, g_dbus_connection_close_sync);
}

bool LoadAtk(AtkApi& api) {
  void* atk = OpenLibrary("libatk-1.0.so.0");
  void* bridge = OpenLibrary("libatk-bridge-2.0.so.0");
  return KESTU_BIND(atk, api, atk_object_get_type) && KESTU_BIND(atk, api, atk_util_get_type) &&
         KESTU_BIND(atk, api, atk_component_get_type) && KESTU_BIND(atk, api, atk_text_get_type) &&
         KESTU_BIND(atk, api, atk_editable_text_get_type) && KESTU_BIND(atk, api, atk_action_get_type) &&
         KESTU_BIND(atk, api, atk_window_get_type) && KESTU_BIND(atk, api, atk_state_set_new) &&
         KESTU_BIND(atk, api, atk_state_set_add_state) && KESTU_BIND(atk, api, atk_relation_set_new) &&
         KESTU_BIND(atk, api, atk_relation_new) && KESTU_BIND(atk, api, atk_relation_set_add) &&
         KESTU_BIND(atk, api, atk_object_notify_state_change) &&
         KESTU_BIND(atk, api, atk_focus_tracker_notify) && KESTU_BIND(bridge, api, atk_bridge_adaptor_init) &&
         KESTU_BIND(bridge, api, atk_bridge_adaptor_cleanup);
}

#undef KESTU_BIND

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

// The accessibility bus's own answer: org.a11y.Status.IsEnabled. Asked from
// a thread of its own, since a bus that accepts and never answers would
// hold whoever asks; any failure is a no.
bool AssistiveTechnologiesEnabled(const std::string& address) {
  GLibApi api;
  if (!LoadGLib(api)) return false;
  GError* error = nullptr;
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* connection =
      api.g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
  if (!connection) {
    if (error) api.g_error_free(error);
    return false;
  }
  bool enabled = false;
  // A type string is a GVariantType as it stands.
  GVariant* reply = api.g_dbus_connection_call_sync(
      connection, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
      api.g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), reinterpret_cast<const GVariantType*>("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kEnabledCallTimeoutMilliseconds, nullptr, &error);
  if (reply) {
    GVariant* value = nullptr;
    api.g_variant_get(reply, "(v)", &value);
    enabled = value && api.g_variant_get_boolean(value);
    if (value) api.g_variant_unref(value);
    api.g_variant_unref(reply);
  } else if (error) {
    api.g_error_free(error);
    error = nullptr;
  }
  api.g_dbus_connection_close_sync(connection, nullptr, nullptr);
  api.g_object_unref(connection);
  return enabled;
}

// The answer, handed from the asking thread to the loop.
struct EnabledCheck {
  enum Answer : int { Pending, Enabled, Disabled };
  std::atomic<int> Answer{Pending};
};

// One accessible object of the bus: the tree's node it stands for.
struct BridgeObject {
  AtkObject Parent;
  AccessibleId Id;
};
struct BridgeObjectClass {
  AtkObjectClass Parent;
};

// What FLTK's loop waits for on each descriptor GLib polls, one entry a
// descriptor, in its order. The loop selects, which has no readiness for a
// hang-up or an error alone: such a watch is seen at the next dispatch (a
// read-ready descriptor wakes the loop on a hang-up as well).
std::vector<std::pair<int, int>> LoopWatches(const GPollFD* fds, gint count) {
  std::map<int, int> watches;
  for (gint i = 0; i < count; ++i) {
    int& when = watches[fds[i].fd];
    if (fds[i].events & G_IO_IN) when |= FL_READ;
    if (fds[i].events & G_IO_OUT) when |= FL_WRITE;
    if (fds[i].events & G_IO_PRI) when |= FL_EXCEPT;
  }
  return {watches.begin(), watches.end()};
}

}  // namespace

// ---------------------------------------------------------------------------
// The host: the bridge's state while the tree is attached

class AccessibilityBridge::Host {
 public:
  explicit Host(AccessibleTree& tree);
  ~Host();

  AccessibleTree& Tree() { return tree_; }
  const GLibApi& GLib() const { return glib_; }
  const AtkApi& Atk() const { return atk_; }
  // The object standing for the node, made when first asked for; nullptr for a node that is gone.
  AtkObject* Object(AccessibleId id);
  // Reads what the bus asked, for at most limit; until quiet has passed
  // with nothing asked, or at once where quiet is zero.
  void Answer(std::chrono::milliseconds limit, std::chrono::milliseconds quiet);
  bool Running() const { return stage_ == Stage::Running; }

 private:
  enum class Stage { Waiting, Asking, Running, Off };

  void OnEvent(const AccessibleEvent& event);
  void BeginAsking();
  static void PollAnswer(void* self);
  void Start();
  static void Watch(void* self);
  static void Dispatch(void* self);
  static void DispatchReady(FL_SOCKET, void* self);
  static void Announce(void* self);
  void Retire(AccessibleId top);
  void NotifyStates(AtkObject* object, AccessibleState state, bool now, AccessibleId id);

  AccessibleTree& tree_;
  Stage stage_ = Stage::Waiting;
  std::shared_ptr<EnabledCheck> check_;
  int polls_ = 0;
  GLibApi glib_;
  AtkApi atk_;
  std::map<AccessibleId, AtkObject*> objects_;
  // GLib's default context, owned by this thread while the bridge runs; its
  // descriptors, and those FLTK's loop waits on with what for (FL_READ...).
  GMainContext* context_ = nullptr;
  std::vector<GPollFD> pollFds_;
  std::vector<std::pair<int, int>> watched_;
};

namespace {

AccessibilityBridge::Host* host = nullptr;

// ---------------------------------------------------------------------------
// The objects' answers, called by the bridge from the loop or a repaint

AccessibleId IdOf(const void* object) { return static_cast<const BridgeObject*>(object)->Id; }

const AccessibleNode* NodeOf(const void* object) { return host ? host->Tree().Find(IdOf(object)) : nullptr; }

AtkObject* Referenced(AtkObject* object) {
  if (object) (host->GLib().g_object_ref)(object);
  return object;
}

gchar* Copied(const std::string& text) { return (host->GLib().g_strdup)(text.c_str()); }

AtkRole ToAtkRole(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Application: return ATK_ROLE_APPLICATION;
    case AccessibleRole::Frame: return ATK_ROLE_FRAME;
    case AccessibleRole::Panel: return ATK_ROLE_PANEL;
    case AccessibleRole::Entry: return ATK_ROLE_ENTRY;
    case AccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::Alert: return ATK_ROLE_ALERT;
    case AccessibleRole::Label: return ATK_ROLE_LABEL;
  }
  return ATK_ROLE_UNKNOWN;
}

const gchar* ObjectName(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  return node ? node->Name.c_str() : "";
}

const gchar* ObjectDescription(AtkObject*) { return ""; }

AtkObject* ObjectParent(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  return node && node->Parent != kNoAccessible ? host->Object(node->Parent) : nullptr;
}

gint ObjectChildCount(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  return node ? static_cast<gint>(node->Children.size()) : 0;
}

AtkObject* ObjectChild(AtkObject* object, gint index) {
  const AccessibleNode* node = NodeOf(object);
  if (!node || index < 0 || static_cast<std::size_t>(index) >= node->Children.size()) return nullptr;
  return Referenced(host->Object(node->Children[index]));
}

gint ObjectIndexInParent(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  const AccessibleNode* parent = node ? host->Tree().Find(node->Parent) : nullptr;
  if (!parent) return -1;
  auto place = std::find(parent->Children.begin(), parent->Children.end(), node->Id);
  return place == parent->Children.end() ? -1 : static_cast<gint>(place - parent->Children.begin());
}

AtkRole ObjectRole(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  return node ? ToAtkRole(node->Role) : ATK_ROLE_INVALID;
}

AtkStateSet* ObjectStates(AtkObject* object) {
  if (!host) return nullptr;
  const AtkApi& atk = host->Atk();
  AtkStateSet* set = atk.atk_state_set_new();
  const AccessibleNode* node = NodeOf(object);
  if (!node) {
    atk.atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  if (node->Role == AccessibleRole::Application) return set;
  const AccessibleStates& states = node->States;
  auto add = [&](AtkStateType state) { atk.atk_state_set_add_state(set, state); };
  if (states.Has(AccessibleState::Enabled)) {
    add(ATK_STATE_ENABLED);
    add(ATK_STATE_SENSITIVE);
  }
  if (states.Has(AccessibleState::Visible)) add(ATK_STATE_VISIBLE);
  if (host->Tree().Showing(node->Id)) add(ATK_STATE_SHOWING);
  if (states.Has(AccessibleState::Focusable)) add(ATK_STATE_FOCUSABLE);
  if (states.Has(AccessibleState::Focused)) add(ATK_STATE_FOCUSED);
  if (states.Has(AccessibleState::Active)) add(ATK_STATE_ACTIVE);
  if (states.Has(AccessibleState::Modal)) add(ATK_STATE_MODAL);
  if (states.Has(AccessibleState::Default)) add(ATK_STATE_DEFAULT);
  if (node->Role == AccessibleRole::Entry) {
    add(ATK_STATE_SINGLE_LINE);
    add(states.Has(AccessibleState::Editable) ? ATK_STATE_EDITABLE : ATK_STATE_READ_ONLY);
  }
  return set;
}

AtkRelationSet* ObjectRelations(AtkObject* object) {
  if (!host) return nullptr;
  const AtkApi& atk = host->Atk();
  AtkRelationSet* set = atk.atk_relation_set_new();
  const AccessibleNode* node = NodeOf(object);
  if (!node) return set;
  auto relate = [&](AccessibleId target, AtkRelationType type) {
    AtkObject* targetObject = target != kNoAccessible ? host->Object(target) : nullptr;
    if (!targetObject) return;
    AtkRelation* relation = atk.atk_relation_new(&targetObject, 1, type);
    atk.atk_relation_set_add(set, relation);
    host->GLib().g_object_unref(relation);
  };
  relate(node->LabelledBy, ATK_RELATION_LABELLED_BY);
  relate(node->LabelFor, ATK_RELATION_LABEL_FOR);
  return set;
}

void ObjectClassInit(gpointer objectClass, gpointer) {
  auto* klass = static_cast<AtkObjectClass*>(objectClass);
  klass->get_name = ObjectName;
  klass->get_description = ObjectDescription;
  klass->get_parent = ObjectParent;
  klass->get_n_children = ObjectChildCount;
  klass->ref_child = ObjectChild;
  klass->get_index_in_parent = ObjectIndexInParent;
  klass->get_role = ObjectRole;
  klass->ref_state_set = ObjectStates;
  klass->ref_relation_set = ObjectRelations;
}

// Where the node is, in the coordinates asked for: the screen's, its
// window's or its parent's.
void ComponentExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coordinates) {
  *x = *y = *width = *height = -1;
  const AccessibleNode* node = NodeOf(component);
  if (!node) return;
  AccessibleTree& tree = host->Tree();
  const std::optional<Bounds> bounds = tree.ScreenBounds(node->Id);
  if (!bounds) return;
  int originX = 0, originY = 0;
  AccessibleId origin = kNoAccessible;
  if (coordinates == ATK_XY_PARENT) origin = node->Parent;
  if (coordinates == ATK_XY_WINDOW)
    for (const AccessibleNode* up = node; up; up = tree.Find(up->Parent))
      if (up->Role == AccessibleRole::Frame || up->Role == AccessibleRole::Alert) origin = up->Id;
  if (origin != kNoAccessible)
    if (const std::optional<Bounds> originBounds = tree.ScreenBounds(origin)) {
      originX = originBounds->Left;
      originY = originBounds->Top;
    }
  *x = bounds->Left - originX;
  *y = bounds->Top - originY;
  *width = bounds->Width;
  *height = bounds->Height;
}

AtkLayer ComponentLayer(AtkComponent* component) {
  const AccessibleNode* node = NodeOf(component);
  const bool window = node && (node->Role == AccessibleRole::Frame || node->Role == AccessibleRole::Alert);
  return window ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void ComponentInit(gpointer interface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(interface);
  component->get_extents = ComponentExtents;
  component->get_layer = ComponentLayer;
}

// Texts: offsets count characters, which are the 1252 bytes.
const std::string& AnsiTextOf(const void* object) {
  static const std::string none;
  const AccessibleNode* node = NodeOf(object);
  return node ? node->AnsiText : none;
}

gint Clamped(gint offset, std::size_t size) {
  if (offset < 0 || static_cast<std::size_t>(offset) > size) return static_cast<gint>(size);
  return offset;
}

gchar* TextRange(AtkText* text, gint start, gint end) {
  const std::string& ansi = AnsiTextOf(text);
  start = std::min(Clamped(start, ansi.size()), Clamped(end, ansi.size()));
  end = Clamped(end, ansi.size());
  return Copied(Utf8FromAnsi(std::string_view(ansi).substr(start, end - start)));
}

gint TextCharacterCount(AtkText* text) { return static_cast<gint>(AnsiTextOf(text).size()); }

gint TextCaret(AtkText*) { return 0; }

gunichar TextCharacter(AtkText* text, gint offset) {
  const std::string& ansi = AnsiTextOf(text);
  if (offset < 0 || static_cast<std::size_t>(offset) >= ansi.size()) return 0;
  const std::string utf8 = Utf8FromAnsi(std::string_view(ansi).substr(offset, 1));
  gunichar character = 0;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  character = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length && i < static_cast<int>(utf8.size()); ++i)
    character = (character << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return character;
}

// A character, a word (blanks around it excluded), or the whole text for a
// line, a sentence or a paragraph: every text here is one line.
gchar* TextAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  const std::string& ansi = AnsiTextOf(text);
  const gint size = static_cast<gint>(ansi.size());
  offset = std::clamp<gint>(offset, 0, size);
  *start = 0;
  *end = size;
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *start = offset;
    *end = std::min(offset + 1, size);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    *start = offset;
    while (*start > 0 && ansi[*start - 1] != ' ') --*start;
    *end = offset;
    while (*end < size && ansi[*end] != ' ') ++*end;
  }
  return Copied(Utf8FromAnsi(std::string_view(ansi).substr(*start, *end - *start)));
}

// The text's one run, in the control's font, so that a screen reader reads
// the text itself and not only the name.
AtkAttributeSet* TextAttributes(const void* object) {
  const AccessibleNode* node = NodeOf(object);
  const auto* peer = node ? dynamic_cast<const WidgetPeer*>(node->Peer) : nullptr;
  AtkAttributeSet* set = nullptr;
  if (!peer) return set;
  const GLibApi& glib = host->GLib();
  auto add = [&](const char* name, const std::string& value) {
    auto* attribute = static_cast<AtkAttribute*>(glib.g_malloc0(sizeof(AtkAttribute)));
    attribute->name = (glib.g_strdup)(name);
    attribute->value = Copied(value);
    set = glib.g_slist_prepend(set, attribute);
  };
  const TFont& font = peer->Font();
  add("family-name", Utf8FromAnsi(font.Name));
  // Points at the design's 96 pixels an inch.
  add("size", std::to_string((std::abs(font.Height) * 72 + 48) / 96));
  add("weight", font.Style == FontStyle::Bold ? "700" : "400");
  add("editable", node->States.Has(AccessibleState::Editable) ? "true" : "false");
  return set;
}

AtkAttributeSet* TextRunAttributes(AtkText* text, gint, gint* start, gint* end) {
  *start = 0;
  *end = static_cast<gint>(AnsiTextOf(text).size());
  return TextAttributes(text);
}

AtkAttributeSet* TextDefaultAttributes(AtkText* text) { return TextAttributes(text); }

void TextInit(gpointer interface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(interface);
  text->get_text = TextRange;
  text->get_character_count = TextCharacterCount;
  text->get_caret_offset = TextCaret;
  text->get_character_at_offset = TextCharacter;
  text->get_string_at_offset = TextAtOffset;
  text->get_run_attributes = TextRunAttributes;
  text->get_default_attributes = TextDefaultAttributes;
}

// Changes are only asked for here: they run on the loop.
void EditableSetText(AtkEditableText* text, const gchar* utf8) {
  if (host && utf8) host->Tree().RequestSetText(IdOf(text), utf8);
}

void EditableTextInit(gpointer interface, gpointer) {
  static_cast<AtkEditableTextIface*>(interface)->set_text_contents = EditableSetText;
}

gboolean ActionDo(AtkAction* action, gint index) {
  return host && index == 0 && host->Tree().RequestAction(IdOf(action));
}

gint ActionCount(AtkAction* action) {
  const AccessibleNode* node = NodeOf(action);
  return node && !node->Action.empty() ? 1 : 0;
}

const gchar* ActionName(AtkAction* action, gint index) {
  const AccessibleNode* node = NodeOf(action);
  return node && index == 0 ? node->Action.c_str() : nullptr;
}

const gchar* ActionEmpty(AtkAction*, gint) { return ""; }

void ActionInit(gpointer interface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(interface);
  action->do_action = ActionDo;
  action->get_n_actions = ActionCount;
  action->get_name = ActionName;
  action->get_localized_name = ActionName;
  action->get_description = ActionEmpty;
  action->get_keybinding = ActionEmpty;
}

// AtkWindow has signals only.
void WindowInit(gpointer, gpointer) {}

// ---------------------------------------------------------------------------
// The object types, one a role, registered once a process

enum class Interface { Component, Text, EditableText, Action, Window };

std::vector<Interface> InterfacesOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Application: return {};
    case AccessibleRole::Frame:
    case AccessibleRole::Alert: return {Interface::Component, Interface::Window};
    case AccessibleRole::Panel: return {Interface::Component};
    case AccessibleRole::Entry: return {Interface::Component, Interface::Text, Interface::EditableText};
    case AccessibleRole::PushButton: return {Interface::Component, Interface::Action};
    case AccessibleRole::Label: return {Interface::Component, Interface::Text};
  }
  return {};
}

std::string TypeName(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Application: return "KestuAccessibleApplication";
    case AccessibleRole::Frame: return "KestuAccessibleFrame";
    case AccessibleRole::Panel: return "KestuAccessiblePanel";
    case AccessibleRole::Entry: return "KestuAccessibleEntry";
    case AccessibleRole::PushButton: return "KestuAccessiblePushButton";
    case AccessibleRole::Alert: return "KestuAccessibleAlert";
    case AccessibleRole::Label: return "KestuAccessibleLabel";
  }
  return "KestuAccessible";
}

GType TypeFor(AccessibleRole role, const GLibApi& glib, const AtkApi& atk) {
  const std::string name = TypeName(role);
  if (GType known = glib.g_type_from_name(name.c_str())) return known;
  GTypeInfo info{};
  info.class_size = sizeof(BridgeObjectClass);
  info.class_init = ObjectClassInit;
  info.instance_size = sizeof(BridgeObject);
  const GType type = glib.g_type_register_static(atk.atk_object_get_type(), name.c_str(), &info, GTypeFlags{});
  for (Interface interface : InterfacesOf(role)) {
    GInterfaceInfo implementation{};
    GType interfaceType = 0;
    switch (interface) {
      case Interface::Component:
        implementation.interface_init = ComponentInit;
        interfaceType = atk.atk_component_get_type();
        break;
      case Interface::Text:
        implementation.interface_init = TextInit;
        interfaceType = atk.atk_text_get_type();
        break;
      case Interface::EditableText:
        implementation.interface_init = EditableTextInit;
        interfaceType = atk.atk_editable_text_get_type();
        break;
      case Interface::Action:
        implementation.interface_init = ActionInit;
        interfaceType = atk.atk_action_get_type();
        break;
      case Interface::Window:
        implementation.interface_init = WindowInit;
        interfaceType = atk.atk_window_get_type();
        break;
    }
    glib.g_type_add_interface_static(type, interfaceType, &implementation);
  }
  return type;
}

// ---------------------------------------------------------------------------
// AtkUtil: the root and the bridge's event listeners

AtkObject* UtilRoot() { return host ? host->Object(host->Tree().Root()) : nullptr; }
const gchar* UtilToolkitName() { return "FLTK"; }
const gchar* UtilToolkitVersion() { return "1.3"; }

struct EmissionHook {
  guint Signal;
  gulong Hook;
};
std::map<guint, EmissionHook> emissionHooks;
guint nextListener = 1;

// "Toolkit:Type:signal": a hook on that signal of that type. The bridge
// asks for the "window:" events first and, refused, for AtkWindow's signals.
guint UtilAddListener(GSignalEmissionHook listener, const gchar* eventType) {
  if (!host || !eventType) return 0;
  const std::string_view event(eventType);
  const std::size_t first = event.find(':');
  const std::size_t second = first == std::string_view::npos ? first : event.find(':', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string typeName(event.substr(first + 1, second - first - 1));
  const std::string signalName(event.substr(second + 1));
  const GLibApi& glib = host->GLib();
  const GType type = glib.g_type_from_name(typeName.c_str());
  if (!type) return 0;
  const guint signal = glib.g_signal_lookup(signalName.c_str(), type);
  if (!signal) return 0;
  const gulong hook = glib.g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
  const guint id = nextListener++;
  emissionHooks[id] = {signal, hook};
  return id;
}

void UtilRemoveListener(guint id) {
  auto found = emissionHooks.find(id);
  if (found == emissionHooks.end()) return;
  if (host) host->GLib().g_signal_remove_emission_hook(found->second.Signal, found->second.Hook);
  emissionHooks.erase(found);
}

}  // namespace

// ---------------------------------------------------------------------------
// The host

AccessibilityBridge::Host::Host(AccessibleTree& tree) : tree_(tree) {
  tree_.SetListener([this](const AccessibleTree&, const AccessibleEvent& event) { OnEvent(event); });
}

AccessibilityBridge::Host::~Host() {
  tree_.SetListener(nullptr);
  Fl::remove_timeout(PollAnswer, this);
  Fl::remove_check(Watch, this);
  Fl::remove_timeout(Dispatch, this);
  for (const auto& [descriptor, when] : watched_) Fl::remove_fd(descriptor);
  Fl::remove_timeout(Announce, this);
  if (stage_ == Stage::Running) {
    atk_.atk_bridge_adaptor_cleanup();
    for (auto& [id, object] : objects_) glib_.g_object_unref(object);
  }
  if (context_) glib_.g_main_context_release(context_);
  if (host == this) host = nullptr;
}

AtkObject* AccessibilityBridge::Host::Object(AccessibleId id) {
  if (auto found = objects_.find(id); found != objects_.end()) return found->second;
  const AccessibleNode* node = tree_.Find(id);
  if (!node || stage_ != Stage::Running) return nullptr;
  auto* object = static_cast<AtkObject*>(glib_.g_object_new(TypeFor(node->Role, glib_, atk_), nullptr));
  static_cast<BridgeObject*>(static_cast<void*>(object))->Id = id;
  object->role = ToAtkRole(node->Role);
  objects_[id] = object;
  // AtkObject keeps a reference to its parent and drops it when it goes.
  if (node->Parent != kNoAccessible)
    if (AtkObject* parent = Object(node->Parent)) object->accessible_parent = Referenced(parent);
  return object;
}

void AccessibilityBridge::Host::Answer(std::chrono::milliseconds limit, std::chrono::milliseconds quiet) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  auto lastAsked = Clock::now();
  while (Clock::now() < deadline) {
    if (glib_.g_main_context_iteration(nullptr, FALSE)) {
      lastAsked = Clock::now();
      continue;
    }
    if (Clock::now() - lastAsked >= quiet) return;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
}

// The bus is asked only once the window really has the focus: the window
// is on the screen by then, whatever the answer.
void AccessibilityBridge::Host::OnEvent(const AccessibleEvent& event) {
  if (stage_ == Stage::Waiting) {
    if (event.Kind == AccessibleEventKind::WindowActivated) BeginAsking();
    return;
  }
  if (stage_ != Stage::Running) return;
  AtkObject* object = Object(event.Node);
  if (!object) return;
  const GLibApi& glib = glib_;
  switch (event.Kind) {
    case AccessibleEventKind::ChildAdded:
      if (AtkObject* child = Object(event.Related)) {
        if (child->accessible_parent != object) {
          if (child->accessible_parent) glib.g_object_unref(child->accessible_parent);
          child->accessible_parent = Referenced(object);
        }
        glib.g_signal_emit_by_name(object, "children-changed::add", static_cast<guint>(event.Index),
                                   static_cast<gpointer>(child));
      }
      break;
    case AccessibleEventKind::ChildRemoved:
      if (AtkObject* child = Object(event.Related))
        glib.g_signal_emit_by_name(object, "children-changed::remove", static_cast<guint>(event.Index),
                                   static_cast<gpointer>(child));
      Retire(event.Related);
      break;
    case AccessibleEventKind::NameChanged: glib.g_object_notify(reinterpret_cast<GObject*>(object), "accessible-name"); break;
    case AccessibleEventKind::TextRemoved:
      glib.g_signal_emit_by_name(object, "text-remove", static_cast<gint>(event.Position),
                                 static_cast<gint>(event.Length), event.Text.c_str());
      break;
    case AccessibleEventKind::TextInserted:
      glib.g_signal_emit_by_name(object, "text-insert", static_cast<gint>(event.Position),
                                 static_cast<gint>(event.Length), event.Text.c_str());
      break;
    case AccessibleEventKind::StateChanged: NotifyStates(object, event.State, event.Now, event.Node); break;
    case AccessibleEventKind::Focus:
      if (AtkObject* lost = event.Related != kNoAccessible ? Object(event.Related) : nullptr)
        atk_.atk_object_notify_state_change(lost, ATK_STATE_FOCUSED, FALSE);
      atk_.atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
      atk_.atk_focus_tracker_notify(object);
      break;
    case AccessibleEventKind::WindowCreated: glib.g_signal_emit_by_name(object, "create"); break;
    case AccessibleEventKind::WindowActivated: glib.g_signal_emit_by_name(object, "activate"); break;
    case AccessibleEventKind::WindowDeactivated:
      if (AtkObject* lost = event.Related != kNoAccessible ? Object(event.Related) : nullptr)
        atk_.atk_object_notify_state_change(lost, ATK_STATE_FOCUSED, FALSE);
      glib.g_signal_emit_by_name(object, "deactivate");
      break;
    case AccessibleEventKind::WindowDestroyed: glib.g_signal_emit_by_name(object, "destroy"); break;
  }
}

void AccessibilityBridge::Host::NotifyStates(AtkObject* object, AccessibleState state, bool now, AccessibleId id) {
  auto notify = [&](AtkStateType type, bool on) { atk_.atk_object_notify_state_change(object, type, on); };
  switch (state) {
    case AccessibleState::Enabled:
      notify(ATK_STATE_ENABLED, now);
      notify(ATK_STATE_SENSITIVE, now);
      break;
    case AccessibleState::Visible:
      notify(ATK_STATE_VISIBLE, now);
      notify(ATK_STATE_SHOWING, tree_.Showing(id));
      break;
    case AccessibleState::Focusable: notify(ATK_STATE_FOCUSABLE, now); break;
    case AccessibleState::Focused: notify(ATK_STATE_FOCUSED, now); break;
    case AccessibleState::Editable:
      notify(ATK_STATE_EDITABLE, now);
      notify(ATK_STATE_READ_ONLY, !now);
      break;
    case AccessibleState::Active: notify(ATK_STATE_ACTIVE, now); break;
    case AccessibleState::Modal: notify(ATK_STATE_MODAL, now); break;
    case AccessibleState::Default: notify(ATK_STATE_DEFAULT, now); break;
  }
}

// A removed subtree's objects are told defunct and let go; the bridge keeps
// what it still holds.
void AccessibilityBridge::Host::Retire(AccessibleId top) {
  std::vector<AccessibleId> subtree{top};
  for (std::size_t i = 0; i < subtree.size(); ++i)
    if (const AccessibleNode* node = tree_.Find(subtree[i]))
      subtree.insert(subtree.end(), node->Children.begin(), node->Children.end());
  for (AccessibleId id : subtree) {
    auto found = objects_.find(id);
    if (found == objects_.end()) continue;
    AtkObject* object = found->second;
    objects_.erase(found);
    atk_.atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    static_cast<BridgeObject*>(static_cast<void*>(object))->Id = kNoAccessible;
    glib_.g_object_unref(object);
  }
}

void AccessibilityBridge::Host::BeginAsking() {
  stage_ = Stage::Off;
  if (host) return;  // one bridge a process
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::string_view(off) == "1") return;
  const std::string address = SessionBusAddress();
  if (address.empty()) return;
  stage_ = Stage::Asking;
  check_ = std::make_shared<EnabledCheck>();
  std::thread([check = check_, address] {
    check->Answer = AssistiveTechnologiesEnabled(address) ? EnabledCheck::Enabled : EnabledCheck::Disabled;
  }).detach();
  Fl::add_timeout(kEnabledPollInterval, PollAnswer, this);
}

// A bus that has not answered in time is taken for one that never will.
void AccessibilityBridge::Host::PollAnswer(void* self) {
  auto* bridge = static_cast<Host*>(self);
  const int answer = bridge->check_->Answer;
  if (answer == EnabledCheck::Pending && ++bridge->polls_ < kEnabledPolls) {
    Fl::repeat_timeout(kEnabledPollInterval, PollAnswer, self);
    return;
  }
  bridge->stage_ = Stage::Off;
  if (answer == EnabledCheck::Enabled) bridge->Start();
}

void AccessibilityBridge::Host::Start() {
  if (host || !LoadGLib(glib_) || !LoadAtk(atk_)) return;
  // The context is this thread's for good: GLib wakes its owner (a
  // descriptor FLTK watches) when another thread gives it work, and a
  // context another thread runs already is not ours to drive.
  GMainContext* context = glib_.g_main_context_default();
  if (!glib_.g_main_context_acquire(context)) return;
  context_ = context;
  // Every type and interface is made before the bridge looks its signals up.
  for (AccessibleRole role : {AccessibleRole::Application, AccessibleRole::Frame, AccessibleRole::Panel,
                              AccessibleRole::Entry, AccessibleRole::PushButton, AccessibleRole::Alert,
                              AccessibleRole::Label})
    glib_.g_type_class_ref(TypeFor(role, glib_, atk_));
  for (GType interface : {atk_.atk_component_get_type(), atk_.atk_text_get_type(),
                          atk_.atk_editable_text_get_type(), atk_.atk_action_get_type(), atk_.atk_window_get_type()})
    glib_.g_type_default_interface_ref(interface);
  auto* util = static_cast<AtkUtilClass*>(glib_.g_type_class_ref(atk_.atk_util_get_type()));
  util->get_root = UtilRoot;
  util->get_toolkit_name = UtilToolkitName;
  util->get_toolkit_version = UtilToolkitVersion;
  util->add_global_event_listener = UtilAddListener;
  util->remove_global_event_listener = UtilRemoveListener;
  host = this;
  stage_ = Stage::Running;
  if (atk_.atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    for (auto& [id, object] : objects_) glib_.g_object_unref(object);
    objects_.clear();
    stage_ = Stage::Off;
    host = nullptr;
    glib_.g_main_context_release(context_);
    context_ = nullptr;
    return;
  }
  Fl::add_check(Watch, this);
  Fl::add_timeout(kAnnounceDelay, Announce, this);
}

// Before each wait of FLTK's loop: the descriptors GLib's context polls and
// the time it wants to be woken at, handed to the loop. Nothing wakes the
// process while the bus is quiet.
void AccessibilityBridge::Host::Watch(void* self) {
  auto* bridge = static_cast<Host*>(self);
  const GLibApi& glib = bridge->glib_;
  gint priority = 0;
  const bool ready = glib.g_main_context_prepare(bridge->context_, &priority);
  gint timeout = -1;
  std::vector<GPollFD>& fds = bridge->pollFds_;
  gint count = 0;
  for (;;) {
    count = glib.g_main_context_query(bridge->context_, priority, &timeout, fds.data(), static_cast<gint>(fds.size()));
    if (static_cast<std::size_t>(count) <= fds.size()) break;
    fds.resize(static_cast<std::size_t>(count));
  }
  std::vector<std::pair<int, int>> wanted = LoopWatches(fds.data(), count);
  if (wanted != bridge->watched_) {
    for (const auto& [descriptor, when] : bridge->watched_) Fl::remove_fd(descriptor);
    for (const auto& [descriptor, when] : wanted)
      if (when != 0) Fl::add_fd(descriptor, when, DispatchReady, self);
    bridge->watched_ = std::move(wanted);
  }
  Fl::remove_timeout(Dispatch, self);
  if (ready) timeout = 0;
  if (timeout >= 0) Fl::add_timeout(timeout / 1000.0, Dispatch, self);
}

// What is ready is dispatched, for a bounded time; Watch runs again before
// the loop next waits.
void AccessibilityBridge::Host::Dispatch(void* self) {
  static_cast<Host*>(self)->Answer(kDispatchLimit, std::chrono::milliseconds::zero());
}

void AccessibilityBridge::Host::DispatchReady(FL_SOCKET, void* self) { Dispatch(self); }

// The active window and its focus, as they are when the bridge is ready to
// tell them.
void AccessibilityBridge::Host::Announce(void* self) {
  auto* bridge = static_cast<Host*>(self);
  const AccessibleNode* root = bridge->tree_.Find(bridge->tree_.Root());
  for (AccessibleId window : root->Children) {
    const AccessibleNode* node = bridge->tree_.Find(window);
    if (!node->States.Has(AccessibleState::Active)) continue;
    bridge->glib_.g_signal_emit_by_name(bridge->Object(window), "activate");
  }
  if (AtkObject* focused = bridge->Object(bridge->tree_.Focused())) {
    bridge->atk_.atk_object_notify_state_change(focused, ATK_STATE_FOCUSED, TRUE);
    bridge->atk_.atk_focus_tracker_notify(focused);
  }
}

// ---------------------------------------------------------------------------

AccessibilityBridge::AccessibilityBridge(AccessibleTree& tree) : host_(std::make_unique<Host>(tree)) {}

AccessibilityBridge::~AccessibilityBridge() = default;

void AnswerAccessibilityReads() {
  if (host && host->Running()) host->Answer(kRepaintAnswerLimit, kRepaintQuiet);
}

}  // namespace vcl::fltk
