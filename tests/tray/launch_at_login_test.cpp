/*
 * Tests the autostart desktop entry in several ways. It checks how desktop_exec_value quotes an
 * executable path, and how enable and disable write and remove the entry under a TempDir. It
 * checks which keys of the Desktop Entry group switch the entry off, and how the command
 * dispatcher answers with JSON text or an error. It checks that a non-regular or read-only entry
 * is left untouched, that a linked entry is written through its link, and how the default folder
 * follows XDG_CONFIG_HOME or HOME.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

#include "app/launch_at_login.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using test_support::SpecialFile;
using test_support::TempDir;

TEST(LaunchAtLogin, ExecQuotesAndEscapesThePath) {
  struct Row {
    const char* path;
    const char* exec;
  };
  // A plain path stays bare, and a space, a quote of either kind, $, a backslash, a backtick, a
  // tab or a newline puts the value in double quotes. Inside the quotes, $, " and backtick gain
  // two backslashes, a backslash becomes four, and a tab or a newline becomes \t or \n. A % is
  // doubled with or without quotes, and UTF-8 passes unchanged.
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
  // Relative or empty paths, and bytes that are not valid UTF-8 (\xff never is), give an error
  // instead of a value.
  EXPECT_EQ(desktop_exec_value("bin/ferrowatch").error(), "The application's path is not absolute");
  EXPECT_EQ(desktop_exec_value("").error(), "The application's path is not absolute");
  EXPECT_EQ(desktop_exec_value("/opt/\xff/app").error(), "The application's path is not valid UTF-8");
}

class LaunchAtLoginFiles : public ::testing::Test {
 protected:
  // The autostart folder lies under the TempDir but is not created yet, and the executable path's
  // space makes Exec quoted.
  LaunchAtLoginFiles() {
    settings_.autostart_dir = dir_.path() / "config/autostart";
    settings_.executable = "/opt/Ferro Watch/ferrowatch";
  }
  std::string entry() const { return dir_.read("config/autostart/com.ferrowatch.desktop.desktop"); }

  TempDir dir_;
  LaunchAtLoginSettings settings_;
};

TEST_F(LaunchAtLoginFiles, EnableWritesTheEntryDisableRemovesIt) {
  // A folder that does not exist yet reads as disabled, not as an error.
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
  // Counting the folder's entries after the repeat shows that nothing besides the entry is left
  // there.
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
  // Only keys in the Desktop Entry group count, and spaces around = and a CR before the newline
  // are tolerated. Hidden=true or X-GNOME-Autostart-enabled=false switches the entry off, and
  // missing keys leave it on.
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
    // write truncates, so each row replaces the previous row's text.
    dir_.write("config/autostart/com.ferrowatch.desktop.desktop", r.text);
    EXPECT_EQ(launch_at_login_enabled(settings_).value(), r.enabled);
  }
}

TEST_F(LaunchAtLoginFiles, CommandsAnswerJsonOrTheError) {
  // is_enabled answers the JSON text true or false; enable and disable answer null.
  EXPECT_EQ(run_launch_at_login_command("autostart:is_enabled", settings_)->value(), "false");
  EXPECT_EQ(run_launch_at_login_command("autostart:enable", settings_)->value(), "null");
  EXPECT_EQ(run_launch_at_login_command("autostart:is_enabled", settings_)->value(), "true");
  EXPECT_EQ(run_launch_at_login_command("autostart:disable", settings_)->value(), "null");
  // An empty optional means the name is not an autostart command; a present Result carries the
  // answer or the failure.
  EXPECT_FALSE(run_launch_at_login_command("autostart:toggle", settings_).has_value());
  EXPECT_FALSE(run_launch_at_login_command("shell:execute", settings_).has_value());

  // A file where the folder should be: the failure is the answer.
  dir_.write("blocked", "");
  // The folder cannot be created because blocked is a regular file, and that failure comes back as
  // the command's error, not as an exception.
  settings_.autostart_dir = dir_.path() / "blocked/autostart";
  auto failed = *run_launch_at_login_command("autostart:enable", settings_);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Cannot create ")) << failed.error();
}

// What stands at the entry is left as it was, and the answer says why; the
// guard ends a test that blocks on a FIFO.
TEST_F(LaunchAtLoginFiles, AnEntryThatIsNoWritableRegularFileStays) {
  const fs::path path = *settings_.autostart_dir / AUTOSTART_FILE_NAME;
  const std::string not_regular = path.string() + " is not a regular file";
  struct Case {
    std::string name;
    std::function<std::optional<std::string>()> arrange;  // why it could not be made
    std::string write_cause;
    std::optional<std::string> read_cause;  // none: read as an entry
  };
  // One case for each kind of special file, two links to endless character devices, and a
  // read-only regular entry.
  std::vector<Case> cases;
  for (SpecialFile kind : test_support::all_special_files()) {
    cases.push_back({test_support::special_file_name(kind),
                     [kind, path] { return test_support::make_special_file(kind, path); }, not_regular,
                     not_regular});
  }
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    // Reading these devices never reaches end of file, so a reader that does not check the file
    // type would hang until the guard fires.
    cases.push_back({std::string("a link to ") + device, [device, path] {
                       fs::create_symlink(device, path);
                       return std::optional<std::string>();
                     },
                     not_regular, not_regular});
  }
  // The kernel lets root write any file: the owner's write bit decides.
  cases.push_back({"a read-only entry", [this, path] {
                     dir_.write("config/autostart/com.ferrowatch.desktop.desktop", "[Desktop Entry]\nHidden=true\n");
                     fs::permissions(path, fs::perms(0444));
                     return std::optional<std::string>();
                   },
                   "Permission denied", std::nullopt});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so nothing left by one case affects the next.
    fs::remove_all(*settings_.autostart_dir);
    fs::create_directories(*settings_.autostart_dir);
    // A message means the system refused, as mknod does without privilege; the case is reported as
    // skipped instead of failed.
    if (auto cannot = c.arrange()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << *cannot << "\n";
      continue;
    }
    // Taken before the commands run, and compared at the end to show that the entry was neither
    // replaced nor retargeted.
    const auto before = test_support::file_identity(path);
    // The guard is destroyed at the end of each iteration, which stops its watcher before the next
    // case.
    test_support::HangGuard guard("the autostart commands with " + c.name + " at the entry");

    auto enabled = *run_launch_at_login_command(AUTOSTART_ENABLE, settings_);
    ASSERT_FALSE(enabled.ok());
    // The read-only case expects the system's text "Permission denied" as the cause.
    EXPECT_EQ(enabled.error(), "Cannot write " + path.string() + ": " + c.write_cause);
    auto asked = *run_launch_at_login_command(AUTOSTART_IS_ENABLED, settings_);
    if (c.read_cause) {
      ASSERT_FALSE(asked.ok()) << asked.value();
      EXPECT_EQ(asked.error(), "Cannot read " + path.string() + ": " + *c.read_cause);
    } else {
      // The read-only entry still reads, and its Hidden=true makes the answer false.
      EXPECT_EQ(asked.value(), "false");
    }
    EXPECT_EQ(test_support::file_identity(path), before);
    // A name starting with a dot would be a leftover hidden file from the failed write, and none
    // may remain.
    for (const auto& entry : fs::directory_iterator(*settings_.autostart_dir)) {
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
  }
}

TEST_F(LaunchAtLoginFiles, AnEntryLinkedFromADotfilesFolderStaysALink) {
  const fs::path path = *settings_.autostart_dir / AUTOSTART_FILE_NAME;
  dir_.write("dotfiles/ferrowatch.desktop", "[Desktop Entry]\nHidden=true\n");
  fs::permissions(dir_.path() / "dotfiles/ferrowatch.desktop", fs::perms(0640));
  fs::create_directories(*settings_.autostart_dir);
  // The target is relative to config/autostart, two levels below the TempDir root.
  fs::create_symlink("../../dotfiles/ferrowatch.desktop", path);
  // The target's Hidden=true makes the entry read as disabled before enable.
  EXPECT_EQ(launch_at_login_enabled(settings_).value(), false);

  ASSERT_TRUE(enable_launch_at_login(settings_).ok());
  EXPECT_TRUE(launch_at_login_enabled(settings_).value());
  ASSERT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(fs::read_symlink(path), "../../dotfiles/ferrowatch.desktop");
  // The enabled text went into the target file, not into a regular file that replaced the link.
  EXPECT_EQ(dir_.read("dotfiles/ferrowatch.desktop"), entry());
  // fs::status follows the link, so this checks that the target kept its 0640 mode.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
}

TEST_F(LaunchAtLoginFiles, DefaultFolderFollowsXdgConfigHomeThenHome) {
  // HOME and XDG_CONFIG_HOME are saved here and restored at the end, XDG_CONFIG_HOME only if it
  // was set.
  const char* old_home = std::getenv("HOME");
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_home = old_home ? old_home : "";
  const bool had_xdg = old_xdg != nullptr;
  const std::string saved_xdg = had_xdg ? old_xdg : "";
  // autostart_dir is left unset, so the folder comes from the environment.
  LaunchAtLoginSettings defaults;
  defaults.executable = "/usr/bin/ferrowatch";

  ::setenv("HOME", (dir_.path() / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  // The relative XDG_CONFIG_HOME is ignored, so the entry goes under HOME/.config/autostart.
  ASSERT_TRUE(enable_launch_at_login(defaults).ok());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "home/.config/autostart/com.ferrowatch.desktop.desktop"));

  ::setenv("XDG_CONFIG_HOME", (dir_.path() / "xdg").c_str(), 1);
  // An absolute XDG_CONFIG_HOME wins over HOME, and autostart sits directly inside it.
  ASSERT_TRUE(enable_launch_at_login(defaults).ok());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "xdg/autostart/com.ferrowatch.desktop.desktop"));

  ::setenv("HOME", saved_home.c_str(), 1);
  // unsetenv restores an absent variable as absent rather than as an empty value.
  if (had_xdg) {
    ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace fw
