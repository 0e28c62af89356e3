/*
 * Starts helper servers as child processes with posix_spawnp and reads the one line each writes to
 * descriptor 3, which is the write end of a close-on-exec pipe copied there in the child. start
 * stores that line as the report, or stores in error_ why the spawn or the read failed. The
 * child's stdout and stderr go to /dev/null. The destructor sends SIGTERM and reaps the child
 * whenever a pid was recorded. run_program spawns a program, waits for it and maps anything but a
 * normal exit to -1.
 */
#include "support/child_servers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace fw::test {
namespace {

// The number the child sees the pipe as; it is also passed on the command line so the server knows
// where to write.
constexpr int report_fd = 3;

// The pointers point into the strings of `argv`, so `argv` must outlive the result; the trailing
// nullptr ends the list as exec requires.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Reads up to the first line feed, for at most 120 s: the deadline only
// bounds a failure, and a loaded machine can take many seconds to start
// python3 with its certificate, or Xvfb.
bool read_report(int fd, std::string& line) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  char buf[256];
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    // A zero result means the deadline passed with nothing to read.
    if (r <= 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means every write end is closed, for example because the child exited before
    // writing a full line.
    if (n <= 0) return false;
    line.append(buf, static_cast<std::size_t>(n));
  }
  // Any bytes after the first line feed are dropped.
  line.resize(line.find('\n'));
  return true;
}

}  // namespace

void ChildServer::start(const std::vector<std::string>& argv) {
  int fds[2];
  // O_CLOEXEC keeps both ends out of every spawned program; only the copy made by the dup2 file
  // action survives exec in the child.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  // Keep the write end clear of descriptor 3 so that dup2 onto 3 always
  // makes a fresh, inheritable copy.
  int write_end = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  ::close(fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end, report_fd);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args = c_argv(argv);
  int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(write_end);
  // Resetting pid_ makes ok() false and keeps the destructor from signalling a process that was
  // never started.
  if (rc != 0) {
    pid_ = -1;
    error_ = "cannot start " + argv[0] + ": " + std::strerror(rc);
  } else if (!read_report(fds[0], report_)) {
    error_ = argv[0] + " did not report where it listens";
  }
  ::close(fds[0]);
}

ChildServer::~ChildServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Only EINTR is retried; any other waitpid error ends the wait.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

XvfbServer::XvfbServer(const std::string& screen) {
  start({"Xvfb", "-displayfd", std::to_string(report_fd), "-nolisten", "tcp", "-screen", "0", screen});
  // The report is the display number, so a report of "1" becomes ":1".
  if (!ok()) return;
  display_ = ":" + report();
  ::setenv("DISPLAY", display_.c_str(), 1);
}

DbusDaemon::DbusDaemon() {
  start({"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(report_fd)});
}

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args = c_argv(argv);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal also gives -1, the same as a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace fw::test
