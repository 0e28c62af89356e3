#pragma once
// The tray menu in its two forms: exported over D-Bus with libdbusmenu (what
// StatusNotifierItem hosts show), and as a GtkMenu that we pop up ourselves
// for a host's ContextMenu call and for the XEmbed icon's right click. Both
// are rebuilt whole from the same items and report a choice by item id.

#include <functional>
#include <string>
#include <vector>

#include "tray/tray_menu.hpp"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkMenuItem GtkMenuItem;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace fw {

using MenuChoice = std::function<void(const std::string& id)>;

class DbusMenuExport {
 public:
  DbusMenuExport(const char* object_path, MenuChoice on_choice);
  ~DbusMenuExport();
  DbusMenuExport(const DbusMenuExport&) = delete;
  DbusMenuExport& operator=(const DbusMenuExport&) = delete;

  void set_items(const std::vector<TrayMenuItem>& items);

 private:
  static void on_activated(DbusmenuMenuitem* item, unsigned timestamp, void* self);

  DbusmenuServer* server_;
  DbusmenuMenuitem* root_ = nullptr;
  MenuChoice on_choice_;
};

class GtkTrayMenu {
 public:
  explicit GtkTrayMenu(MenuChoice on_choice);
  ~GtkTrayMenu();
  GtkTrayMenu(const GtkTrayMenu&) = delete;
  GtkTrayMenu& operator=(const GtkTrayMenu&) = delete;

  void set_items(const std::vector<TrayMenuItem>& items);
  // Opens the menu at the pointer, for the event being handled if any.
  void popup_at_pointer();
  GtkWidget* widget() const { return menu_; }

 private:
  static void on_activate(GtkMenuItem* item, void* self);

  GtkWidget* menu_;
  MenuChoice on_choice_;
};

}  // namespace fw
