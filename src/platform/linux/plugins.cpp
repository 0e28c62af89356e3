#include "platform/linux/plugins.hpp"

namespace fw::gtk {

Plugins register_plugins() {
  Plugins plugins;
  plugins.shell = std::make_unique<ShellPlugin>(built_in_shell_plugin_settings());
  if (std::optional<UpdaterSettings> settings = built_in_updater_settings()) {
    plugins.updater = Updater::create(std::move(*settings));
  }
  return plugins;
}

}  // namespace fw::gtk
