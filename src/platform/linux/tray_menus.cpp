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
  // Dropping the root first: no item of ours can call back afterwards.
  dbusmenu_server_set_root(server_, nullptr);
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
  g_object_unref(root);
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

void GtkTrayMenu::popup_at_pointer() { gtk_menu_popup_at_pointer(GTK_MENU(menu_), nullptr); }

}  // namespace fw
