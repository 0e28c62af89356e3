/*
 * Implements the StatusNotifierItem on the session bus. create builds the item, and export_on_bus
 * registers the object from the XML interface and claims a per-item bus name. A name watch then
 * registers the item with each watcher that appears. Hosts read properties through property and
 * call methods through method, which answers at once and forwards Activate and ContextMenu to the
 * handlers. set_pixmap replaces the stored pixels and emits NewIcon. The destructor cancels
 * pending registration before it unwatches, unregisters and releases the name.
 */
#include "platform/linux/tray_sni.hpp"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace fw {
namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

// export_on_bus parses this and registers its one interface. Every property listed here gets an
// answer in property.
constexpr const char* introspection =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconThemePath' type='s' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='OverlayIconName' type='s' access='read'/>"
    "<property name='OverlayIconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionIconName' type='s' access='read'/>"
    "<property name='AttentionIconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionMovieName' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "<arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewAttentionIcon'/>"
    "<signal name='NewOverlayIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "</interface></node>";

// "-<n>" tells apart several items of one process, as the naming rule asks.
std::atomic<unsigned> next_item_number{1};

// This empty a(iiay) serves the pixmap properties the item leaves unused.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, StatusNotifierIcon icon, Handlers handlers)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      icon_(std::move(icon)),
      handlers_(std::move(handlers)),
      cancellable_(g_cancellable_new()) {
  // The name is unique per process and per item, for example org.kde.StatusNotifierItem-1234-1 for
  // the first item of process 1234. The counter is atomic, so items made on any thread get
  // distinct numbers.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
              std::to_string(next_item_number.fetch_add(1));
}

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(GDBusConnection* bus,
                                                                       StatusNotifierIcon icon,
                                                                       Handlers handlers) {
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(bus, std::move(icon), std::move(handlers)));
  // On failure the unique_ptr destroys the item, and the destructor releases what was set up.
  if (auto exported = item->export_on_bus(); !exported) return std::move(exported).take_error();
  // The watch reports a watcher already on the bus at once (from the main
  // loop), and every later one as it appears.
  item->watch_id_ = g_bus_watch_name_on_connection(item->bus_, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   on_watcher_appeared, on_watcher_vanished,
                                                   item.get(), nullptr);
  return item;
}

Result<void> StatusNotifierItem::export_on_bus() {
  g_autoptr(GError) error = nullptr;
  node_ = g_dbus_node_info_new_for_xml(introspection, &error);
  if (!node_) return fail(error->message);
  // The vtable is static because the item pointer travels as user data, so one table serves every
  // item. There is no set-property handler, since every property is read-only.
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
         GVariant* parameters, GDBusMethodInvocation* call, gpointer self) {
        static_cast<StatusNotifierItem*>(self)->method(method, parameters, call);
      },
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
         gpointer self) -> GVariant* { return static_cast<StatusNotifierItem*>(self)->property(name); },
      nullptr,
      {}};
  object_id_ = g_dbus_connection_register_object(bus_, item_path, node_->interfaces[0], &vtable, this,
                                                 nullptr, &error);
  if (object_id_ == 0) return fail(error->message);
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", bus_name_.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) return fail(error->message);
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  // Any answer other than PRIMARY_OWNER counts as failure, including EXISTS and ALREADY_OWNER.
  if (answer != 1 /* PRIMARY_OWNER */) return fail("The bus name " + bus_name_ + " is taken");
  return success();
}

StatusNotifierItem::~StatusNotifierItem() {
  // Cancelling first makes a RegisterStatusNotifierItem reply still in flight finish with
  // CANCELLED, so on_registered leaves the freed item alone.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  // This is a blocking release whose errors are ignored.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (node_) g_dbus_node_info_unref(node_);
  g_object_unref(bus_);
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  // Each appearance, including a watcher already present when the watch starts, triggers a fresh
  // registration.
  static_cast<StatusNotifierItem*>(self)->register_with_watcher();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // Losing the watcher only reports false; the item stays exported for the next watcher.
  if (item->handlers_.watcher_changed) item->handlers_.watcher_changed(false);
}

void StatusNotifierItem::register_with_watcher() {
  // The call is asynchronous so the main loop keeps running; on_registered gets the outcome.
  g_dbus_connection_call(bus_, watcher_name, watcher_path, watcher_name, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_, on_registered, this);
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // A cancelled call means the item is gone: `self` must not be touched.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* item = static_cast<StatusNotifierItem*>(self);
  // A reply means the item is registered. Any error other than cancellation is reported to the
  // handler as false.
  if (item->handlers_.watcher_changed) item->handlers_.watcher_changed(reply != nullptr);
}

GVariant* StatusNotifierItem::property(const char* name) const {
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  if (is("Category")) return g_variant_new_string("ApplicationStatus");
  if (is("Id")) return g_variant_new_string("ferrowatch");
  if (is("Title")) return g_variant_new_string("Ferrowatch");
  if (is("Status")) return g_variant_new_string("Active");
  if (is("WindowId")) return g_variant_new_int32(0);
  if (is("ItemIsMenu")) return g_variant_new_boolean(FALSE);
  if (is("Menu")) return g_variant_new_object_path(menu_path);
  // Both icon strings are empty when the folder could not be written, which leaves IconPixmap as
  // the only icon.
  if (is("IconName")) return g_variant_new_string(icon_.name.c_str());
  if (is("IconThemePath")) return g_variant_new_string(icon_.theme_path.c_str());
  if (is("IconPixmap")) {
    // The byte array copies icon_.argb, so a later set_pixmap cannot alter a value already sent.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon_.argb.data(), icon_.argb.size(), 1);
    const auto side = static_cast<gint32>(icon_.size);
    // @ay takes the ready byte variant. Width and height are both the square's side, for example
    // 44 by 44 with 7744 bytes.
    GVariant* one = g_variant_new("(ii@ay)", side, side, bytes);
    // The array holds a single pixmap: the glyph at its one size.
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
  }
  if (is("OverlayIconPixmap") || is("AttentionIconPixmap")) return empty_pixmaps();
  // The fields are an empty icon name, no pixmaps, the title Ferrowatch and an empty description.
  if (is("ToolTip")) return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), "Ferrowatch", "");
  // OverlayIconName, AttentionIconName, AttentionMovieName.
  return g_variant_new_string("");
}

void StatusNotifierItem::set_pixmap(std::vector<std::uint8_t> argb) {
  icon_.argb = std::move(argb);
  // A null destination broadcasts the signal to every listener on the bus.
  g_dbus_connection_emit_signal(bus_, nullptr, item_path, item_interface, "NewIcon", nullptr, nullptr);
}

void StatusNotifierItem::method(const char* name, GVariant* parameters, GDBusMethodInvocation* call) {
  // Answer first: a host must not wait for the popup or the menu.
  gint32 x = 0;
  gint32 y = 0;
  // Every method that takes a point has the signature (ii) and Scroll has (is), so the type test
  // alone tells them apart.
  const bool point = g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ii)"));
  if (point) g_variant_get(parameters, "(ii)", &x, &y);
  // A null value sends an empty reply, which matches methods with no out arguments.
  g_dbus_method_invocation_return_value(call, nullptr);
  if (!point) return;  // Scroll
  if (std::strcmp(name, "Activate") == 0 && handlers_.activate) {
    handlers_.activate(x, y);
  } else if (std::strcmp(name, "ContextMenu") == 0 && handlers_.context_menu) {
    handlers_.context_menu(x, y);
  }
  // SecondaryActivate (a middle click) does nothing.
}

}  // namespace fw
