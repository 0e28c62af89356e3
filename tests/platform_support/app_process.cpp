/*
 * Runs a program as a child process with the test's environment plus overrides, stdin on /dev/null
 * and stdout and stderr each through a pipe. Each pipe has its own reader thread that splits the
 * bytes into lines under one mutex and wakes waiters through one condition variable. The exit
 * status is reaped with waitpid and cached in status_; the destructor kills a child that is still
 * running and joins both readers.
 */
#include "platform_support/app_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace fw::test {

AppProcess::AppProcess(const std::string& program, const std::map<std::string, std::string>& env,
                       const LaunchOptions& options, const std::vector<std::string>& arguments) {
  // A std::map, so overrides replace inherited values and entries come out sorted by name;
  // inherited entries without '=' are dropped.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> entries;
  for (const auto& [k, v] : merged) entries.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp points into the strings of entries, which stay alive until the spawn below.
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  int err[2];
  // On failure pid_ stays -1, started() is false and no reader threads exist. O_CLOEXEC keeps the
  // pipe ends out of the child except for the dup2 copies.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // dup2 leaves the copy without close-on-exec.
  for (const auto& [fd, target] : options.inherited) posix_spawn_file_actions_adddup2(&actions, fd, target);
  // Runner words go first: runner {"r", "-a"}, program "app" and argument "x" give argv "r -a app
  // x".
  std::vector<std::string> words = options.runner;
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends were closed just above, so each reader reaches end of file once every
  // holder of the child's copies has exited.
  out_.fd = out[0];
  err_.fd = err[0];
  out_.reader = std::thread([this] { read_stream(out_); });
  err_.reader = std::thread([this] { read_stream(err_); });
}

AppProcess::~AppProcess() {
  // A child that was already reaped (status_ set) is not signalled, since its pid may belong to
  // another process by then.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
  // The streams end once every process holding them (web processes and the
  // daemon too) has gone.
  for (Stream* s : {&out_, &err_}) {
    if (s->reader.joinable()) s->reader.join();
    if (s->fd >= 0) ::close(s->fd);
  }
}

void AppProcess::read_stream(Stream& s) {
  char buf[4096];
  for (;;) {
    // EINTR is retried; end of file or any other error ends the thread.
    ssize_t n = ::read(s.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(m_);
    s.partial.append(buf, static_cast<std::size_t>(n));
    // Only complete lines are stored: a chunk "a\nb" adds "a" and keeps "b" in partial, and text
    // never followed by a newline never becomes a line.
    for (auto nl = s.partial.find('\n'); nl != std::string::npos; nl = s.partial.find('\n')) {
      s.lines.push_back(s.partial.substr(0, nl));
      s.partial.erase(0, nl + 1);
    }
    cv_.notify_all();
  }
}

// Returns a copy taken under the lock, since the reader thread keeps appending.
std::vector<std::string> AppProcess::stderr_lines() const {
  std::lock_guard lock(m_);
  return err_.lines;
}

std::vector<std::string> AppProcess::stdout_lines() const {
  std::lock_guard lock(m_);
  return out_.lines;
}

std::optional<std::string> AppProcess::wait_for(const Stream& s, const std::string& needle,
                                                std::chrono::seconds timeout) {
  std::unique_lock lock(m_);
  std::optional<std::string> found;
  // The predicate scans all lines each time it runs, so a line that arrived before the call is
  // found at once and the first matching line wins; nullopt on timeout.
  cv_.wait_for(lock, timeout, [&] {
    for (const std::string& line : s.lines) {
      if (line.find(needle) != std::string::npos) {
        found = line;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<std::string> AppProcess::wait_for_stderr(const std::string& needle, std::chrono::seconds timeout) {
  return wait_for(err_, needle, timeout);
}

std::optional<std::string> AppProcess::wait_for_stdout(const std::string& needle, std::chrono::seconds timeout) {
  return wait_for(out_, needle, timeout);
}

bool AppProcess::running() {
  if (pid_ <= 0 || status_) return false;
  int st = 0;
  // WNOHANG returns 0 while the child runs; any result other than the pid is treated as still
  // running.
  if (::waitpid(pid_, &st, WNOHANG) != pid_) return true;
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return false;
}

int AppProcess::wait_exit(std::chrono::seconds timeout) {
  if (status_) return *status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int st = 0;
  for (;;) {
    // Polled every 20 ms to bound the wait; a timeout returns -1 without setting status_, so a
    // later call can wait again.
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return *status_;
}

}  // namespace fw::test
