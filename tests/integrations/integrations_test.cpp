// check_integrations over temporary home folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "commands/integrations_command.hpp"
#include "sidecar/sidecar_state.hpp"
#include "support/run_awaitable.hpp"
#include "support/scoped_env.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using test_support::run_awaitable;
using test_support::ScopedEnv;
using test_support::TempDir;

// Exercises has_extension_entry on single folders, and check_integrations with HOME pointed at a
// fresh temporary folder, where each check returns the JSON text of three flags. vscode follows a
// ferrowatch. entry in either editor's extensions folder. chrome follows a Secure Preferences file
// in a profile folder that holds the text ferrowatch. desktop copies the shared state's running
// flag, which set_running changes under the state's lock.
TEST(ExtensionEntry, NamesThatCount) {
  struct Case {
    std::string name;
    bool counts;
  };
  // An entry counts only when its name starts with exactly ferrowatch and a dot, in that case, and
  // is valid UTF-8; nothing needs to follow the dot.
  const std::vector<Case> cases = {
      {"ferrowatch.", true},
      {"ferrowatch.vscode-1.2.3", true},
      {"Ferrowatch.x", false},
      {"ferrowatch", false},
      {"ferrowatch-x", false},
      {"xferrowatch.x", false},
      {"ferrowatch.\xff", false},  // not UTF-8
  };
  // Each name gets its own empty folder, so no entry from an earlier case is seen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir.path() / c.name);
    EXPECT_EQ(has_extension_entry(dir.path()), c.counts);
  }
  // A plain file with the prefix counts, but a missing path or a path that is itself a file gives
  // false rather than an error.
  TempDir dir;
  dir.write("ferrowatch.readme", "a plain file counts too");
  EXPECT_TRUE(has_extension_entry(dir.path()));
  EXPECT_FALSE(has_extension_entry(dir.path() / "absent"));
  EXPECT_FALSE(has_extension_entry(dir.path() / "ferrowatch.readme"));  // not a folder
}

class Integrations : public ::testing::Test {
 protected:
  TempDir home_;
  ScopedEnv env_{"HOME", home_.path().string()};
  SharedSidecarState state_;

  // A rejection is turned into text, so it shows up in the mismatch instead of stopping the test.
  std::string check() {
    auto r = run_awaitable(check_integrations(state_));
    return r.ok() ? *r : "rejected: " + r.error();
  }
  void set_running(bool running) {
    run_awaitable([](SharedSidecarState& s, bool value) -> asio::awaitable<int> {
      auto locked = co_await s.lock();
      locked->running = value;
      co_return 0;
    }(state_, running));
  }
};

TEST_F(Integrations, EditorFoldersInOrder) {
  EXPECT_EQ(check(), R"({"vscode":false,"chrome":false,"desktop":false})");
  // The .vscode entry lacks the prefix and does not count, while the .cursor one does, and it is
  // reported under vscode.
  home_.write(".vscode/extensions/other.ext/package.json", "{}");
  home_.write(".cursor/extensions/ferrowatch.cursor/package.json", "{}");
  EXPECT_EQ(check(), R"({"vscode":true,"chrome":false,"desktop":false})");
  fs::remove_all(home_.path() / ".cursor");
  EXPECT_EQ(check(), R"({"vscode":false,"chrome":false,"desktop":false})");
  home_.write(".vscode/extensions/ferrowatch.code/package.json", "{}");
  EXPECT_EQ(check(), R"({"vscode":true,"chrome":false,"desktop":false})");
}

TEST_F(Integrations, ChromeProfiles) {
  const std::string chrome = ".config/google-chrome/";
  home_.write(chrome + "Default/Preferences", "ferrowatch");  // not the file looked for
  home_.write(chrome + "Local State", "ferrowatch");          // a plain file: nothing below it
  home_.write(chrome + "Profile 2/Secure Preferences", "{\"x\":\"FERROWATCH\"}");
  home_.write(chrome + "Profile 3/Secure Preferences", "\xff ferrowatch");  // not UTF-8
  // Chrome's folder elsewhere is not looked at, nor is another browser's.
  home_.write("Library/Application Support/Google/Chrome/Default/Secure Preferences", "ferrowatch");
  home_.write(".config/chromium/Default/Secure Preferences", "ferrowatch");
  home_.write(chrome + "Secure Preferences", "ferrowatch");  // the folder's own, not a profile's
  // Nothing may wait for a writer that never comes, nor read a device.
  for (auto kind : {test_support::SpecialFile::fifo, test_support::SpecialFile::device}) {
    const fs::path profile = home_.path() / chrome / ("Profile " + test_support::special_file_name(kind));
    fs::create_directories(profile);
    if (auto cannot = test_support::make_special_file(kind, profile / "Secure Preferences")) {
      std::cout << "[ NOTE     ] no " << test_support::special_file_name(kind) << " profile: " << *cannot << "\n";
    }
  }
  test_support::HangGuard guard("check_integrations with special files among the profiles");
  // None of the decoys above sets chrome, including the upper-case and the non-UTF-8 profiles.
  EXPECT_EQ(check(), R"({"vscode":false,"chrome":false,"desktop":false})");
  home_.write(chrome + "Profile 1/Secure Preferences", R"({"extensions":{"id":{"name":"Ferrowatch ferrowatch"}}})");
  EXPECT_EQ(check(), R"({"vscode":false,"chrome":true,"desktop":false})");
}

TEST_F(Integrations, DesktopIsTheRunningFlag) {
  home_.write(".vscode/extensions/ferrowatch.code/x", "");
  set_running(true);
  // desktop follows only the running flag, whatever the editor entry shows.
  EXPECT_EQ(check(), R"({"vscode":true,"chrome":false,"desktop":true})");
  set_running(false);
  EXPECT_EQ(check(), R"({"vscode":true,"chrome":false,"desktop":false})");
}

}  // namespace
}  // namespace fw
