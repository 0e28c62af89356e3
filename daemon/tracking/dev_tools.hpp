#pragma once
// Which frontmost applications count as development time, and under which
// name. The application sends its own verdict (`is_dev_tool`, from its fixed
// set of tools); the daemon knows a wider set of Linux editors, IDEs and
// terminals by their desktop-file ids, GTK application ids, WM_CLASS names
// and application names, and gives each a stable key and activity type.

#include <optional>
#include <string>
#include <string_view>

namespace fw::daemon {

struct AppIdentity {
  std::string key;            // short, stable name: "vscode", "kitty", "idea"
  std::string display_name;   // "Visual Studio Code"
  std::string activity_type;  // "coding" for editors and IDEs, "executing" for terminals
};

// The known development tool behind a bundle id or an application name,
// compared without regard to case; none for anything else.
std::optional<AppIdentity> known_dev_tool(const std::optional<std::string>& bundle_id,
                                          std::string_view app_name);

// The identity under which time in the frontmost application is counted:
// a known tool, else (when the application said it is a development tool)
// one made from the application's name; none when the time does not count.
std::optional<AppIdentity> dev_tool_identity(const std::optional<std::string>& bundle_id,
                                             std::string_view app_name, bool is_dev_tool);

// Lower-case letters, digits and single hyphens: "Visual Studio Code" gives
// "visual-studio-code"; "app" when nothing is left.
std::string slug(std::string_view text);

}  // namespace fw::daemon
