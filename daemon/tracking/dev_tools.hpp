#pragma once
// The name under which time in a development tool is counted. Whether the
// time counts at all is the application's verdict alone (`is_dev_tool` of
// its "windowFocus"); the tool is the one its bundle identifier names in
// the application's own table of the tools (window_tracker/dev_tool_table),
// which gives one key per tool however it was packaged or launched, and
// says whether it is an editor or a terminal.

#include <optional>
#include <string>
#include <string_view>

namespace fw::daemon {

struct AppIdentity {
  std::string key;            // short, stable name: "vscode", "kitty", "idea"
  std::string display_name;   // "Visual Studio Code"
  std::string activity_type;  // "coding" for editors and IDEs, "executing" for terminals
};

// The identity under which time in the frontmost application is counted:
// none unless the application called it a development tool; then the
// table's tool that the bundle identifier names, else one made from the
// application's name.
std::optional<AppIdentity> dev_tool_identity(const std::optional<std::string>& bundle_id,
                                             std::string_view app_name, bool is_dev_tool);

// Lower-case letters, digits and single hyphens: "Visual Studio Code" gives
// "visual-studio-code"; "app" when nothing is left.
std::string slug(std::string_view text);

}  // namespace fw::daemon
