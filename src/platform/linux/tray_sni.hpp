#pragma once
// A StatusNotifierItem on the session bus: bus name
// org.kde.StatusNotifierItem-<pid>-<n>, object /StatusNotifierItem, menu at
// /MenuBar, ItemIsMenu false (hosts then call Activate on a left click and
// ContextMenu on a right click, rather than opening the menu themselves).
// It registers with org.kde.StatusNotifierWatcher whenever one appears on
// the bus, including a watcher that restarts.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace fw {

// What the item shows. A host that loads icons by name takes `name` from
// `theme_path` (a symbolic icon there is recoloured to the panel's
// foreground); one that reads only pixels takes `argb`.
struct StatusNotifierIcon {
  std::vector<std::uint8_t> argb;  // size x size, ARGB32 in network byte order
  std::uint32_t size = 0;
  std::string name;        // IconName; empty: the pixmap alone
  std::string theme_path;  // IconThemePath
};

class StatusNotifierItem {
 public:
  struct Handlers {
    std::function<void(int x, int y)> activate;
    std::function<void(int x, int y)> context_menu;
    // True once a watcher accepted the registration, false when the
    // watcher left the bus or refused it.
    std::function<void(bool registered)> watcher_changed;
  };

  static Result<std::unique_ptr<StatusNotifierItem>> create(GDBusConnection* bus, StatusNotifierIcon icon,
                                                            Handlers handlers);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  const std::string& bus_name() const { return bus_name_; }
  // A new pixmap of the same size; hosts are told with NewIcon.
  void set_pixmap(std::vector<std::uint8_t> argb);

 private:
  StatusNotifierItem(GDBusConnection* bus, StatusNotifierIcon icon, Handlers handlers);
  Result<void> export_on_bus();
  void register_with_watcher();
  GVariant* property(const char* name) const;
  void method(const char* name, GVariant* parameters, GDBusMethodInvocation* call);

  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);

  GDBusConnection* bus_;
  StatusNotifierIcon icon_;
  Handlers handlers_;
  std::string bus_name_;
  GDBusNodeInfo* node_ = nullptr;
  guint object_id_ = 0;
  guint watch_id_ = 0;
  GCancellable* cancellable_ = nullptr;
};

}  // namespace fw
