#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/launch_at_login.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

using test_support::TempDir;

TEST(LaunchAtLogin, ExecQuotesAndEscapesThePath) {
  struct Row {
    const char* path;
    const char* exec;
  };
  const Row rows[] = {
      {"/usr/bin/ferrowatch", "/usr/bin/ferrowatch"},
      {"/opt/Ferro Watch/ferrowatch", R"("/opt/Ferro Watch/ferrowatch")"},
      {"/opt/a$b/app", R"("/opt/a\\$b/app")"},
      {"/opt/q\"x/app", R"("/opt/q\\"x/app")"},
      {"/opt/b\\s/app", R"("/opt/b\\\\s/app")"},
      {"/opt/`x`/app", R"("/opt/\\`x\\`/app")"},
      {"/opt/it's/app", R"("/opt/it's/app")"},
      {"/opt/100%/app", "/opt/100%%/app"},
      {"/opt/100% sure/app", R"("/opt/100%% sure/app")"},
      {"/opt/tab\there/app", R"("/opt/tab\there/app")"},
      {"/opt/line\nbreak/app", R"("/opt/line\nbreak/app")"},
      {"/opt/caf\xc3\xa9/app", "/opt/caf\xc3\xa9/app"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    auto exec = desktop_exec_value(r.path);
    ASSERT_TRUE(exec.ok()) << exec.error();
    EXPECT_EQ(*exec, r.exec);
  }
  EXPECT_EQ(desktop_exec_value("bin/ferrowatch").error(), "The application's path is not absolute");
  EXPECT_EQ(desktop_exec_value("").error(), "The application's path is not absolute");
  EXPECT_EQ(desktop_exec_value("/opt/\xff/app").error(), "The application's path is not valid UTF-8");
}

class LaunchAtLoginFiles : public ::testing::Test {
 protected:
  LaunchAtLoginFiles() {
    settings_.autostart_dir = dir_.path() / "config/autostart";
    settings_.executable = "/opt/Ferro Watch/ferrowatch";
  }
  std::string entry() const { return dir_.read("config/autostart/com.ferrowatch.desktop.desktop"); }

  TempDir dir_;
  LaunchAtLoginSettings settings_;
};

TEST_F(LaunchAtLoginFiles, EnableWritesTheEntryDisableRemovesIt) {
  EXPECT_FALSE(launch_at_login_enabled(settings_).value());
  ASSERT_TRUE(enable_launch_at_login(settings_).ok());  // creates the folders
  EXPECT_EQ(entry(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Ferrowatch\n"
            "Exec=\"/opt/Ferro Watch/ferrowatch\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(launch_at_login_enabled(settings_).value());
  ASSERT_TRUE(enable_launch_at_login(settings_).ok());  // again: the same entry, no stray files
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*settings_.autostart_dir),
                          std::filesystem::directory_iterator()),
            1);

  ASSERT_TRUE(disable_launch_at_login(settings_).ok());
  EXPECT_FALSE(std::filesystem::exists(*settings_.autostart_dir / "com.ferrowatch.desktop.desktop"));
  EXPECT_FALSE(launch_at_login_enabled(settings_).value());
  EXPECT_TRUE(disable_launch_at_login(settings_).ok());  // already off
}

TEST_F(LaunchAtLoginFiles, AnEntrySwitchedOffInTheFileCountsAsDisabled) {
  struct Row {
    const char* text;
    bool enabled;
  };
  const Row rows[] = {
      {"[Desktop Entry]\nExec=/x\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\r\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\n[Desktop Action quit]\nHidden=true\n", true},  // another group
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    dir_.write("config/autostart/com.ferrowatch.desktop.desktop", r.text);
    EXPECT_EQ(launch_at_login_enabled(settings_).value(), r.enabled);
  }
}

TEST_F(LaunchAtLoginFiles, CommandsAnswerJsonOrTheError) {
  EXPECT_EQ(run_launch_at_login_command("autostart:is_enabled", settings_)->value(), "false");
  EXPECT_EQ(run_launch_at_login_command("autostart:enable", settings_)->value(), "null");
  EXPECT_EQ(run_launch_at_login_command("autostart:is_enabled", settings_)->value(), "true");
  EXPECT_EQ(run_launch_at_login_command("autostart:disable", settings_)->value(), "null");
  EXPECT_FALSE(run_launch_at_login_command("autostart:toggle", settings_).has_value());
  EXPECT_FALSE(run_launch_at_login_command("shell:execute", settings_).has_value());

  // A file where the folder should be: the failure is the answer.
  dir_.write("blocked", "");
  settings_.autostart_dir = dir_.path() / "blocked/autostart";
  auto failed = *run_launch_at_login_command("autostart:enable", settings_);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Cannot create ")) << failed.error();
}

TEST_F(LaunchAtLoginFiles, DefaultFolderFollowsXdgConfigHomeThenHome) {
  const char* old_home = std::getenv("HOME");
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_home = old_home ? old_home : "";
  const bool had_xdg = old_xdg != nullptr;
  const std::string saved_xdg = had_xdg ? old_xdg : "";
  LaunchAtLoginSettings defaults;
  defaults.executable = "/usr/bin/ferrowatch";

  ::setenv("HOME", (dir_.path() / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  ASSERT_TRUE(enable_launch_at_login(defaults).ok());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "home/.config/autostart/com.ferrowatch.desktop.desktop"));

  ::setenv("XDG_CONFIG_HOME", (dir_.path() / "xdg").c_str(), 1);
  ASSERT_TRUE(enable_launch_at_login(defaults).ok());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "xdg/autostart/com.ferrowatch.desktop.desktop"));

  ::setenv("HOME", saved_home.c_str(), 1);
  if (had_xdg) {
    ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace fw
