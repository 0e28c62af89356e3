/*
 * Tracks the shade of the desktop's panels. The constructor reads the GTK settings at once and
 * hooks their theme notifications, subscribes to the portal's SettingChanged signal, and starts an
 * asynchronous ReadOne call, which falls back to Read when the portal lacks ReadOne. The portal
 * reply and the signal both end in set_portal_value, which stores the number in portal_. update
 * then recomputes the shade from portal_ and the GTK settings.
 */
#include "platform/linux/desktop_shade.hpp"

#include <gtk/gtk.h>

#include <cstring>
#include <string>

namespace fw {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme = "color-scheme";

// One is allocated on the heap for each portal call and freed by on_portal_reply. read_one tells
// the reply whether to retry with Read and whether to unwrap one more variant.
struct PortalCall {
  DesktopShade* self;
  bool read_one;
};

}  // namespace

DesktopShade::DesktopShade(GDBusConnection* bus, std::function<void(PanelShade)> changed)
    : bus_(bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr),
      settings_(gtk_settings_get_default()),
      cancellable_(g_cancellable_new()),
      changed_(std::move(changed)) {
  if (settings_) {
    g_object_ref(settings_);
    // Unary + turns the capture-less lambda into a plain function pointer that G_CALLBACK can
    // cast.
    auto notify = +[](GObject*, GParamSpec*, gpointer self) { static_cast<DesktopShade*>(self)->update(); };
    g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(notify), this);
    g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(notify), this);
  }
  // portal_ is still empty here, so the starting shade comes from GTK alone.
  shade_ = current();
  if (!bus_) return;
  // The subscription is made before the first read, so a change made while that read is pending is
  // still seen.
  signal_id_ = g_dbus_connection_signal_subscribe(bus_, portal_name, settings_interface, "SettingChanged",
                                                  portal_path, appearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                                  on_setting_changed, this, nullptr);
  read_portal("ReadOne");
}

DesktopShade::~DesktopShade() {
  // Cancelling comes first, so that a reply still pending arrives with G_IO_ERROR_CANCELLED rather
  // than reaching a freed object.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (signal_id_) g_dbus_connection_signal_unsubscribe(bus_, signal_id_);
  if (settings_) {
    g_signal_handlers_disconnect_by_data(settings_, this);
    g_object_unref(settings_);
  }
  if (bus_) g_object_unref(bus_);
}

// ReadOne (portal version 2) answers (v) with the value; the older Read
// answers (v) with the value wrapped in one more variant.
void DesktopShade::read_portal(const char* method) {
  g_dbus_connection_call(bus_, portal_name, portal_path, settings_interface, method,
                         g_variant_new("(ss)", appearance, color_scheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, on_portal_reply,
                         new PortalCall{this, std::strcmp(method, "ReadOne") == 0});
}

void DesktopShade::on_portal_reply(GObject* source, GAsyncResult* result, gpointer data) {
  // The fields are copied out before the delete, so they stay usable for the rest of the callback.
  const PortalCall call = *static_cast<PortalCall*>(data);
  delete static_cast<PortalCall*>(data);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // Cancelled: the object is gone.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  if (!reply) {
    // Only a ReadOne rejected as an unknown method is retried with Read. A failed Read ends the
    // chain, so at most two calls are made.
    if (call.read_one && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
      call.self->read_portal("Read");
    }
    return;  // no portal, or no such setting: the GTK theme decides
  }
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(reply, "(v)", &value);
  if (!call.read_one && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    // The g_autoptr of value now owns inner, and the wrapper has been released just above.
    value = inner;
  }
  call.self->set_portal_value(value);
}

void DesktopShade::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                      GVariant* parameters, gpointer self) {
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  // The type check guards the &s pointers below, which borrow from parameters and need no freeing.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (std::strcmp(space, appearance) == 0 && std::strcmp(key, color_scheme) == 0) {
    static_cast<DesktopShade*>(self)->set_portal_value(value);
  }
}

void DesktopShade::set_portal_value(GVariant* value) {
  // Any value that is not a uint32 is ignored and leaves the previous portal_ as it was.
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return;
  portal_ = g_variant_get_uint32(value);
  update();
}

PanelShade DesktopShade::current() const {
  gboolean prefers_dark = FALSE;
  g_autofree gchar* theme = nullptr;
  if (settings_) {
    g_object_get(settings_, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name", &theme,
                 nullptr);
  }
  return panel_shade_from(portal_, prefers_dark != FALSE, theme ? theme : "");
}

void DesktopShade::update() {
  const PanelShade shade = current();
  // Notifications that bring no net change are dropped, so changed_ hears each shade change once.
  if (shade == shade_) return;
  shade_ = shade;
  if (changed_) changed_(shade);
}

}  // namespace fw
