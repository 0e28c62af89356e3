#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_tracker/active_window.hpp"
#include "window_tracker/dev_tool_table.hpp"

namespace fw {
namespace {

TEST(DevToolTest, SubstringMatchOverTheFixedList) {
  struct Row {
    std::string bundle_id;
    bool dev_tool;
  };
  const std::vector<Row> rows = {
      {"com.apple.Terminal", true},
      {"com.apple.terminal", false},  // case-sensitive
      {"com.microsoft.VSCodeInsiders", true},
      {"com.jetbrains.intellij.ce", true},
      {"com.todesktop.230313mzl4w4u92", true},
      {"xcom.todesktop", true},           // anywhere inside
      {"com.apple.dt", false},            // shorter than "com.apple.dt.Xcode"
      {"com.apple.dt.Xcode", true},
      {"dev.warp.Warp-Stable", true},
      {"dev.warp.Warp-Preview", false},   // shares only a prefix with the entry
      {"com.sublimetext.3", false},
      {"com.jetbrains.rustrover-EAP", true},
      {"com.jetbrains.intellij-idea-ultimate", true},  // by substring, not by case
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bundle_id);
    EXPECT_EQ(is_dev_tool_bundle(row.bundle_id), row.dev_tool);
  }
}

// The identities as a Linux desktop reports them: GTK application ids,
// desktop ids (file names without ".desktop") and WM_CLASS classes.
TEST(DevToolTest, LinuxIdentitiesMatchWholeIgnoringAsciiCase) {
  struct Row {
    std::string bundle_id;
    bool dev_tool;
  };
  const std::vector<Row> rows = {
      // Visual Studio Code and Insiders: vendor package, WM_CLASS, Flatpak, Snap.
      {"code", true},
      {"Code", true},
      {"com.visualstudio.code", true},
      {"code_code", true},
      {"code-insiders", true},
      {"Code - Insiders", true},
      {"com.visualstudio.code.insiders", true},
      {"code-insiders_code-insiders", true},
      // Builds of the same sources under other names: Code - OSS, VSCodium.
      {"code-oss", true},
      {"Code - OSS", true},
      {"com.visualstudio.code-oss", true},
      {"codium", true},
      {"VSCodium", true},
      {"vscodium", true},
      {"com.vscodium.codium", true},
      // Zed (by the fixed list), Sublime Text, Cursor, Warp.
      {"dev.zed.Zed", true},
      {"dev.zed.Zed-Preview", true},
      {"sublime_text", true},
      {"Sublime_text", true},
      {"com.sublimetext.three", true},
      {"Cursor", true},
      {"dev.warp.Warp", true},
      // JetBrains: WM_CLASS and the IDE's own desktop id, then Flatpak ids.
      {"jetbrains-idea", true},
      {"jetbrains-idea-ce", true},
      {"jetbrains-webstorm", true},
      {"jetbrains-pycharm", true},
      {"jetbrains-pycharm-ce", true},
      {"jetbrains-goland", true},
      {"jetbrains-clion", true},
      {"jetbrains-rustrover", true},
      {"com.jetbrains.IntelliJ-IDEA-Ultimate", true},
      {"com.jetbrains.IntelliJ-IDEA-Community", true},
      {"com.jetbrains.PyCharm-Professional", true},
      {"com.jetbrains.PyCharm-Community", true},
      {"com.jetbrains.GoLand", true},
      {"com.jetbrains.RustRover", true},
      {"com.jetbrains.WebStorm", true},  // by the fixed list
      {"com.jetbrains.CLion", true},
      // Terminals.
      {"org.gnome.Terminal", true},
      {"Gnome-terminal", true},
      {"org.gnome.Console", true},
      {"Kgx", true},
      {"org.kde.konsole", true},
      {"konsole", true},
      {"xfce4-terminal", true},
      {"Xfce4-terminal", true},
      {"kitty", true},
      {"Alacritty", true},
      {"org.wezfurlong.wezterm", true},
      {"ORG.GNOME.TERMINAL", true},
      // Near misses: a part of a name, a longer name, the file name, a blank,
      // a letter folded outside ASCII, another tool of the same vendor.
      {"codeblocks", false},
      {"org.codeblocks.codeblocks", false},
      {"xcode", false},
      {"code.desktop", false},
      {" code", false},
      {"K\xC4\xB0TTY", false},  // "KİTTY": U+0130 is no ASCII "I"
      {"jetbrains-toolbox", false},
      {"org.gnome.TerminalX", false},
      {"com.apple.terminal", false},
      {"codium-insiders", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bundle_id);
    EXPECT_EQ(is_dev_tool_bundle(row.bundle_id), row.dev_tool);
  }
}

// The fixed identifiers stay case-sensitive: a Linux identity that holds
// one of them in another case matches only as written, and none makes a
// case variant of a fixed identifier match.
TEST(DevToolTest, LinuxIdentitiesDoNotWidenTheFixedList) {
  struct Row {
    std::string bundle_id;
    bool dev_tool;
  };
  const std::vector<Row> rows = {
      {"dev.zed.zed", false},
      {"DEV.ZED.ZED", false},
      {"dev.zed.zed-preview", false},
      {"COM.JETBRAINS.CLION", false},
      {"com.jetbrains.clion", false},
      {"com.jetbrains.webstorm", false},
      {"com.jetbrains.GOLAND", false},
      {"COM.JETBRAINS.INTELLIJ-IDEA-ULTIMATE", false},
      {"com.jetbrains.pycharm-community", true},  // "com.jetbrains.pycharm" inside
      {"com.jetbrains.PYCHARM-Community", false},
      {"com.apple.dt.xcode", false},
      // Written as the package writes them, they match.
      {"com.jetbrains.GoLand", true},
      {"com.jetbrains.IntelliJ-IDEA-Ultimate", true},
      {"com.jetbrains.PyCharm-Community", true},
      // Names outside the fixed list's reach keep ignoring case.
      {"CODE", true},
      {"JETBRAINS-IDEA", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bundle_id);
    EXPECT_EQ(is_dev_tool_bundle(row.bundle_id), row.dev_tool);
  }
}

TEST(SerializeActiveWindowTest, CompactObjectInDeclarationOrder) {
  struct Row {
    ActiveWindow window;
    std::string json;
  };
  const std::vector<Row> rows = {
      {{"Terminal", "com.apple.Terminal", true, true, false},
       R"({"app_name":"Terminal","bundle_id":"com.apple.Terminal","is_ide":true,"is_dev_tool":true,"is_idle":false})"},
      {{"Unknown", std::nullopt, false, false, true},
       R"({"app_name":"Unknown","bundle_id":null,"is_ide":false,"is_dev_tool":false,"is_idle":true})"},
      // Escapes for quote, backslash and control characters; non-ASCII as is.
      {{"a\"b\\c\n\x01\x7f", "caf\xC3\xA9 \xEF\xBF\xBD", false, false, false},
       "{\"app_name\":\"a\\\"b\\\\c\\n\\u0001\x7f\",\"bundle_id\":\"caf\xC3\xA9 \xEF\xBF\xBD\","
       "\"is_ide\":false,\"is_dev_tool\":false,\"is_idle\":false}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(serialize_active_window(row.window), row.json);
  }
}

TEST(SerializeActiveWindowTest, AppendsToTheBuffer) {
  std::string out = "payload=";
  serialize_active_window({"Zed", "dev.zed.Zed", true, true, false}, out);
  EXPECT_EQ(out,
            R"(payload={"app_name":"Zed","bundle_id":"dev.zed.Zed","is_ide":true,"is_dev_tool":true,"is_idle":false})");
}

}  // namespace
}  // namespace fw
