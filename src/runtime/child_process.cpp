#include "runtime/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>

#include "util/system_error.hpp"

extern char** environ;

namespace fw {
namespace {

struct Pipe {
  UniqueFd read, write;
};

// Both ends close-on-exec, so no other child inherits them; the child's
// copies on 0, 1 and 2 are made by dup2, which clears the flag.
Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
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

  // Each answers 0 or the error number of the action that could not be added.
  int dup_to(int fd, int target) { return posix_spawn_file_actions_adddup2(&actions_, fd, target); }
  int open_null(int target, int flags) {
    return posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", flags, 0);
  }

  Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& args) {
    // Runs in the child after the streams are in place: GTK, WebKit, GLib
    // and others open descriptors without close-on-exec, and the
    // application's own parent may have left some open (glibc 2.34+).
    if (int err = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1); err != 0) {
      return fail(os_error_text(err));
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp takes a path with a slash as it is and looks a bare name up in PATH.
    int err = ::posix_spawnp(&pid, program.c_str(), &actions_, &attr_, argv.data(), environ);
    if (err != 0) return fail(os_error_text(err));
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// A child nobody waits for would stay defunct, and its pipes' readers
// would wait on it: when no thread can be started, the child is ended and
// reaped here, and the start fails.
Result<void> reap_in_background(pid_t pid, const ThreadStarter& start_thread) {
  try {
    start_thread([pid] { wait_for_child(pid); });
    return success();
  } catch (const std::system_error& e) {
    ::kill(pid, SIGKILL);
    wait_for_child(pid);
    return fail(e.what());
  }
}

}  // namespace

int wait_for_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

Result<StartedChild> start_child(const std::string& program, const std::vector<std::string>& args,
                                 const ChildStreams& streams) {
  SpawnSetup setup;
  StartedChild child;
  // The child's ends of the pipes; closed here once the child has its copies.
  UniqueFd child_ends[3];
  const StreamMode modes[3] = {streams.in, streams.out, streams.err};
  UniqueFd* parent_ends[3] = {&child.stdin_pipe, &child.stdout_pipe, &child.stderr_pipe};
  for (int target = STDIN_FILENO; target <= STDERR_FILENO; ++target) {
    const bool input = target == STDIN_FILENO;
    int err = 0;
    switch (modes[target]) {
      case StreamMode::inherit:
        break;
      case StreamMode::null:
        err = setup.open_null(target, input ? O_RDONLY : O_WRONLY);
        break;
      case StreamMode::pipe: {
        auto p = make_pipe();
        if (!p) return std::move(p).take_error();
        child_ends[target] = std::move(input ? p->read : p->write);
        *parent_ends[target] = std::move(input ? p->write : p->read);
        err = setup.dup_to(child_ends[target].get(), target);
        break;
      }
    }
    // Without the action the child would use the application's own stream.
    if (err != 0) return fail(os_error_text(err));
  }
  auto pid = setup.spawn(program, args);
  if (!pid) return std::move(pid).take_error();
  child.pid = *pid;
  return child;
}

void start_detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

Result<PipedChild> spawn_piped_child(const asio::any_io_executor& ex, const std::string& program,
                                     const std::vector<std::string>& args, const ThreadStarter& start_thread) {
  auto started = start_child(program, args, {StreamMode::pipe, StreamMode::pipe, StreamMode::pipe});
  if (!started) return std::move(started).take_error();
  if (auto reaper = reap_in_background(started->pid, start_thread); !reaper) return std::move(reaper).take_error();
  return PipedChild{started->pid, asio::posix::stream_descriptor(ex, started->stdin_pipe.release()),
                    asio::posix::stream_descriptor(ex, started->stdout_pipe.release()),
                    asio::posix::stream_descriptor(ex, started->stderr_pipe.release())};
}

Result<ProgramRun> run_program(const std::string& program, const std::vector<std::string>& args,
                               StreamMode stdout_mode, StreamMode stderr_mode) {
  // Nobody reads a piped standard error here: it goes to /dev/null.
  const StreamMode err = stderr_mode == StreamMode::inherit ? StreamMode::inherit : StreamMode::null;
  auto started = start_child(program, args, {StreamMode::null, stdout_mode, err});
  if (!started) return std::move(started).take_error();

  ProgramRun run;
  if (started->stdout_pipe.valid()) {
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(started->stdout_pipe.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      run.captured_stdout.append(buf, static_cast<size_t>(n));
    }
  }
  run.wait_status = wait_for_child(started->pid);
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
