#include "tracking/dev_tools.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "util/ascii_case.hpp"

namespace fw::daemon {
namespace {

struct KnownTool {
  std::string_view key;
  std::string_view display_name;
  std::string_view activity_type;
  // Lower-case desktop ids, GTK application ids, Flatpak ids, WM_CLASS
  // names, macOS bundle ids and application names, matched whole.
  std::initializer_list<std::string_view> names;
};

constexpr std::string_view coding = "coding";
constexpr std::string_view executing = "executing";

// The tools the application calls development tools, under the names their
// packages give them. A build of a tool under another name counts as that
// tool.
const KnownTool known_tools[] = {
    {"vscode", "Visual Studio Code", coding,
     {// The vendor's package: code.desktop (WM_CLASS "code"/"Code"), its
      // NoDisplay URL handler, the entry's Name; Flatpak; Snap <snap>_<app>;
      // macOS bundle id.
      "code", "code-url-handler", "visual studio code", "com.visualstudio.code", "code_code",
      "com.microsoft.vscode",
      // Code - OSS: code-oss.desktop and its URL handler (applicationName),
      // StartupWMClass and Name "Code - OSS" (nameShort); Flatpak.
      "code-oss", "code-oss-url-handler", "code - oss", "com.visualstudio.code-oss",
      // VSCodium: codium.desktop and its URL handler, StartupWMClass and
      // Name "VSCodium"; Flatpak.
      "codium", "codium-url-handler", "vscodium", "com.vscodium.codium"}},
    {"vscode-insiders", "Visual Studio Code - Insiders", coding,
     {// code-insiders.desktop, its URL handler, WM_CLASS "Code - Insiders",
      // Name; Flatpak; Snap; macOS bundle id.
      "code-insiders", "code-insiders-url-handler", "code - insiders",
      "visual studio code - insiders", "com.visualstudio.code.insiders",
      "code-insiders_code-insiders", "com.microsoft.vscodeinsiders"}},
    {"cursor", "Cursor", coding,
     {// cursor.desktop and WM_CLASS "Cursor", its URL handler (the editor is
      // built from the same sources as Visual Studio Code); macOS bundle id.
      "cursor", "cursor-url-handler", "com.todesktop.230313mzl4w4u92"}},
    {"zed", "Zed", coding,
     {// Application id, desktop id and WM_CLASS of each release channel
      // (the same on macOS); the Name.
      "dev.zed.zed", "dev.zed.zed-preview", "dev.zed.zed-nightly", "zed"}},
    {"sublime-text", "Sublime Text", coding,
     {// sublime_text.desktop and WM_CLASS; the Name; Flatpak; macOS bundle id.
      "sublime_text", "sublime text", "com.sublimetext.three", "com.sublimetext.4"}},
    // JetBrains IDEs, both editions under one key: WM_CLASS (also the id of
    // the entry the IDE writes and the StartupWMClass of the Flatpak and Snap
    // entries), Flatpak ids, Snap entries, macOS bundle ids. The product
    // name at the start of the application name finds them too (see below).
    {"idea", "IntelliJ IDEA", coding,
     {"jetbrains-idea", "jetbrains-idea-ce", "com.jetbrains.intellij-idea-ultimate",
      "com.jetbrains.intellij-idea-community", "intellij-idea-community_intellij-idea-community",
      "com.jetbrains.intellij", "com.jetbrains.intellij.ce"}},
    {"pycharm", "PyCharm", coding,
     {"jetbrains-pycharm", "jetbrains-pycharm-ce", "com.jetbrains.pycharm-professional",
      "com.jetbrains.pycharm-community", "com.jetbrains.pycharm", "com.jetbrains.pycharm.ce"}},
    {"webstorm", "WebStorm", coding, {"jetbrains-webstorm", "com.jetbrains.webstorm"}},
    {"goland", "GoLand", coding, {"jetbrains-goland", "com.jetbrains.goland"}},
    {"clion", "CLion", coding, {"jetbrains-clion", "com.jetbrains.clion"}},
    {"rustrover", "RustRover", coding, {"jetbrains-rustrover", "com.jetbrains.rustrover"}},
    {"xcode", "Xcode", coding, {"com.apple.dt.xcode"}},  // macOS bundle id
    // Terminals: application or desktop id, WM_CLASS where it differs, the
    // Name where it differs.
    {"gnome-terminal", "GNOME Terminal", executing,
     {"org.gnome.terminal", "gnome-terminal", "gnome-terminal-server"}},
    {"gnome-console", "Console", executing, {"org.gnome.console", "kgx"}},
    {"konsole", "Konsole", executing, {"org.kde.konsole", "konsole"}},
    {"xfce4-terminal", "Xfce Terminal", executing, {"xfce4-terminal", "xfce terminal"}},
    {"kitty", "kitty", executing, {"kitty"}},
    {"alacritty", "Alacritty", executing, {"alacritty"}},
    {"wezterm", "WezTerm", executing, {"org.wezfurlong.wezterm", "wezterm"}},
    // Linux desktop id and WM_CLASS; macOS bundle id.
    {"warp", "Warp", executing, {"dev.warp.warp", "dev.warp.warp-stable"}},
    {"terminal", "Terminal", executing, {"com.apple.terminal"}},  // macOS bundle id
    {"iterm2", "iTerm2", executing, {"com.googlecode.iterm2"}},   // macOS bundle id
};

// A JetBrains IDE's application name begins with its product's name
// ("PyCharm Community Edition", "IntelliJ IDEA Ultimate").
struct JetBrainsProduct {
  std::string_view name;
  std::string_view key;
};
constexpr std::array<JetBrainsProduct, 6> jetbrains_products{{
    {"intellij idea", "idea"},
    {"pycharm", "pycharm"},
    {"webstorm", "webstorm"},
    {"goland", "goland"},
    {"clion", "clion"},
    {"rustrover", "rustrover"},
}};

AppIdentity to_identity(const KnownTool& tool) {
  return {std::string(tool.key), std::string(tool.display_name), std::string(tool.activity_type)};
}

const KnownTool* find_by_name(std::string_view name) {
  for (const KnownTool& tool : known_tools) {
    if (std::find(tool.names.begin(), tool.names.end(), name) != tool.names.end()) return &tool;
  }
  return nullptr;
}

const KnownTool* find_by_key(std::string_view key) {
  for (const KnownTool& tool : known_tools) {
    if (tool.key == key) return &tool;
  }
  return nullptr;
}

const KnownTool* find_jetbrains_product(std::string_view name) {
  for (const JetBrainsProduct& product : jetbrains_products) {
    if (name.starts_with(product.name) &&
        (name.size() == product.name.size() || name[product.name.size()] == ' ')) {
      return find_by_key(product.key);
    }
  }
  return nullptr;
}

}  // namespace

std::string slug(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (alnum) {
      out += c;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "app" : out;
}

std::optional<AppIdentity> known_dev_tool(const std::optional<std::string>& bundle_id,
                                          std::string_view app_name) {
  const std::string name = ascii_lower(app_name);
  const KnownTool* tool = bundle_id ? find_by_name(ascii_lower(*bundle_id)) : nullptr;
  if (!tool) tool = find_by_name(name);
  if (!tool) tool = find_jetbrains_product(name);
  if (!tool) return std::nullopt;
  return to_identity(*tool);
}

std::optional<AppIdentity> dev_tool_identity(const std::optional<std::string>& bundle_id,
                                             std::string_view app_name, bool is_dev_tool) {
  if (!is_dev_tool) return std::nullopt;
  if (auto tool = known_dev_tool(bundle_id, app_name)) return tool;
  std::string_view basis = app_name;
  if (basis.empty() && bundle_id) basis = *bundle_id;
  return AppIdentity{slug(basis), std::string(basis), std::string(coding)};
}

}  // namespace fw::daemon
