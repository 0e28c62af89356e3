#pragma once
// The shell's three plug-ins, registered in this order at start-up: launch at
// login (an XDG autostart entry, registered and removed only on the pages'
// request, which the permission table allows for the popup and settings
// windows), the shell plug-in (running programs on the pages' behalf) and the
// software updater, which exists only when the build set a feed address and
// a public key. Their commands reach them through the bridge; this shell
// does not carry them out yet, so the table's verdict "not available" stands.

#include <filesystem>
#include <optional>
#include <string>

namespace fw::gtk {

struct LaunchAtLoginPlugin {
  // ~/.config/autostart/<identifier>.desktop, started without arguments.
  std::filesystem::path entry;
};

struct ShellPlugin {};

struct UpdaterPlugin {
  std::string feed_url;
  std::string public_key;
};

struct Plugins {
  LaunchAtLoginPlugin launch_at_login;
  ShellPlugin shell;
  std::optional<UpdaterPlugin> updater;
};

// `home`: the user's home folder (may be empty when there is none).
Plugins register_plugins(const std::filesystem::path& home);

}  // namespace fw::gtk
