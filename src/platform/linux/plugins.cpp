#include "platform/linux/plugins.hpp"

namespace fw::gtk {

Plugins register_plugins(const std::filesystem::path& home) {
  Plugins plugins;
  plugins.launch_at_login.entry = home / ".config" / "autostart" / "com.ferrowatch.desktop.desktop";
  const std::string feed = FERROWATCH_UPDATE_FEED_URL;
  const std::string key = FERROWATCH_UPDATE_PUBLIC_KEY;
  if (!feed.empty() && !key.empty()) plugins.updater = UpdaterPlugin{feed, key};
  return plugins;
}

}  // namespace fw::gtk
