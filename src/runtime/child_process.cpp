#include "runtime/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace fw {
namespace {

std::string system_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
};

// Both ends close-on-exec, so no other child inherits them; the child's
// copies on 0, 1 and 2 are made by dup2, which clears the flag.
Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(system_error_text(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    // The application ignores SIGPIPE and its threads may block signals;
    // neither should leak into the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void dup_to(int fd, int target) { posix_spawn_file_actions_adddup2(&actions_, fd, target); }
  void open_null(int target, int flags) {
    posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", flags, 0);
  }

  Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp takes a path with a slash as it is and looks a bare name up in PATH.
    int err = ::posix_spawnp(&pid, program.c_str(), &actions_, &attr_, argv.data(), environ);
    if (err != 0) return fail(system_error_text(err));
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

void reap_in_background(pid_t pid) {
  std::thread([pid] { wait_for(pid); }).detach();
}

}  // namespace

Result<PipedChild> spawn_piped_child(const asio::any_io_executor& ex, const std::string& program,
                                     const std::vector<std::string>& args) {
  auto in = make_pipe();
  if (!in) return std::move(in).take_error();
  auto out = make_pipe();
  if (!out) return std::move(out).take_error();
  auto err = make_pipe();
  if (!err) return std::move(err).take_error();

  SpawnSetup setup;
  setup.dup_to(in->read.get(), STDIN_FILENO);
  setup.dup_to(out->write.get(), STDOUT_FILENO);
  setup.dup_to(err->write.get(), STDERR_FILENO);
  auto pid = setup.spawn(program, args);
  if (!pid) return std::move(pid).take_error();
  reap_in_background(*pid);

  PipedChild child{*pid, asio::posix::stream_descriptor(ex, in->write.release()),
                   asio::posix::stream_descriptor(ex, out->read.release()),
                   asio::posix::stream_descriptor(ex, err->read.release())};
  // The child's ends (in->read, out->write, err->write) close here.
  return child;
}

Result<ProgramRun> run_program(const std::string& program, const std::vector<std::string>& args,
                               StreamMode stdout_mode, StreamMode stderr_mode) {
  SpawnSetup setup;
  setup.open_null(STDIN_FILENO, O_RDONLY);
  Pipe capture;
  if (stdout_mode == StreamMode::capture) {
    auto p = make_pipe();
    if (!p) return std::move(p).take_error();
    capture = std::move(*p);
    setup.dup_to(capture.write.get(), STDOUT_FILENO);
  } else if (stdout_mode == StreamMode::null) {
    setup.open_null(STDOUT_FILENO, O_WRONLY);
  }
  if (stderr_mode != StreamMode::inherit) setup.open_null(STDERR_FILENO, O_WRONLY);

  auto pid = setup.spawn(program, args);
  if (!pid) return std::move(pid).take_error();
  capture.write.reset();

  ProgramRun run;
  if (capture.read.get() >= 0) {
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(capture.read.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      run.captured_stdout.append(buf, static_cast<size_t>(n));
    }
  }
  run.wait_status = wait_for(*pid);
  return run;
}

bool exited_successfully(int wait_status) {
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

std::string describe_wait_status(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit status: " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    int sig = WTERMSIG(wait_status);
    std::string text = "signal: " + std::to_string(sig);
    if (const char* abbrev = sigabbrev_np(sig)) text += std::string(" (SIG") + abbrev + ")";
    if (WCOREDUMP(wait_status)) text += " (core dumped)";
    return text;
  }
  return "unknown wait status " + std::to_string(wait_status);
}

}  // namespace fw
