/*
 * Opens GLib, GObject, GIO, ATK and ATK's AT-SPI bridge by shared-object name at run time and
 * fills the function tables field by field through dlsym, so nothing is linked against them. Each
 * loader returns false at the first library or function it cannot find, and DebugNote reports why
 * only when debugging is switched on. Handles opened here are never closed in this code.
 */
#include "platform/vcl/atk/AtkLibraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vcl::atk {
namespace {

void* OpenLibrary(const char* soname) {
  // RTLD_NOW resolves every symbol at open, so a library with a missing dependency fails here
  // rather than at its first call; RTLD_LOCAL keeps its symbols from resolving those of libraries
  // opened later.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) DebugNote(std::string("cannot open ") + soname);
  return library;
}

template <class Function>
bool Bind(void* library, const char* name, Function& function) {
  // A library that did not open yields a null function without calling dlsym, and no note, since
  // OpenLibrary already gave one; a missing library thus costs a single line, not one per
  // function.
  function = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
  if (library && !function) DebugNote(std::string("no function ") + name);
  return function != nullptr;
}

}  // namespace

// The field's own name becomes the symbol's string, so each field must be spelled exactly as the
// library exports it.
#define KESTU_BIND(library, api, name) Bind(library, #name, (api).name)

bool LoadGLib(GLibApi& api) {
  void* glib = OpenLibrary("libglib-2.0.so.0");
  void* gobject = OpenLibrary("libgobject-2.0.so.0");
  void* gio = OpenLibrary("libgio-2.0.so.0");
  // The && chain stops at the first failure: where libgio does not open, the GLib and GObject
  // fields are already bound but every GIO field stays null and the result is false.
  return KESTU_BIND(glib, api, g_main_context_iteration) && KESTU_BIND(glib, api, g_main_context_default) &&
         KESTU_BIND(glib, api, g_main_context_acquire) && KESTU_BIND(glib, api, g_main_context_release) &&
         KESTU_BIND(glib, api, g_main_context_prepare) && KESTU_BIND(glib, api, g_main_context_query) &&
         KESTU_BIND(glib, api, g_main_context_new) && KESTU_BIND(glib, api, g_main_context_unref) &&
         KESTU_BIND(glib, api, g_main_context_push_thread_default) &&
         KESTU_BIND(glib, api, g_main_context_pop_thread_default) && KESTU_BIND(glib, api, g_main_context_wakeup) &&
         KESTU_BIND(glib, api, g_slist_prepend) && KESTU_BIND(glib, api, g_strdup) &&
         KESTU_BIND(glib, api, g_malloc0) && KESTU_BIND(glib, api, g_error_free) &&
         KESTU_BIND(glib, api, g_variant_new) && KESTU_BIND(glib, api, g_variant_get) &&
         KESTU_BIND(glib, api, g_variant_get_boolean) && KESTU_BIND(glib, api, g_variant_lookup_value) &&
         KESTU_BIND(glib, api, g_variant_unref) && KESTU_BIND(gobject, api, g_type_register_static) &&
         KESTU_BIND(gobject, api, g_type_add_interface_static) && KESTU_BIND(gobject, api, g_type_class_ref) &&
         KESTU_BIND(gobject, api, g_type_default_interface_ref) && KESTU_BIND(gobject, api, g_type_from_name) &&
         KESTU_BIND(gobject, api, g_value_init) && KESTU_BIND(gobject, api, g_value_set_double) &&
         KESTU_BIND(gobject, api, g_object_new) && KESTU_BIND(gobject, api, g_object_ref) &&
         KESTU_BIND(gobject, api, g_object_unref) && KESTU_BIND(gobject, api, g_object_notify) &&
         KESTU_BIND(gobject, api, g_signal_emit_by_name) && KESTU_BIND(gobject, api, g_signal_lookup) &&
         KESTU_BIND(gobject, api, g_signal_add_emission_hook) &&
         KESTU_BIND(gobject, api, g_signal_remove_emission_hook) &&
         KESTU_BIND(gio, api, g_dbus_connection_new_for_address_sync) &&
         KESTU_BIND(gio, api, g_dbus_connection_call_sync) && KESTU_BIND(gio, api, g_dbus_connection_close_sync) &&
         KESTU_BIND(gio, api, g_dbus_connection_signal_subscribe) &&
         KESTU_BIND(gio, api, g_dbus_connection_signal_unsubscribe);
}

bool LoadAtk(AtkApi& api) {
  void* atk = OpenLibrary("libatk-1.0.so.0");
  void* bridge = OpenLibrary("libatk-bridge-2.0.so.0");
  // Same short-circuit: a missing bridge library leaves the two adaptor fields null after every
  // ATK field has been bound.
  return KESTU_BIND(atk, api, atk_object_get_type) && KESTU_BIND(atk, api, atk_util_get_type) &&
         KESTU_BIND(atk, api, atk_component_get_type) && KESTU_BIND(atk, api, atk_text_get_type) &&
         KESTU_BIND(atk, api, atk_editable_text_get_type) && KESTU_BIND(atk, api, atk_action_get_type) &&
         KESTU_BIND(atk, api, atk_window_get_type) && KESTU_BIND(atk, api, atk_value_get_type) &&
         KESTU_BIND(atk, api, atk_range_new) && KESTU_BIND(atk, api, atk_state_set_new) &&
         KESTU_BIND(atk, api, atk_state_set_add_state) && KESTU_BIND(atk, api, atk_relation_set_new) &&
         KESTU_BIND(atk, api, atk_relation_new) && KESTU_BIND(atk, api, atk_relation_set_add) &&
         KESTU_BIND(atk, api, atk_object_notify_state_change) &&
         KESTU_BIND(atk, api, atk_focus_tracker_notify) && KESTU_BIND(bridge, api, atk_bridge_adaptor_init) &&
         KESTU_BIND(bridge, api, atk_bridge_adaptor_cleanup);
}

#undef KESTU_BIND

void DebugNote(std::string_view note) {
  // Read once, at the first note: a later change to the variable is not seen, and only exactly "1"
  // enables it, so "true" or "01" stay silent.
  static const bool enabled = [] {
    const char* value = std::getenv("KESTU_ACCESSIBILITY_DEBUG");
    return value && std::string_view(value) == "1";
  }();
  // The precision argument bounds the print by the view's size, as a string_view need not end in a
  // null.
  if (enabled) std::fprintf(stderr, "accessibility: %.*s\n", static_cast<int>(note.size()), note.data());
}

}  // namespace vcl::atk
