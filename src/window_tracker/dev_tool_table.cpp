#include "window_tracker/dev_tool_table.hpp"

#include <algorithm>
#include <array>

#include "util/ascii_case.hpp"

namespace fw {
namespace {

// Tried in this order; the first one found inside a name decides
// (byte-wise, case-sensitive). The list is fixed.
constexpr std::array<DevToolIdentifier, 16> fixed_identifiers{{
    {"com.microsoft.VSCode", "vscode"},
    {"com.microsoft.VSCodeInsiders", "vscode-insiders"},
    {"dev.zed.Zed", "zed"},
    {"com.sublimetext.4", "sublime-text"},
    {"com.jetbrains.intellij", "idea"},
    {"com.jetbrains.WebStorm", "webstorm"},
    {"com.jetbrains.pycharm", "pycharm"},
    {"com.jetbrains.goland", "goland"},
    {"com.jetbrains.CLion", "clion"},
    {"com.jetbrains.rustrover", "rustrover"},
    {"com.apple.dt.Xcode", "xcode"},
    {"com.googlecode.iterm2", "iterm2"},
    {"com.apple.Terminal", "terminal"},
    {"dev.warp.Warp-Stable", "warp"},
    {"com.github.Electron", ""},
    {"com.todesktop", ""},
}};

constexpr std::string_view coding = "coding";
constexpr std::string_view executing = "executing";

// On a Linux desktop the frontmost source reports a GTK application id, a
// desktop entry's id (its file name without ".desktop") or a WM_CLASS name.
// Each identity must equal the whole name, ASCII case aside: one tool's
// desktop id and WM_CLASS often differ only in case ("code" and "Code"), and
// a part of a name ("code" inside "codeblocks") is another application.
// Names that the fixed identifiers already find are not repeated. A build
// of a tool under another name counts as that tool.
const DevTool tools[] = {
    // The vendor's package (code.desktop, WM_CLASS "code"/"Code"), Flatpak,
    // Snap (<snap>_<app>). Code - OSS, the editor built from its open
    // sources: the build names the entry after applicationName "code-oss"
    // and writes nameShort "Code - OSS" as its StartupWMClass; Flatpak.
    // VSCodium, the same sources under another name: applicationName
    // "codium", StartupWMClass nameShort "VSCodium"; Flatpak.
    {"vscode", "Visual Studio Code", coding,
     {"code", "com.visualstudio.code", "code_code", "code-oss", "Code - OSS",
      "com.visualstudio.code-oss", "codium", "VSCodium", "com.vscodium.codium"}},
    {"vscode-insiders", "Visual Studio Code - Insiders", coding,
     {"code-insiders", "Code - Insiders", "com.visualstudio.code.insiders",
      "code-insiders_code-insiders"}},
    // Desktop id and WM_CLASS; the macOS bundle identifier, which the
    // ToDesktop identifier finds but does not name.
    {"cursor", "Cursor", coding, {"cursor", "com.todesktop.230313mzl4w4u92"}},
    // dev.zed.Zed, dev.zed.Zed-Preview: application id, desktop id and
    // WM_CLASS of each release channel, as on macOS.
    {"zed", "Zed", coding, {}},
    // Desktop id and WM_CLASS, Flatpak.
    {"sublime-text", "Sublime Text", coding, {"sublime_text", "com.sublimetext.three"}},
    // JetBrains IDEs, both editions under one key: WM_CLASS, which is also
    // the id of the desktop entry the IDE creates and the StartupWMClass of
    // the Flatpak and Snap entries; the Flatpak ids (the newer Flatpak
    // entries name them as StartupWMClass too); the Snap entry's id.
    {"idea", "IntelliJ IDEA", coding,
     {"jetbrains-idea", "jetbrains-idea-ce", "com.jetbrains.IntelliJ-IDEA-Ultimate",
      "com.jetbrains.IntelliJ-IDEA-Community", "intellij-idea-community_intellij-idea-community"}},
    {"pycharm", "PyCharm", coding,
     {"jetbrains-pycharm", "jetbrains-pycharm-ce", "com.jetbrains.PyCharm-Professional",
      "com.jetbrains.PyCharm-Community"}},
    {"webstorm", "WebStorm", coding, {"jetbrains-webstorm"}},
    {"goland", "GoLand", coding, {"jetbrains-goland", "com.jetbrains.GoLand"}},
    {"clion", "CLion", coding, {"jetbrains-clion"}},
    {"rustrover", "RustRover", coding, {"jetbrains-rustrover", "com.jetbrains.RustRover"}},
    {"xcode", "Xcode", coding, {}},
    // Terminals: application or desktop id, then WM_CLASS where it differs.
    {"gnome-terminal", "GNOME Terminal", executing, {"org.gnome.Terminal", "gnome-terminal"}},
    {"gnome-console", "Console", executing, {"org.gnome.Console", "kgx"}},
    {"konsole", "Konsole", executing, {"org.kde.konsole", "konsole"}},
    {"xfce4-terminal", "Xfce Terminal", executing, {"xfce4-terminal"}},
    {"kitty", "kitty", executing, {"kitty"}},
    {"alacritty", "Alacritty", executing, {"Alacritty"}},
    {"wezterm", "WezTerm", executing, {"org.wezfurlong.wezterm"}},
    {"warp", "Warp", executing, {"dev.warp.Warp"}},
    {"terminal", "Terminal", executing, {}},
    {"iterm2", "iTerm2", executing, {}},
};

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (ascii_iequals(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

// A name that holds one of the fixed identifiers in another case (say
// "dev.zed.zed") is the fixed list's to decide, and that list is
// case-sensitive: the identities take such a name only as written.
const DevTool* tool_of_identity(std::string_view name) {
  const bool near_fixed_identifier =
      std::any_of(fixed_identifiers.begin(), fixed_identifiers.end(), [&](const DevToolIdentifier& fixed) {
        return contains_ignoring_case(name, fixed.identifier);
      });
  for (const DevTool& tool : tools) {
    for (std::string_view identity : tool.identities) {
      if (near_fixed_identifier ? name == identity : ascii_iequals(name, identity)) return &tool;
    }
  }
  return nullptr;
}

const DevTool* tool_of_key(std::string_view key) {
  for (const DevTool& tool : tools) {
    if (tool.key == key) return &tool;
  }
  return nullptr;
}

}  // namespace

std::span<const DevToolIdentifier> dev_tool_identifiers() { return fixed_identifiers; }

std::span<const DevTool> dev_tools() { return tools; }

bool is_dev_tool_bundle(std::string_view name) {
  for (const DevToolIdentifier& fixed : fixed_identifiers) {
    if (name.find(fixed.identifier) != std::string_view::npos) return true;
  }
  return tool_of_identity(name) != nullptr;
}

const DevTool* dev_tool_named(std::string_view name) {
  if (const DevTool* tool = tool_of_identity(name)) return tool;
  const DevToolIdentifier* longest = nullptr;
  for (const DevToolIdentifier& fixed : fixed_identifiers) {
    if (!fixed.tool_key.empty() && name.find(fixed.identifier) != std::string_view::npos &&
        (!longest || fixed.identifier.size() > longest->identifier.size())) {
      longest = &fixed;
    }
  }
  return longest ? tool_of_key(longest->tool_key) : nullptr;
}

}  // namespace fw
