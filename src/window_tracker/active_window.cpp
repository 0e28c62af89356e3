#include "window_tracker/active_window.hpp"

#include <array>

#include <nlohmann/json.hpp>

#include "util/ascii_case.hpp"

namespace fw {
namespace {

// Tried in this order; the first one found inside the bundle identifier
// decides (byte-wise, case-sensitive). The list is fixed.
constexpr std::array<std::string_view, 16> dev_tool_identifiers = {
    "com.microsoft.VSCode",   "com.microsoft.VSCodeInsiders", "dev.zed.Zed",
    "com.sublimetext.4",      "com.jetbrains.intellij",       "com.jetbrains.WebStorm",
    "com.jetbrains.pycharm",  "com.jetbrains.goland",         "com.jetbrains.CLion",
    "com.jetbrains.rustrover", "com.apple.dt.Xcode",          "com.googlecode.iterm2",
    "com.apple.Terminal",     "dev.warp.Warp-Stable",         "com.github.Electron",
    "com.todesktop",
};

// The identifiers above are the tools' macOS bundle identifiers. On a Linux
// desktop the frontmost source reports a GTK application id, a desktop
// entry's id (its file name without ".desktop") or a WM_CLASS class instead;
// these are the same tools' identities there. Each must equal the whole
// bundle identifier, ASCII case aside: one tool's desktop id and WM_CLASS
// often differ only in case ("code" and "Code"), and a part of a name
// ("code" inside "codeblocks") is another application.
constexpr std::string_view linux_dev_tool_identities[] = {
    // Visual Studio Code: the vendor's package (desktop id, and WM_CLASS of
    // the same letters), Flatpak, Snap (<snap>_<app>); then Insiders.
    "code", "com.visualstudio.code", "code_code",
    "code-insiders", "Code - Insiders", "com.visualstudio.code.insiders",
    "code-insiders_code-insiders",
    // Zed (desktop id, WM_CLASS and Flatpak id alike).
    "dev.zed.Zed", "dev.zed.Zed-Preview",
    // Sublime Text: desktop id and WM_CLASS, Flatpak.
    "sublime_text", "com.sublimetext.three",
    // JetBrains: WM_CLASS, which is also the id of the desktop entry the IDE
    // creates; then the Flatpak ids.
    "jetbrains-idea", "jetbrains-idea-ce", "jetbrains-webstorm", "jetbrains-pycharm",
    "jetbrains-pycharm-ce", "jetbrains-goland", "jetbrains-clion", "jetbrains-rustrover",
    "com.jetbrains.IntelliJ-IDEA-Ultimate", "com.jetbrains.IntelliJ-IDEA-Community",
    "com.jetbrains.WebStorm", "com.jetbrains.PyCharm-Professional",
    "com.jetbrains.PyCharm-Community", "com.jetbrains.GoLand", "com.jetbrains.CLion",
    "com.jetbrains.RustRover",
    // Cursor: desktop id and WM_CLASS.
    "cursor",
    // Warp: desktop id and WM_CLASS.
    "dev.warp.Warp",
    // Terminals: application or desktop id, then WM_CLASS where it differs.
    "org.gnome.Terminal", "gnome-terminal",     // GNOME Terminal
    "org.gnome.Console", "kgx",                 // GNOME Console
    "org.kde.konsole", "konsole",               // Konsole
    "xfce4-terminal",                           // Xfce Terminal
    "kitty",                                    // kitty
    "Alacritty",                                // Alacritty
    "org.wezfurlong.wezterm",                   // WezTerm
};

void append_json_string(std::string_view text, std::string& out) {
  // The texts are valid UTF-8 by construction (read_active_window replaces
  // invalid bytes); dump() writes non-ASCII characters as they are.
  out += nlohmann::json(text).dump();
}

}  // namespace

bool is_dev_tool_bundle(std::string_view bundle_id) {
  for (std::string_view id : dev_tool_identifiers) {
    if (bundle_id.find(id) != std::string_view::npos) return true;
  }
  for (std::string_view id : linux_dev_tool_identities) {
    if (ascii_iequals(bundle_id, id)) return true;
  }
  return false;
}

void serialize_active_window(const ActiveWindow& window, std::string& out) {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  out += "{\"app_name\":";
  append_json_string(window.app_name, out);
  out += ",\"bundle_id\":";
  if (window.bundle_id) {
    append_json_string(*window.bundle_id, out);
  } else {
    out += "null";
  }
  out += ",\"is_ide\":";
  out += flag(window.is_ide);
  out += ",\"is_dev_tool\":";
  out += flag(window.is_dev_tool);
  out += ",\"is_idle\":";
  out += flag(window.is_idle);
  out += '}';
}

std::string serialize_active_window(const ActiveWindow& window) {
  std::string out;
  serialize_active_window(window, out);
  return out;
}

}  // namespace fw
