#include "platform/linux/mutter_idle_monitor.hpp"

#include <gio/gio.h>

namespace fw {
namespace {

// Never wait long for a compositor that does not answer: the snapshot runs
// on a worker thread of the application's runtime.
constexpr int call_timeout_ms = 1000;

}  // namespace

MutterIdleMonitor::MutterIdleMonitor(std::optional<std::string> bus_address)
    : bus_address_(std::move(bus_address)) {}

MutterIdleMonitor::~MutterIdleMonitor() {
  if (connection_) g_object_unref(connection_);
}

GDBusConnection* MutterIdleMonitor::connection() {
  std::lock_guard lock(mutex_);
  if (connection_ && g_dbus_connection_is_closed(connection_)) {
    g_object_unref(connection_);
    connection_ = nullptr;  // the bus went away: connect once more
  }
  if (!connection_ && !connect_failed_) {
    // A connection of our own rather than the shared one: the shared session
    // connection ends the process when the bus closes it.
    GError* error = nullptr;
    gchar* address = bus_address_ ? g_strdup(bus_address_->c_str())
                                  : g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
      auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
      connection_ = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
      g_free(address);
    }
    g_clear_error(&error);
    connect_failed_ = connection_ == nullptr;
  }
  return connection_ ? static_cast<GDBusConnection*>(g_object_ref(connection_)) : nullptr;
}

std::optional<std::uint64_t> MutterIdleMonitor::idle_milliseconds() {
  GDBusConnection* bus = connection();
  if (!bus) return std::nullopt;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
      "org.gnome.Mutter.IdleMonitor", "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, call_timeout_ms, nullptr, &error);
  g_object_unref(bus);
  g_clear_error(&error);
  if (!reply) return std::nullopt;
  guint64 idle = 0;
  g_variant_get(reply, "(t)", &idle);
  g_variant_unref(reply);
  return static_cast<std::uint64_t>(idle);
}

}  // namespace fw
