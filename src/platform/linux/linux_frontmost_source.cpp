#include "platform/linux/linux_frontmost_source.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "window_tracker/dev_tool_table.hpp"

namespace fw {
namespace {

bool env_is(const char* name, std::string_view value) {
  const char* v = std::getenv(name);
  return v && value == v;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// _KDE_NET_WM_DESKTOP_FILE names the window's desktop file, by convention
// without ".desktop"; a value written with the suffix names the same entry.
std::string desktop_id_of(std::string_view desktop_file) {
  constexpr std::string_view suffix = ".desktop";
  if (desktop_file.size() > suffix.size() && desktop_file.ends_with(suffix)) {
    desktop_file.remove_suffix(suffix.size());
  }
  return std::string(desktop_file);
}

}  // namespace

LinuxSessionConfig LinuxSessionConfig::from_environment() {
  LinuxSessionConfig config;
  config.wayland = env_set("XDG_SESSION_TYPE") ? env_is("XDG_SESSION_TYPE", "wayland")
                                                : env_set("WAYLAND_DISPLAY");
  config.application_dirs = xdg_application_dirs();
  return config;
}

FrontmostApplication resolve_frontmost_application(const X11WindowIdentity& window,
                                                   DesktopEntryIndex& entries) {
  FrontmostApplication app;
  std::optional<std::string> kde_desktop_id;
  if (window.kde_desktop_file) kde_desktop_id = desktop_id_of(*window.kde_desktop_file);
  // The application id: the GTK one before the KDE desktop file.
  const std::optional<std::string>& app_id = window.gtk_application_id ? window.gtk_application_id : kde_desktop_id;
  DesktopEntryIndex::WindowEntries found = entries.find_for_window(app_id, window.wm_class, window.wm_instance);
  const std::optional<DesktopEntry>& class_entry = found.of_wm_class;
  // A WM_CLASS without a class part (no NUL, or nothing after it) names the
  // application by its instance alone.
  const std::optional<std::string>& class_name = window.wm_class ? window.wm_class : window.wm_instance;
  std::optional<DesktopEntry> entry;
  if (app_id) {
    app.bundle_id = app_id;
    entry = found.of_app_id;
  } else {
    entry = class_entry;
    app.bundle_id = entry ? std::optional<std::string>(entry->id) : class_name;
  }

  // Every name the window goes by is tested, not only the one reported: a
  // user's own launcher that claims a terminal's class must not hide it.
  const std::optional<std::string> names[] = {
      window.gtk_application_id, kde_desktop_id,
      class_entry ? std::optional<std::string>(class_entry->id) : std::nullopt, window.wm_class,
      window.wm_instance};
  // The daemon books a development tool's time under the tool that the
  // bundle identifier names: a tool known by another of the window's names
  // is reported under that name, so that a launcher's own file name, folder
  // or Name does not start a key of its own.
  const DevTool* tool = app.bundle_id ? dev_tool_named(*app.bundle_id) : nullptr;
  for (std::size_t i = 0; app.bundle_id && !tool && i < std::size(names); ++i) {
    if (names[i] && (tool = dev_tool_named(*names[i]))) app.bundle_id = names[i];
  }
  for (const std::optional<std::string>& name : names) {
    if (!name || name == app.bundle_id) continue;
    if (std::find(app.other_identities.begin(), app.other_identities.end(), *name) ==
        app.other_identities.end()) {
      app.other_identities.push_back(*name);
    }
  }
  // A window class is no name to show when the tool has one.
  if (entry && entry->name) {
    app.localized_name = entry->name;
  } else {
    app.localized_name = tool ? std::optional<std::string>(std::string(tool->display_name)) : class_name;
  }
  return app;
}

LinuxFrontmostSource::LinuxFrontmostSource(LinuxSessionConfig config)
    : wayland_(config.wayland),
      x11_(X11Session::open()),
      idle_monitor_(std::move(config.bus_address)),
      entries_(std::move(config.application_dirs)) {}

std::optional<FrontmostApplication> LinuxFrontmostSource::frontmost_application() {
  if (!x11_) return std::nullopt;
  std::optional<X11WindowIdentity> window = x11_->active_window_identity();
  if (!window) return std::nullopt;
  return resolve_frontmost_application(*window, entries_);
}

std::optional<double> LinuxFrontmostSource::seconds_since_last_input() {
  std::optional<std::uint64_t> ms;
  if (x11_ && !wayland_) ms = x11_->idle_milliseconds();
  if (!ms) ms = idle_monitor_.idle_milliseconds();
  if (!ms) return std::nullopt;
  return static_cast<double>(*ms) / 1000.0;
}

}  // namespace fw
