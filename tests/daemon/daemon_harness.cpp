/*
 * Support for tests that run the sidecar program as a child process: it writes sign-in and
 * settings files into a test home and builds protocol lines to send. DaemonProcess spawns the
 * program with HOME, XDG_DATA_HOME and TZ replaced and its three standard streams on pipes. It
 * writes lines to stdin, collects stdout and stderr as whole lines by polling, and waits up to 20
 * seconds for a line a predicate accepts. finish closes stdin, drains both streams and reaps the
 * process. read_back then replays the collected stdout lines as notifications into a client-side
 * state, checking each one's shape.
 */
#include "daemon_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/window_tracker_loop.hpp"
#include "commands/auth_state.hpp"
#include "sidecar/json_rpc_response.hpp"
#include "sidecar/protocol.hpp"

// The parent's environment, copied into the child's with three variables replaced.
extern char** environ;

namespace fw::daemon_test {
namespace fs = std::filesystem;

// Picks a POSIX TZ zone whose local time for the instant falls between 12:00 and 12:59. Example:
// at 15:20 UTC the hour is 15 and the offset 3, so with "FWT3" local time is 15:20 - 3 = 12:20. At
// 02:20 UTC "FWT-10" gives 12:20. Times up to eleven hours either way then keep the same local
// date.
std::string zone_near_noon(std::int64_t utc_ms) {
  const std::int64_t utc_hour = (utc_ms / 3600000) % 24;
  // POSIX TZ offsets count hours west of UTC: local = UTC - offset.
  const std::int64_t offset = utc_hour - 12;
  return "FWT" + std::to_string(offset);
}

// is_dev_tool fills both flags that follow the bundle id in ActiveWindow, and at_ms is taken as
// milliseconds since the epoch.
std::string focus_line(std::string_view app_name, std::optional<std::string> bundle_id,
                       bool is_dev_tool, bool is_idle, std::int64_t at_ms) {
  ActiveWindow window{std::string(app_name), std::move(bundle_id), is_dev_tool, is_dev_tool,
                      is_idle};
  const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(at_ms));
  return notification_line("windowFocus", window_focus_params(window, at));
}

std::string request(std::string_view method) { return request_line(method); }

namespace {

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// O_CLOEXEC keeps these descriptors out of the child. The copies dup2 places on 0, 1 and 2 do not
// carry the flag, so only those reach the program.
int make_pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }

// Every newline-terminated piece becomes a line without its newline, and the unterminated tail
// stays in partial for the next chunk. Example: partial "ab" plus "c\nd" yields line "abc" and
// leaves "d".
void append_lines(std::string& partial, std::vector<std::string>& lines, const char* data,
                  std::size_t size) {
  partial.append(data, size);
  std::size_t start = 0;
  for (std::size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(partial.substr(start, nl - start));
  }
  partial.erase(0, start);
}

}  // namespace

// cli.json gets one key, auth_state, whose value is the AuthState serialised to a string rather
// than a nested object.
void write_sign_in(const fs::path& home, const std::string& email) {
  const AuthState auth{"fwt_secret_key", "user-1", email, "2025-05-01T08:09:10+00:00"};
  nlohmann::json file = {{"auth_state", auth_state_to_string(auth)}};
  write_file(home / ".config/ferrowatch/cli.json", file.dump(2));
}

void write_settings(const fs::path& home, unsigned idle_timeout_minutes, bool debug) {
  nlohmann::json config = {{"watch_targets", nlohmann::json::object()},
                           {"excluded_folders", nlohmann::json::array()},
                           {"idle_timeout_minutes", idle_timeout_minutes},
                           {"debug", debug}};
  write_file(home / ".config/ferrowatch/daemon-config.json", config.dump(2));
}

DaemonProcess::DaemonProcess(const DaemonEnv& env) {
  int in[2], out[2], err[2];
  if (make_pipe(in) || make_pipe(out) || make_pipe(err)) throw std::runtime_error("pipe failed");
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string_view var(*e);
    // The three variables are dropped from the inherited set and appended with the test's values,
    // so each appears once.
    if (var.starts_with("HOME=") || var.starts_with("XDG_DATA_HOME=") || var.starts_with("TZ=")) {
      continue;
    }
    vars.emplace_back(var);
  }
  vars.push_back("HOME=" + env.home.string());
  vars.push_back("XDG_DATA_HOME=" + env.data_home.string());
  vars.push_back("TZ=" + env.tz);
  // envp points into the strings in vars, which must stay alive until posix_spawn returns.
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::string program = std::string(FERROWATCH_BIN_DIR) + "/ferrowatch-sidecar";
  char* argv[] = {program.data(), nullptr};
  // posix_spawn returns an error number instead of setting errno, hence strerror(rc).
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // With the child's pipe ends closed in the parent, reads here see end of file once the child's
  // copies close. Closing in_ likewise gives the child end of input.
  in_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
  // SIGPIPE is then ignored, so writing to a child that stopped reading fails with an error that
  // send reports, instead of ending the test process.
  if (rc != 0) throw std::runtime_error(std::string("spawn failed: ") + std::strerror(rc));
  ::signal(SIGPIPE, SIG_IGN);
}

// status_ is set only by finish; until then the child is killed and reaped so no process outlives
// the test.
DaemonProcess::~DaemonProcess() {
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_fd_, err_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

// A newline is added when missing, and partial writes loop until all bytes are sent. EINTR is
// retried; any other failure or a zero-byte write fails the test, and ASSERT returns from send.
void DaemonProcess::send(std::string_view line) {
  std::string text(line);
  if (text.empty() || text.back() != '\n') text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(in_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0) << "the daemon stopped reading";
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Marking in_ as -1 makes a second call, and the destructor, skip the close.
void DaemonProcess::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

// One poll over the open streams; false once both have ended.
bool DaemonProcess::pump(std::chrono::milliseconds timeout) {
  pollfd fds[2];
  nfds_t count = 0;
  if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
  if (count == 0) return false;
  // A timeout or poll error still returns true, so callers keep waiting until their own deadline.
  if (::poll(fds, count, static_cast<int>(timeout.count())) <= 0) return true;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    const bool is_out = fds[i].fd == out_fd_;
    // End of file, a read error or a hangup closes that stream and marks it -1. Once both streams
    // are closed, pump returns false.
    if (n <= 0) {
      ::close(fds[i].fd);
      (is_out ? out_fd_ : err_fd_) = -1;
      continue;
    }
    append_lines(is_out ? out_partial_ : err_partial_, is_out ? out_ : err_, buffer,
                 static_cast<std::size_t>(n));
  }
  return true;
}

// Scans lines from the start, including those collected by earlier calls, and returns true at the
// first accepted line. Otherwise it pumps in 200 ms steps until the stream is closed or 20 seconds
// pass. fd is taken by reference so the loop sees pump closing it, and lines read before the close
// are still checked.
bool DaemonProcess::read_lines_until(const std::vector<std::string>& lines, const int& fd,
                                     const std::function<bool(const std::string&)>& until) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::size_t seen = 0;
  for (;;) {
    for (; seen < lines.size(); ++seen) {
      if (until(lines[seen])) return true;
    }
    if (fd < 0 || std::chrono::steady_clock::now() > deadline) return false;
    pump(std::chrono::milliseconds(200));
  }
}

bool DaemonProcess::read_until(const std::function<bool(const std::string&)>& until) {
  return read_lines_until(out_, out_fd_, until);
}

bool DaemonProcess::read_err_until(const std::function<bool(const std::string&)>& until) {
  return read_lines_until(err_, err_fd_, until);
}

// Closing stdin first lets the child end on end of input. Both streams are drained until they
// close, with a kill after 20 seconds. The exit status is saved in status_ so the destructor does
// not kill the reaped process.
int DaemonProcess::finish() {
  close_input();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pump(std::chrono::milliseconds(200))) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the daemon did not end";
      ::kill(pid_, SIGKILL);
      break;
    }
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  status_ = status;
  return status;
}

// Each line must parse as a JSON-RPC message without an id, that is, a notification, and its
// method is recorded in order. started and error are applied to the state. Any other method must
// be statusUpdate, which is checked for every listed key and for each element of its three lists.
// After each update the state's list sizes must equal those of the update just applied, and paused
// is recorded per update.
ReadBack read_back(const std::vector<std::string>& lines) {
  ReadBack back;
  for (const std::string& line : lines) {
    // Only the first 200 characters go into the trace, so failures stay readable.
    SCOPED_TRACE(line.substr(0, 200));
    auto message = json_rpc_response_from_str(line);
    EXPECT_TRUE(message.ok()) << (message.ok() ? "" : message.error());
    if (!message) continue;
    EXPECT_FALSE(message->id.has_value());
    auto notification = as_notification(*message);
    EXPECT_TRUE(notification.has_value());
    if (!notification) continue;
    const nlohmann::json& data = notification->data;
    back.methods.push_back(notification->method);
    if (notification->method == "started") {
      apply_started(back.state);
    } else if (notification->method == "error") {
      EXPECT_TRUE(data.contains("message") && data["message"].is_string());
      back.errors.push_back(data.value("message", ""));
      apply_error(back.state, back.errors.back());
    } else {
      EXPECT_EQ(notification->method, "statusUpdate");
      for (const char* key : {"running", "authenticated", "paused", "active_runs", "total_ticks",
                              "total_hours", "current_session_hours", "session_count",
                              "activity_breakdown", "day_activity", "active_stream_summaries",
                              "sessions_with_blocks", "tracked_minutes_today", "leverage_ratio",
                              "sessions_generated_at"}) {
        EXPECT_TRUE(data.contains(key)) << key;
      }
      for (const auto& run : data.at("day_activity")) {
        auto read = day_activity_run_from_value(run);
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
      }
      for (const auto& session : data.at("sessions_with_blocks")) {
        auto read = session_with_blocks_from_value(session);
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
      }
      for (const auto& stream : data.at("active_stream_summaries")) {
        auto read = local_stream_summary_from_value(stream);
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
      }
      apply_status_update(back.state, data);
      EXPECT_EQ(back.state.day_activity.size(), data.at("day_activity").size());
      EXPECT_EQ(back.state.sessions_with_blocks->size(), data.at("sessions_with_blocks").size());
      EXPECT_EQ(back.state.active_stream_summaries.size(),
                data.at("active_stream_summaries").size());
      ++back.status_updates;
      back.paused_by_update.push_back(back.state.paused);
    }
  }
  return back;
}

}  // namespace fw::daemon_test
