// Which frontmost applications count, and under which name.

#include <gtest/gtest.h>

#include "tracking/dev_tools.hpp"

namespace fw::daemon {
namespace {

// One key per tool, whichever package the window came from.
TEST(DevTools, EachPackagingOfAToolGivesItsOneKey) {
  // Each row pairs the identifier and name a window reports with the key and activity type
  // expected back. activity_type defaults to "coding", so only the terminal rows spell out
  // "executing".
  struct Row {
    std::optional<std::string> bundle_id;
    std::string app_name;
    std::string key;
    std::string activity_type = "coding";
  };
  // Each tool appears under several spellings: lower- and upper-case window classes,
  // reverse-domain identifiers, and forms with a package prefix such as "code_code", all giving
  // one key. The Insiders rows show that when an identifier holds both a shorter and a longer
  // known identifier, the longer one's key wins.
  const std::vector<Row> rows{
      // Visual Studio Code, and the builds of its sources under other names.
      {"code", "Visual Studio Code", "vscode"},
      {"Code", "Code", "vscode"},  // WM_CLASS, any case
      {"com.visualstudio.code", "Code", "vscode"},
      {"code_code", "Visual Studio Code", "vscode"},  // Snap: <snap>_<app>
      {"com.microsoft.VSCode", "Code", "vscode"},
      // The longest fixed identifier inside the name decides.
      {"com.microsoft.VSCodeInsiders", "Code - Insiders", "vscode-insiders"},
      {"com.microsoft.VSCodeInsiders.helper", "Code - Insiders", "vscode-insiders"},
      {"code-oss", "Code - OSS", "vscode"},
      {"Code - OSS", "Code - OSS", "vscode"},
      {"com.visualstudio.code-oss", "Code - OSS", "vscode"},
      {"codium", "VSCodium", "vscode"},
      {"VSCodium", "VSCodium", "vscode"},
      {"com.vscodium.codium", "VSCodium", "vscode"},
      {"code-insiders_code-insiders", "Visual Studio Code - Insiders", "vscode-insiders"},
      {"Code - Insiders", "Code - Insiders", "vscode-insiders"},
      {"cursor", "Cursor", "cursor"},
      {"com.todesktop.230313mzl4w4u92", "Cursor", "cursor"},
      {"dev.zed.Zed", "Zed", "zed"},
      {"dev.zed.Zed-Preview", "Zed Preview", "zed"},
      {"sublime_text", "Sublime Text", "sublime-text"},
      {"com.sublimetext.three", "Sublime Text", "sublime-text"},
      // JetBrains: WM_CLASS, Flatpak, Snap, macOS.
      {"jetbrains-idea", "IntelliJ IDEA Ultimate Edition", "idea"},
      {"com.jetbrains.IntelliJ-IDEA-Ultimate", "IntelliJ IDEA", "idea"},
      {"jetbrains-idea-ce", "IntelliJ IDEA Community Edition", "idea"},
      {"com.jetbrains.IntelliJ-IDEA-Community", "IntelliJ IDEA Community", "idea"},
      {"intellij-idea-community_intellij-idea-community", "IntelliJ IDEA Community Edition",
       "idea"},
      {"com.jetbrains.intellij.ce", "IntelliJ IDEA CE", "idea"},
      {"com.jetbrains.intellij-idea-ultimate", "IntelliJ IDEA", "idea"},
      {"jetbrains-pycharm-ce", "PyCharm Community Edition", "pycharm"},
      {"com.jetbrains.PyCharm-Community", "PyCharm Community Edition", "pycharm"},
      {"jetbrains-pycharm", "PyCharm Professional Edition", "pycharm"},
      {"com.jetbrains.PyCharm-Professional", "PyCharm", "pycharm"},
      {"jetbrains-webstorm", "WebStorm", "webstorm"},
      {"com.jetbrains.WebStorm", "WebStorm", "webstorm"},
      {"com.jetbrains.GoLand", "GoLand", "goland"},
      {"com.jetbrains.CLion", "CLion", "clion"},
      {"jetbrains-rustrover", "RustRover", "rustrover"},
      // Terminals.
      {"org.gnome.Terminal", "Terminal", "gnome-terminal", "executing"},
      {"Gnome-terminal", "Gnome-terminal", "gnome-terminal", "executing"},
      {"org.gnome.Console", "Console", "gnome-console", "executing"},
      {"org.kde.konsole", "Konsole", "konsole", "executing"},
      {"xfce4-terminal", "Xfce Terminal", "xfce4-terminal", "executing"},
      {"kitty", "kitty", "kitty", "executing"},
      {"Alacritty", "Alacritty", "alacritty", "executing"},
      {"org.wezfurlong.wezterm", "WezTerm", "wezterm", "executing"},
      {"dev.warp.Warp", "Warp", "warp", "executing"},
      {"com.apple.Terminal", "Terminal", "terminal", "executing"},
  };
  // The third argument is true, the application's own verdict that the window is a development
  // tool. ASSERT_TRUE returns from the whole test at the first row that gets no identity, so later
  // rows go unchecked after a miss.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bundle_id.value_or("(none)") + " / " + row.app_name);
    auto tool = dev_tool_identity(row.bundle_id, row.app_name, true);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->key, row.key);
    EXPECT_EQ(tool->activity_type, row.activity_type);
  }
}

// Here the application's verdict is false. dev_tool_identity then returns nothing, even for
// identifiers the first table maps to keys, such as "code", "cursor" and "dev.warp.Warp". A known
// name with no bundle identifier ("PyCharm") also gives nothing.
TEST(DevTools, NothingCountsThatTheApplicationDoesNotCallADevelopmentTool) {
  struct Row {
    std::optional<std::string> bundle_id;
    std::string app_name;
  };
  const std::vector<Row> rows{
      {"app.drey.Warp", "Warp"},  // GNOME's file-transfer program
      {"dev.warp.Warp", "Warp"},
      {"jetbrains-toolbox", "JetBrains Toolbox"},
      {"com.example.cursor", "Cursor"},
      {"cursor", "Cursor"},
      {"code-oss", "Code - OSS"},
      {"codium", "VSCodium"},
      {"code", "Visual Studio Code"},
      {"XTerm", "XTerm"},
      {"emacs", "Emacs"},
      {"firefox", "Firefox"},
      {std::nullopt, "PyCharm"},
  };
  // EXPECT_FALSE does not stop the loop, so every row is checked even after a failure.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bundle_id.value_or("(none)") + " / " + row.app_name);
    EXPECT_FALSE(dev_tool_identity(row.bundle_id, row.app_name, false));
  }
}

// When the verdict is true but the table has no entry, the identity is built from the
// application's name: the key is its slug and display_name is the name as given.
TEST(DevTools, AToolTheTableDoesNotNameIsNamedAfterTheApplication) {
  struct Row {
    std::optional<std::string> bundle_id;
    std::string app_name;
    std::string key;
    std::string display_name;
  };
  // Worked cases: "Alacritty (work)" slugs to "alacritty-work". With an empty name the bundle
  // identifier stands in, giving key "com-todesktop-other" and that identifier as the display
  // name. Identifiers under a prefix shared by many applications fall back to the name ("Notes",
  // "Other"). "codex" and "jetbrains-pycharmish" show that matching is on whole names, not on
  // substrings.
  const std::vector<Row> rows{
      {"com.apple.dt.Xcode", "Xcode", "xcode", "Xcode"},  // in the table
      {"alacritty-work", "Alacritty (work)", "alacritty-work", "Alacritty (work)"},
      {"com.example.ide", "Some IDE", "some-ide", "Some IDE"},
      {"com.todesktop.other", "", "com-todesktop-other", "com.todesktop.other"},
      // Electron's and ToDesktop's identifiers stand for many applications.
      {"com.github.Electron.notes", "Notes", "notes", "Notes"},
      {"com.todesktop.other", "Other", "other", "Other"},
      {"firefox", "Firefox", "firefox", "Firefox"},
      // Whole names only: a part of a known name is not that tool.
      {"codex", "Codex", "codex", "Codex"},
      {"jetbrains-pycharmish", "pycharmish", "pycharmish", "pycharmish"},
  };
  // A tool the table does not name is always typed "coding", even when its name suggests a
  // terminal, as with "Alacritty (work)".
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bundle_id.value_or("(none)") + " / " + row.app_name);
    auto tool = dev_tool_identity(row.bundle_id, row.app_name, true);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->key, row.key);
    EXPECT_EQ(tool->display_name, row.display_name);
    EXPECT_EQ(tool->activity_type, "coding");
  }
}

// As the cases show, slug lowercases and joins the ASCII letters and digits with hyphens, trimming
// hyphens at both ends, so "  C++ / IDE!  " becomes "c-ide". A name with no ASCII letters or
// digits, like "日本", becomes "app".
TEST(DevTools, Slugs) {
  EXPECT_EQ(slug("Visual Studio Code"), "visual-studio-code");
  EXPECT_EQ(slug("  C++ / IDE!  "), "c-ide");
  EXPECT_EQ(slug("日本"), "app");
}

}  // namespace
}  // namespace fw::daemon
