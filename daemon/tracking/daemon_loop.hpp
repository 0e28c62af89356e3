#pragma once
// The daemon's life: read the settings, the sign-in and the saved day,
// announce itself, then wait on standard input with a timeout, apply each
// line and report. It ends on "stop", at the end of its input, on TERM,
// INT or HUP, or when its output breaks; it saves the day before it goes.

#include <chrono>
#include <filesystem>
#include <optional>

namespace fw::daemon {

struct DaemonOptions {
  int input_fd = 0;
  int output_fd = 1;
  // Where the day is kept; none: state_dir().
  std::optional<std::filesystem::path> state_dir;
  std::chrono::milliseconds status_interval{5000};
  // An unchanged report is repeated only this often, so that its generation
  // time stays well inside the pages' five minutes of "current".
  std::chrono::milliseconds status_refresh{60000};
  // How long a starting copy waits for the previous one to let go of the state.
  std::chrono::milliseconds lock_wait{3000};
};

// Returns the process's exit status.
int run_daemon(const DaemonOptions& options);

}  // namespace fw::daemon
