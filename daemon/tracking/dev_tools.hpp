#pragma once
// The name under which time in a development tool is counted. Whether the
// time counts at all is the application's verdict alone (`is_dev_tool` of
// its "windowFocus"); the daemon's table only names the tools that verdict
// covers, one key per tool however it was packaged (vendor package, Flatpak,
// Snap, a build under another name), and says whether it is an editor or a
// terminal.

#include <optional>
#include <string>
#include <string_view>

namespace fw::daemon {

struct AppIdentity {
  std::string key;            // short, stable name: "vscode", "kitty", "idea"
  std::string display_name;   // "Visual Studio Code"
  std::string activity_type;  // "coding" for editors and IDEs, "executing" for terminals
};

// The table's entry for a bundle id or an application name, compared whole
// without regard to ASCII case (a JetBrains IDE also by its product name at
// the start of the application name); none for anything else.
std::optional<AppIdentity> known_dev_tool(const std::optional<std::string>& bundle_id,
                                          std::string_view app_name);

// The identity under which time in the frontmost application is counted:
// none unless the application called it a development tool; then the
// table's entry, else one made from the application's name.
std::optional<AppIdentity> dev_tool_identity(const std::optional<std::string>& bundle_id,
                                             std::string_view app_name, bool is_dev_tool);

// Lower-case letters, digits and single hyphens: "Visual Studio Code" gives
// "visual-studio-code"; "app" when nothing is left.
std::string slug(std::string_view text);

}  // namespace fw::daemon
