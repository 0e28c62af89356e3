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
  // Lower-case desktop-file ids, GTK application ids, WM_CLASS names and
  // application names, matched whole.
  std::initializer_list<std::string_view> names;
};

constexpr std::string_view coding = "coding";
constexpr std::string_view executing = "executing";

const std::array<KnownTool, 35> known_tools{{
    // Visual Studio Code and its forks.
    {"vscode", "Visual Studio Code", coding,
     {"code", "code-url-handler", "code-oss", "com.visualstudio.code", "com.visualstudio.code-oss",
      "code_code", "visual studio code", "vscode", "com.microsoft.vscode"}},
    {"vscode-insiders", "Visual Studio Code - Insiders", coding,
     {"code-insiders", "code - insiders", "com.visualstudio.code.insiders",
      "code-insiders_code-insiders", "visual studio code - insiders",
      "com.microsoft.vscodeinsiders"}},
    {"vscodium", "VSCodium", coding, {"codium", "vscodium", "com.vscodium.codium"}},
    {"cursor", "Cursor", coding, {"cursor", "co.anysphere.cursor", "cursor-url-handler"}},
    {"windsurf", "Windsurf", coding, {"windsurf", "com.exafunction.windsurf"}},
    {"zed", "Zed", coding, {"zed", "dev.zed.zed", "dev.zed.zed-preview", "zed-editor", "zeditor"}},
    {"sublime-text", "Sublime Text", coding,
     {"sublime_text", "sublime-text", "sublime text", "com.sublimetext.three",
      "com.sublimetext.4"}},
    {"emacs", "Emacs", coding, {"emacs", "org.gnu.emacs", "emacs-gtk", "emacsclient"}},
    {"gvim", "GVim", coding, {"gvim", "org.vim.vim", "vim", "gvim-gtk3"}},
    {"neovim", "Neovim", coding, {"nvim", "neovim", "nvim-qt", "io.neovim.nvim"}},
    {"neovide", "Neovide", coding, {"neovide", "dev.neovide.neovide"}},
    {"android-studio", "Android Studio", coding,
     {"android-studio", "jetbrains-studio", "com.google.androidstudio", "android studio"}},
    // Terminals.
    {"gnome-terminal", "GNOME Terminal", executing,
     {"org.gnome.terminal", "gnome-terminal", "gnome-terminal-server"}},
    {"gnome-console", "Console", executing, {"org.gnome.console", "kgx"}},
    {"ptyxis", "Ptyxis", executing, {"org.gnome.ptyxis", "ptyxis", "app.devsuite.ptyxis"}},
    {"konsole", "Konsole", executing, {"org.kde.konsole", "konsole"}},
    {"yakuake", "Yakuake", executing, {"org.kde.yakuake", "yakuake"}},
    {"xfce4-terminal", "Xfce Terminal", executing, {"xfce4-terminal", "org.xfce.terminal"}},
    {"mate-terminal", "MATE Terminal", executing, {"mate-terminal"}},
    {"lxterminal", "LXTerminal", executing, {"lxterminal"}},
    {"qterminal", "QTerminal", executing, {"qterminal"}},
    {"tilix", "Tilix", executing, {"com.gexperts.tilix", "tilix"}},
    {"terminator", "Terminator", executing, {"terminator"}},
    {"guake", "Guake", executing, {"guake", "guake.guake"}},
    {"alacritty", "Alacritty", executing, {"alacritty", "org.alacritty.alacritty"}},
    {"kitty", "kitty", executing, {"kitty", "net.kovidgoyal.kitty"}},
    {"wezterm", "WezTerm", executing, {"org.wezfurlong.wezterm", "wezterm", "wezterm-gui"}},
    {"foot", "foot", executing, {"foot", "footclient", "org.codeberg.dnkl.foot"}},
    {"ghostty", "Ghostty", executing, {"com.mitchellh.ghostty", "ghostty"}},
    {"warp", "Warp", executing, {"dev.warp.warp", "warp", "warp-terminal"}},
    {"blackbox", "Black Box", executing, {"com.raggesilver.blackbox", "blackbox"}},
    {"terminology", "Terminology", executing, {"terminology"}},
    {"xterm", "XTerm", executing, {"xterm", "uxterm"}},
    {"urxvt", "URxvt", executing, {"urxvt", "rxvt", "rxvt-unicode"}},
    {"st", "st", executing, {"st", "st-256color"}},
}};

// JetBrains IDEs: WM_CLASS "jetbrains-<product>", Flatpak ids
// "com.jetbrains.<Product>", and the products' own names.
constexpr std::array<std::string_view, 2> jetbrains_id_prefixes{"jetbrains-", "com.jetbrains."};
constexpr std::array<std::string_view, 12> jetbrains_names{
    "intellij idea", "pycharm",  "webstorm", "goland",    "clion", "rustrover",
    "rider",         "phpstorm", "rubymine", "datagrip", "dataspell", "writerside"};

AppIdentity to_identity(const KnownTool& tool) {
  return {std::string(tool.key), std::string(tool.display_name), std::string(tool.activity_type)};
}

std::optional<AppIdentity> find_by_name(const std::string& name) {
  for (const KnownTool& tool : known_tools) {
    if (std::find(tool.names.begin(), tool.names.end(), name) != tool.names.end()) {
      return to_identity(tool);
    }
  }
  return std::nullopt;
}

std::optional<AppIdentity> find_jetbrains(const std::string& id, const std::string& name) {
  for (std::string_view prefix : jetbrains_id_prefixes) {
    if (id.size() > prefix.size() && id.starts_with(prefix)) {
      std::string product = id.substr(prefix.size());
      return AppIdentity{slug(product), "JetBrains " + product, std::string(coding)};
    }
  }
  for (std::string_view product : jetbrains_names) {
    if (name.starts_with(product) &&
        (name.size() == product.size() || name[product.size()] == ' ')) {
      return AppIdentity{slug(product), std::string(product), std::string(coding)};
    }
  }
  return std::nullopt;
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
  const std::string id = bundle_id ? ascii_lower(*bundle_id) : std::string();
  const std::string name = ascii_lower(app_name);
  if (!id.empty()) {
    if (auto tool = find_by_name(id)) return tool;
  }
  if (auto tool = find_by_name(name)) return tool;
  auto tool = find_jetbrains(id, name);
  if (tool) {
    // The product's own name reads better than its identifier.
    if (!app_name.empty() && app_name != "Unknown") tool->display_name = std::string(app_name);
  }
  return tool;
}

std::optional<AppIdentity> dev_tool_identity(const std::optional<std::string>& bundle_id,
                                             std::string_view app_name, bool is_dev_tool) {
  if (auto tool = known_dev_tool(bundle_id, app_name)) return tool;
  if (!is_dev_tool) return std::nullopt;
  const std::string_view basis =
      !app_name.empty() ? app_name : std::string_view(bundle_id ? *bundle_id : "");
  return AppIdentity{slug(basis), std::string(app_name.empty() ? basis : app_name),
                     std::string(coding)};
}

}  // namespace fw::daemon
