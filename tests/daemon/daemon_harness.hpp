#pragma once
// Drives the built ferrowatch-sidecar through its three pipes, with HOME,
// XDG_DATA_HOME and TZ of a test's own, and reads what it writes back
// through the application's own readers.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sidecar/sidecar_state.hpp"

namespace fw::daemon_test {

struct DaemonEnv {
  std::filesystem::path home;
  std::filesystem::path data_home;
  std::string tz;
};

// A POSIX time zone in which `utc_ms` falls near local noon, so that a
// test's timestamps within an hour of it stay on one local day.
std::string zone_near_noon(std::int64_t utc_ms);

// The application's "windowFocus" line for this frontmost application.
std::string focus_line(std::string_view app_name, std::optional<std::string> bundle_id,
                       bool is_dev_tool, bool is_idle, std::int64_t at_ms);
std::string request(std::string_view method);  // "stop", "pause", "resume"

// Writes ~/.config/ferrowatch/cli.json holding a sign-in, and
// daemon-config.json with these settings.
void write_sign_in(const std::filesystem::path& home, const std::string& email);
void write_settings(const std::filesystem::path& home, unsigned idle_timeout_minutes, bool debug);

class DaemonProcess {
 public:
  explicit DaemonProcess(const DaemonEnv& env);
  ~DaemonProcess();
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;

  void send(std::string_view line);
  void close_input();

  // Reads until an output line satisfies `until` (true), or the output
  // ends or 20 s pass (false).
  bool read_until(const std::function<bool(const std::string&)>& until);
  // The same for the error stream.
  bool read_err_until(const std::function<bool(const std::string&)>& until);
  bool output_ended() const { return out_fd_ < 0; }
  // Reads both streams to their end and collects the exit status.
  int finish();

  const std::vector<std::string>& out_lines() const { return out_; }
  const std::vector<std::string>& err_lines() const { return err_; }

 private:
  bool pump(std::chrono::milliseconds timeout);
  bool read_lines_until(const std::vector<std::string>& lines, const int& fd,
                        const std::function<bool(const std::string&)>& until);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_partial_;
  std::string err_partial_;
  std::vector<std::string> out_;
  std::vector<std::string> err_;
  std::optional<int> status_;
};

// Every line read as the application reads it: each must be a notification
// ("started", "statusUpdate" or "error") whose list elements all read as
// their records. Applies them in order to a fresh `SidecarState`.
struct ReadBack {
  SidecarState state;
  std::vector<std::string> methods;
  std::vector<std::string> errors;  // messages of "error" notifications
  std::size_t status_updates = 0;
  std::vector<bool> paused_by_update;
};
ReadBack read_back(const std::vector<std::string>& lines);

}  // namespace fw::daemon_test
