// GLib's, ATK's and ATK's AT-SPI bridge's functions, looked up at run time:
// the program links none of them, and runs as it always did where they are
// missing. Their headers give the types only.
#pragma once

#include <string_view>

#include <atk/atk.h>
#include <gio/gio.h>

namespace vcl::atk {

struct GLibApi {
  decltype(&::g_main_context_iteration) g_main_context_iteration = nullptr;
  decltype(&::g_main_context_default) g_main_context_default = nullptr;
  decltype(&::g_main_context_acquire) g_main_context_acquire = nullptr;
  decltype(&::g_main_context_release) g_main_context_release = nullptr;
  decltype(&::g_main_context_prepare) g_main_context_prepare = nullptr;
  decltype(&::g_main_context_query) g_main_context_query = nullptr;
  decltype(&::g_main_context_new) g_main_context_new = nullptr;
  decltype(&::g_main_context_unref) g_main_context_unref = nullptr;
  decltype(&::g_main_context_push_thread_default) g_main_context_push_thread_default = nullptr;
  decltype(&::g_main_context_pop_thread_default) g_main_context_pop_thread_default = nullptr;
  decltype(&::g_main_context_wakeup) g_main_context_wakeup = nullptr;
  decltype(&::g_slist_prepend) g_slist_prepend = nullptr;
  decltype(&::g_strdup) g_strdup = nullptr;
  decltype(&::g_malloc0) g_malloc0 = nullptr;
  decltype(&::g_error_free) g_error_free = nullptr;
  decltype(&::g_variant_new) g_variant_new = nullptr;
  decltype(&::g_variant_get) g_variant_get = nullptr;
  decltype(&::g_variant_get_boolean) g_variant_get_boolean = nullptr;
  decltype(&::g_variant_lookup_value) g_variant_lookup_value = nullptr;
  decltype(&::g_variant_unref) g_variant_unref = nullptr;
  decltype(&::g_type_register_static) g_type_register_static = nullptr;
  decltype(&::g_type_add_interface_static) g_type_add_interface_static = nullptr;
  decltype(&::g_type_class_ref) g_type_class_ref = nullptr;
  decltype(&::g_type_default_interface_ref) g_type_default_interface_ref = nullptr;
  decltype(&::g_type_from_name) g_type_from_name = nullptr;
  decltype(&::g_value_init) g_value_init = nullptr;
  decltype(&::g_value_set_double) g_value_set_double = nullptr;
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
  decltype(&::g_dbus_connection_signal_subscribe) g_dbus_connection_signal_subscribe = nullptr;
  decltype(&::g_dbus_connection_signal_unsubscribe) g_dbus_connection_signal_unsubscribe = nullptr;
};

struct AtkApi {
  decltype(&::atk_object_get_type) atk_object_get_type = nullptr;
  decltype(&::atk_util_get_type) atk_util_get_type = nullptr;
  decltype(&::atk_component_get_type) atk_component_get_type = nullptr;
  decltype(&::atk_text_get_type) atk_text_get_type = nullptr;
  decltype(&::atk_editable_text_get_type) atk_editable_text_get_type = nullptr;
  decltype(&::atk_action_get_type) atk_action_get_type = nullptr;
  decltype(&::atk_window_get_type) atk_window_get_type = nullptr;
  decltype(&::atk_value_get_type) atk_value_get_type = nullptr;
  decltype(&::atk_range_new) atk_range_new = nullptr;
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

// Each false where a library or one of its functions is missing. GLib and
// its object system are never closed once opened: their types and threads
// outlive any one user.
bool LoadGLib(GLibApi& api);
bool LoadAtk(AtkApi& api);

// KESTU_ACCESSIBILITY_DEBUG=1: one line on standard error for each step of
// the bridge's start and end, and why it did not start. Silent otherwise.
void DebugNote(std::string_view note);

}  // namespace vcl::atk
