#pragma once
// Whether the desktop's panels are dark or light (panel_shade_from), kept up
// to date: the GTK settings are read at once and watched, the XDG settings
// portal is asked without waiting and its SettingChanged signal followed.
// Main thread only.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "tray/panel_shade.hpp"

typedef struct _GtkSettings GtkSettings;

namespace fw {

class DesktopShade {
 public:
  // `bus` may be null (no portal then). `changed` is told each new shade;
  // shade() has the current one from the start.
  DesktopShade(GDBusConnection* bus, std::function<void(PanelShade)> changed);
  ~DesktopShade();
  DesktopShade(const DesktopShade&) = delete;
  DesktopShade& operator=(const DesktopShade&) = delete;

  PanelShade shade() const { return shade_; }

 private:
  void read_portal(const char* method);
  void set_portal_value(GVariant* value);
  PanelShade current() const;
  void update();
  static void on_portal_reply(GObject* source, GAsyncResult* result, gpointer self);
  static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer self);

  GDBusConnection* bus_ = nullptr;
  GtkSettings* settings_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  guint signal_id_ = 0;
  std::optional<std::uint32_t> portal_;
  PanelShade shade_ = PanelShade::light;
  std::function<void(PanelShade)> changed_;
};

}  // namespace fw
