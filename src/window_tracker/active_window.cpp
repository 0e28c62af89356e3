#include "window_tracker/active_window.hpp"

#include <algorithm>
#include <array>
#include <iterator>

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
// entry's id (its file name without ".desktop") or a WM_CLASS name instead;
// these are the same tools' identities there. Each must equal the whole
// name, ASCII case aside: one tool's desktop id and WM_CLASS often differ
// only in case ("code" and "Code"), and a part of a name ("code" inside
// "codeblocks") is another application. Identities that the identifiers
// above already find are not repeated here.
constexpr std::string_view linux_dev_tool_identities[] = {
    // Visual Studio Code: the vendor's package (code.desktop, and WM_CLASS
    // "code"/"Code"), Flatpak, Snap (<snap>_<app>); then Insiders.
    "code", "com.visualstudio.code", "code_code",
    "code-insiders", "Code - Insiders", "com.visualstudio.code.insiders",
    "code-insiders_code-insiders",
    // Code - OSS, the editor built from its open sources: the build names the
    // entry after applicationName "code-oss" and writes nameShort
    // "Code - OSS" as its StartupWMClass; Flatpak com.visualstudio.code-oss.
    "code-oss", "Code - OSS", "com.visualstudio.code-oss",
    // VSCodium, the same sources under another name: applicationName
    // "codium" (codium.desktop), whose StartupWMClass is nameShort
    // "VSCodium"; Flatpak com.vscodium.codium.
    "codium", "VSCodium", "com.vscodium.codium",
    // Zed reports dev.zed.Zed (and dev.zed.Zed-Preview) on Linux too: found
    // above.
    // Sublime Text: desktop id and WM_CLASS, Flatpak.
    "sublime_text", "com.sublimetext.three",
    // JetBrains: WM_CLASS, which is also the id of the desktop entry the IDE
    // creates and the StartupWMClass of the Flatpak and Snap entries; then
    // the Flatpak ids (the newer Flatpak entries name them as StartupWMClass
    // too). WebStorm's and CLion's Flatpak ids are found above.
    "jetbrains-idea", "jetbrains-idea-ce", "jetbrains-webstorm", "jetbrains-pycharm",
    "jetbrains-pycharm-ce", "jetbrains-goland", "jetbrains-clion", "jetbrains-rustrover",
    "com.jetbrains.IntelliJ-IDEA-Ultimate", "com.jetbrains.IntelliJ-IDEA-Community",
    "com.jetbrains.PyCharm-Professional", "com.jetbrains.PyCharm-Community",
    "com.jetbrains.GoLand", "com.jetbrains.RustRover",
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

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (ascii_iequals(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

// A name that holds one of the fixed identifiers in another case (say
// "dev.zed.zed") is the fixed list's to decide, and that list is
// case-sensitive: the Linux identities take such a name only as written.
bool is_linux_dev_tool_identity(std::string_view name) {
  const bool near_fixed_identifier =
      std::any_of(dev_tool_identifiers.begin(), dev_tool_identifiers.end(),
                  [&](std::string_view id) { return contains_ignoring_case(name, id); });
  return std::any_of(std::begin(linux_dev_tool_identities), std::end(linux_dev_tool_identities),
                     [&](std::string_view id) {
                       return near_fixed_identifier ? name == id : ascii_iequals(name, id);
                     });
}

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
  return is_linux_dev_tool_identity(bundle_id);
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
