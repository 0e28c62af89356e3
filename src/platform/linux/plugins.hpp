#pragma once
// The shell's three plug-ins, registered in this order at start-up: launch at
// login (an XDG autostart entry, registered and removed only on the pages'
// request, which the permission table allows for the popup and settings
// windows), the shell plug-in (running the daemon's launcher on the pages'
// behalf) and the software updater, which exists only when the build set a
// feed address and a public key.

#include <memory>

#include "app/launch_at_login.hpp"
#include "platform/linux/updater.hpp"
#include "shell/shell_plugin.hpp"

namespace fw::gtk {

struct Plugins {
  // The autostart folder is looked up on every call ($XDG_CONFIG_HOME, else
  // the home folder's .config).
  LaunchAtLoginSettings launch_at_login;
  std::unique_ptr<ShellPlugin> shell;
  std::shared_ptr<Updater> updater;  // none without the two build settings
};

Plugins register_plugins();

}  // namespace fw::gtk
