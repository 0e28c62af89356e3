/*
 * Builds a throwaway folder holding a copy of the built executable, a daemon script beside it, a
 * home folder and a private runtime folder, then launches that copy with an environment that
 * points into the folder. The constructor creates every folder that env, launch and daemon_input
 * rely on, so those calls assume a fully constructed sandbox.
 */
#include "platform_support/app_sandbox.hpp"

#include <gtest/gtest.h>

namespace fw::test {

namespace fs = std::filesystem;

AppSandbox::AppSandbox(const std::string& daemon_script) {
  const fs::path built = fs::path(FERROWATCH_BIN_DIR) / "ferrowatch";
  EXPECT_TRUE(fs::exists(built)) << built;
  fs::create_directories(root() / "bin");
  fs::copy_file(built, app_path());
  set_daemon(daemon_script);
  fs::create_directories(home());
  fs::create_directories(root() / "runtime");
  // Access is for the owner only, the 0700 mode the XDG Base Directory rules require of
  // XDG_RUNTIME_DIR.
  fs::permissions(root() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

void AppSandbox::set_daemon(const std::string& script) const { dir_.write("bin/ferrowatch-sidecar", script, true); }

std::map<std::string, std::string> AppSandbox::env(const std::map<std::string, std::string>& extra) const {
  std::map<std::string, std::string> all = {{"HOME", home().string()},
                                            // the test's own, else the user's autostart folder is written
                                            {"XDG_CONFIG_HOME", (home() / ".config").string()},
                                            {"XDG_RUNTIME_DIR", (root() / "runtime").string()},
                                            {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                                            // no accessibility bus of its own to outlive the test
                                            {"NO_AT_BRIDGE", "1"}};
  // A key in `extra` replaces the default of the same name, so a caller can override HOME or any
  // other entry above.
  for (const auto& [key, value] : extra) all[key] = value;
  return all;
}

std::unique_ptr<AppProcess> AppSandbox::launch(const std::map<std::string, std::string>& extra,
                                               const LaunchOptions& options) const {
  return std::make_unique<AppProcess>(app_path().string(), env(extra), options);
}

std::string AppSandbox::daemon_input() const {
  // Returns an empty string until the daemon writes its first line, because only the script's
  // first append creates the log.
  return fs::exists(home() / "daemon-input.log") ? dir_.read("home/daemon-input.log") : "";
}

}  // namespace fw::test
