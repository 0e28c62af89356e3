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

// True when one of the fixed development-tool identifiers occurs anywhere
// inside `bundle_id` (byte-wise, case-sensitive substring), or when
// `bundle_id` is one of the same tools' Linux identities as a whole (desktop
// id, GTK application id or WM_CLASS; ASCII letters compared without case,
// except in a name that holds a fixed identifier in another case, which
// only the identity as written matches). read_active_window applies it to
// each name the platform read for the application.
bool is_dev_tool_bundle(std::string_view bundle_id);

// Appends the record as a compact JSON object with its five keys in
// declaration order, `bundle_id` null when none.
void serialize_active_window(const ActiveWindow& window, std::string& out);
std::string serialize_active_window(const ActiveWindow& window);

}  // namespace fw
