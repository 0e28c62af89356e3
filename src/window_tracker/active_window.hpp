#pragma once
// The snapshot of the frontmost application and of the user's idle state
// that the window tracker reports to the daemon and to the pages.

#include <optional>
#include <string>
#include <string_view>

namespace fw {

struct ActiveWindow {
  std::string app_name;                  // "Unknown" when there is none
  std::optional<std::string> bundle_id;  // none when there is none
  bool is_ide = false;
  bool is_dev_tool = false;  // always equal to is_ide: both come from one test
  bool is_idle = false;      // last input at least 300 s ago

  bool operator==(const ActiveWindow&) const = default;
};

// Appends the record as a compact JSON object with its five keys in
// declaration order, `bundle_id` null when none.
void serialize_active_window(const ActiveWindow& window, std::string& out);
std::string serialize_active_window(const ActiveWindow& window);

}  // namespace fw
