#pragma once
// The real application in a folder of its own: the built executable copied
// next to a daemon script, HOME and XDG_RUNTIME_DIR inside the folder, and
// the display, bus and test hooks given at launch.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform_support/app_process.hpp"
#include "support/temp_dir.hpp"

namespace fw::test {

// Appends every line the application writes to the daemon to
// $HOME/daemon-input.log, keeping its output open as a live daemon does.
inline constexpr const char* RECORDING_DAEMON = R"(#!/bin/sh
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$HOME/daemon-input.log"
done
)";

class AppSandbox {
 public:
  explicit AppSandbox(const std::string& daemon_script = RECORDING_DAEMON);

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path app_path() const { return root() / "bin" / "ferrowatch"; }
  std::filesystem::path home() const { return root() / "home"; }
  const test_support::TempDir& dir() const { return dir_; }
  // Replaces the daemon script next to the executable.
  void set_daemon(const std::string& script) const;

  // HOME, XDG_RUNTIME_DIR, no compositing and no accessibility bus, then `extra`.
  std::map<std::string, std::string> env(const std::map<std::string, std::string>& extra = {}) const;
  std::unique_ptr<AppProcess> launch(const std::map<std::string, std::string>& extra = {},
                                     const LaunchOptions& options = {}) const;

  // What the recording daemon has received so far.
  std::string daemon_input() const;

 private:
  test_support::TempDir dir_;
};

}  // namespace fw::test
