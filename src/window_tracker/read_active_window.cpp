#include "window_tracker/read_active_window.hpp"

#include <algorithm>

#include "util/utf8.hpp"
#include "window_tracker/dev_tool_table.hpp"

namespace fw {

ActiveWindow read_active_window(FrontmostSource& source) {
  ActiveWindow window;
  window.app_name = "Unknown";
  if (std::optional<FrontmostApplication> app = source.frontmost_application()) {
    if (app->localized_name) window.app_name = utf8_lossy(*app->localized_name);
    if (app->bundle_id) {
      window.bundle_id = utf8_lossy(*app->bundle_id);
      window.is_ide = is_dev_tool_bundle(*window.bundle_id) ||
                      std::any_of(app->other_identities.begin(), app->other_identities.end(),
                                  [](const std::string& identity) {
                                    return is_dev_tool_bundle(utf8_lossy(identity));
                                  });
      window.is_dev_tool = window.is_ide;
    }
  }
  std::optional<double> idle = source.seconds_since_last_input();
  window.is_idle = idle && *idle >= idle_threshold_seconds;
  return window;
}

}  // namespace fw
