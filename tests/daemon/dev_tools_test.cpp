// Which frontmost applications count, and under which name.

#include <gtest/gtest.h>

#include "tracking/dev_tools.hpp"

namespace fw::daemon {
namespace {

TEST(DevTools, LinuxIdentitiesAreKnownByBundleIdOrName) {
  struct Row {
    std::optional<std::string> bundle_id;
    std::string app_name;
    std::optional<std::string> key;  // none: not a development tool
    std::string activity_type = "coding";
  };
  const std::vector<Row> rows{
      {"code", "Visual Studio Code", "vscode"},
      {"Code", "Code", "vscode"},  // WM_CLASS, any case
      {"com.visualstudio.code", "Code", "vscode"},
      {"code_code", "Visual Studio Code", "vscode"},  // Snap: <snap>_<app>
      {"code-insiders_code-insiders", "Visual Studio Code - Insiders", "vscode-insiders"},
      {"codium", "VSCodium", "vscodium"},
      {"cursor", "Cursor", "cursor"},
      {"dev.zed.Zed", "Zed", "zed"},
      {"sublime_text", "Sublime Text", "sublime-text"},
      {"emacs", "Emacs", "emacs"},
      {"org.gnu.emacs", "GNU Emacs", "emacs"},
      {"gvim", "GVim", "gvim"},
      {"neovide", "Neovide", "neovide"},
      {"jetbrains-idea", "IntelliJ IDEA Ultimate Edition", "idea"},
      {"com.jetbrains.PyCharm-Community", "PyCharm", "pycharm-community"},
      {std::nullopt, "PyCharm Community Edition", "pycharm"},
      {"org.gnome.Terminal", "Terminal", "gnome-terminal", "executing"},
      {"org.kde.konsole", "Konsole", "konsole", "executing"},
      {"kitty", "kitty", "kitty", "executing"},
      {"Alacritty", "Alacritty", "alacritty", "executing"},
      {"org.wezfurlong.wezterm", "WezTerm", "wezterm", "executing"},
      {"com.mitchellh.ghostty", "Ghostty", "ghostty", "executing"},
      {"xterm", "XTerm", "xterm", "executing"},
      {"firefox", "Firefox", std::nullopt},
      {"org.gnome.Nautilus", "Files", std::nullopt},
      {"codex", "Codex", std::nullopt},  // whole names only, no substrings
      {std::nullopt, "Unknown", std::nullopt},
      {std::nullopt, "pycharmish", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bundle_id.value_or("(none)") + " / " + row.app_name);
    auto tool = known_dev_tool(row.bundle_id, row.app_name);
    ASSERT_EQ(tool.has_value(), row.key.has_value());
    if (!tool) continue;
    EXPECT_EQ(tool->key, *row.key);
    EXPECT_EQ(tool->activity_type, row.activity_type);
  }
}

TEST(DevTools, TheApplicationsOwnVerdictAddsToolsTheDaemonDoesNotKnow) {
  auto xcode = dev_tool_identity("com.apple.dt.Xcode", "Xcode", true);
  ASSERT_TRUE(xcode);
  EXPECT_EQ(xcode->key, "xcode");
  EXPECT_EQ(xcode->display_name, "Xcode");
  EXPECT_FALSE(dev_tool_identity("com.apple.Safari", "Safari", false));
  // A known tool keeps its own identity whatever the verdict.
  EXPECT_EQ(dev_tool_identity("code", "Code", false)->key, "vscode");
}

TEST(DevTools, Slugs) {
  EXPECT_EQ(slug("Visual Studio Code"), "visual-studio-code");
  EXPECT_EQ(slug("  C++ / IDE!  "), "c-ide");
  EXPECT_EQ(slug("日本"), "app");
}

}  // namespace
}  // namespace fw::daemon
