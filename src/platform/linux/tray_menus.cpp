#include "platform/linux/tray_menus.hpp"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

namespace fw {
namespace {

constexpr const char* item_id_key = "ferrowatch-item-id";

const char* item_id(GObject* item) { return static_cast<const char*>(g_object_get_data(item, item_id_key)); }

}  // namespace

void DbusMenuExport::on_activated(DbusmenuMenuitem* item, unsigned, void* self) {
  static_cast<DbusMenuExport*>(self)->on_choice_(item_id(G_OBJECT(item)));
}

DbusMenuExport::DbusMenuExport(const char* object_path, MenuChoice on_choice)
    : server_(dbusmenu_server_new(object_path)), on_choice_(std::move(on_choice)) {}

DbusMenuExport::~DbusMenuExport() {
  // The server may outlive us by a reference held elsewhere: no item of
  // ours may call back afterwards.
  if (root_) {
    for (GList* c = dbusmenu_menuitem_get_children(root_); c; c = c->next) {
      g_signal_handlers_disconnect_by_data(c->data, this);
    }
    g_object_unref(root_);
  }
  g_object_unref(server_);
}

void DbusMenuExport::set_items(const std::vector<TrayMenuItem>& items) {
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const TrayMenuItem& entry : items) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
    g_object_set_data_full(G_OBJECT(item), item_id_key, g_strdup(entry.id.c_str()), g_free);
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_activated), this);
    dbusmenu_menuitem_child_append(root, item);
    g_object_unref(item);
  }
  // The server bumps the layout revision and tells the hosts.
  dbusmenu_server_set_root(server_, root);
  if (root_) g_object_unref(root_);
  root_ = root;
}

void GtkTrayMenu::on_activate(GtkMenuItem* item, void* self) {
  static_cast<GtkTrayMenu*>(self)->on_choice_(item_id(G_OBJECT(item)));
}

GtkTrayMenu::GtkTrayMenu(MenuChoice on_choice)
    : menu_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))), on_choice_(std::move(on_choice)) {}

GtkTrayMenu::~GtkTrayMenu() {
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void GtkTrayMenu::set_items(const std::vector<TrayMenuItem>& items) {
  gtk_container_foreach(GTK_CONTAINER(menu_), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); },
                        nullptr);
  for (const TrayMenuItem& entry : items) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
    g_object_set_data_full(G_OBJECT(item), item_id_key, g_strdup(entry.id.c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    gtk_widget_show(item);
  }
}

void GtkTrayMenu::popup_at_pointer() {
  g_autoptr(GdkEvent) event = gtk_get_current_event();
  if (event) {
    gtk_menu_popup_at_pointer(GTK_MENU(menu_), event);
    return;
  }
  // A host's ContextMenu call comes with no input event of ours: anchor the
  // menu on the root window at the pointer.
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  GdkRectangle at{0, 0, 1, 1};
  gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
  GdkWindow* root = gdk_get_default_root_window();
  // GTK wants the event that opened a menu (for its grab); a right-button
  // press at the pointer stands for the host's click.
  g_autoptr(GdkEvent) press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.window = GDK_WINDOW(g_object_ref(root));
  press->button.time = GDK_CURRENT_TIME;
  press->button.button = GDK_BUTTON_SECONDARY;
  press->button.x = press->button.x_root = at.x;
  press->button.y = press->button.y_root = at.y;
  gdk_event_set_device(press, pointer);
  gtk_menu_popup_at_rect(GTK_MENU(menu_), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, press);
}

}  // namespace fw
