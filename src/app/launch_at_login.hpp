#pragma once
// Launch at login: an XDG autostart entry named after the application's
// identifier, ~/.config/autostart/com.ferrowatch.desktop.desktop
// ($XDG_CONFIG_HOME/autostart when that is set), whose Exec runs the
// application's executable without arguments. The application itself never
// switches it; the pages may, through the three commands below, as far as
// the permission table allows.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

inline constexpr std::string_view AUTOSTART_FILE_NAME = "com.ferrowatch.desktop.desktop";

// The bridge's identifiers of the facility's commands.
inline constexpr std::string_view AUTOSTART_ENABLE = "autostart:enable";
inline constexpr std::string_view AUTOSTART_DISABLE = "autostart:disable";
inline constexpr std::string_view AUTOSTART_IS_ENABLED = "autostart:is_enabled";

struct LaunchAtLoginSettings {
  // Default: $XDG_CONFIG_HOME/autostart when absolute, else
  // $HOME/.config/autostart (the user database's home without HOME).
  std::optional<std::filesystem::path> autostart_dir;
  // Default: the running executable (/proc/self/exe).
  std::optional<std::filesystem::path> executable;
};

// The path as one Exec argument: quoted when it holds a reserved character,
// with `"`, `` ` ``, `$` and `\` escaped inside the quotes, `%` doubled, and
// then written as a desktop-entry string value (`\` doubled, line breaks and
// tabs as \n, \r, \t). Fails for a relative or non-UTF-8 path.
Result<std::string> desktop_exec_value(std::string_view executable_path);

// The entry's whole text.
Result<std::string> autostart_entry_text(std::string_view executable_path);

// Saved as the settings files are (replace_user_file): an entry that is a
// link keeps it and the file it points to is replaced; what stands there
// must be a regular file the user may write, or the save fails with
// "Cannot write <path>: " and why, and leaves it as it was.
Result<void> enable_launch_at_login(const LaunchAtLoginSettings& settings = {});
Result<void> disable_launch_at_login(const LaunchAtLoginSettings& settings = {});
// Enabled while the entry exists and is not switched off in it (Hidden=true,
// or a desktop's X-GNOME-Autostart-enabled=false). Something there that is
// no regular file fails with "Cannot read <path>: " and why.
Result<bool> launch_at_login_enabled(const LaunchAtLoginSettings& settings = {});

// A page's call of one of the three commands, once the permission table has
// allowed it: the JSON answer (null, or true / false), or the error text.
// None for any other command.
std::optional<Result<std::string>> run_launch_at_login_command(std::string_view command,
                                                               const LaunchAtLoginSettings& settings = {});

}  // namespace fw
