#include "shell/shell_plugin.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "util/utf8.hpp"

extern char** environ;

namespace fw {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

bool entry_matches(const nlohmann::json& entry, const ShellProgram& request) {
  if (!entry.is_object()) return false;
  const auto name = entry.find("name");
  if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>() != request.program) {
    return false;
  }
  const auto sidecar = entry.find("sidecar");
  const bool bundled = sidecar != entry.end() && sidecar->is_boolean() && sidecar->get<bool>();
  return bundled == request.sidecar;
}

struct Pipe {
  int read = -1;
  int write = -1;
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A started program with its ends of the pipes.
struct Started {
  pid_t pid = -1;
  int stdin_fd = -1;  // -1 when its input is /dev/null
  int stdout_fd = -1;
  int stderr_fd = -1;
};

Result<Started> start_program(const fs::path& path, const std::vector<std::string>& args, bool with_input) {
  Pipe in;
  Pipe out;
  Pipe err;
  auto make = [](Pipe& p) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    p = {fds[0], fds[1]};
    return true;
  };
  auto close_all = [&] {
    for (Pipe* p : {&in, &out, &err}) {
      close_fd(p->read);
      close_fd(p->write);
    }
  };
  if ((with_input && !make(in)) || !make(out) || !make(err)) {
    const int e = errno;
    close_all();
    return fail(errno_text(e));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (with_input) {
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  std::vector<std::string> argv_text{path.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  Started started;
  // posix_spawn, not posix_spawnp: the path is absolute, no PATH look-up.
  const int rc = ::posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(in.read);
  close_fd(out.write);
  close_fd(err.write);
  if (rc != 0) {
    close_all();
    return fail(errno_text(rc));
  }
  started.stdin_fd = in.write;
  started.stdout_fd = out.read;
  started.stderr_fd = err.read;
  return started;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

nlohmann::json exit_fields(int status) {
  nlohmann::json out = nlohmann::json::object();
  out["code"] = WIFEXITED(status) ? nlohmann::json(WEXITSTATUS(status)) : nlohmann::json(nullptr);
  out["signal"] = WIFSIGNALED(status) ? nlohmann::json(WTERMSIG(status)) : nlohmann::json(nullptr);
  return out;
}

// Reads both streams to their ends; `on_chunk(index, bytes)` per read.
template <class OnChunk>
void drain(int stdout_fd, int stderr_fd, OnChunk on_chunk) {
  pollfd fds[2] = {{stdout_fd, POLLIN, 0}, {stderr_fd, POLLIN, 0}};
  char buffer[8192];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;  // closed by the caller
        continue;
      }
      on_chunk(i, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }
}

std::string event(std::string_view name, nlohmann::json payload) {
  return nlohmann::json{{"event", name}, {"payload", std::move(payload)}}.dump();
}

}  // namespace

Result<ShellProgram> read_shell_program(const nlohmann::json& args) {
  if (!args.is_object()) return fail("The program request is not an object");
  ShellProgram request;
  const auto program = args.find("program");
  if (program == args.end() || !program->is_string()) return fail("The program request names no program");
  request.program = program->get<std::string>();
  if (const auto list = args.find("args"); list != args.end() && !list->is_null()) {
    if (!list->is_array()) return fail("The program's arguments are not a list of texts");
    for (const auto& a : *list) {
      if (!a.is_string()) return fail("The program's arguments are not a list of texts");
      request.args.push_back(a.get<std::string>());
    }
  }
  if (const auto sidecar = args.find("sidecar"); sidecar != args.end() && sidecar->is_boolean()) {
    request.sidecar = sidecar->get<bool>();
  }
  return request;
}

Result<fs::path> resolve_shell_program(const ShellProgram& request, const CommandScope& scope,
                                       const fs::path& app_executable) {
  const auto matches = [&](const nlohmann::json& e) { return entry_matches(e, request); };
  const bool allowed = std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
                       std::none_of(scope.deny.begin(), scope.deny.end(), matches);
  // Only the executables the application carries run, never a program by
  // a name or path a page chose.
  const fs::path name = fs::path(request.program).filename();
  if (!allowed || !request.sidecar || name.empty() || name == "." || name == "..") {
    return fail("Program " + request.program + " is not allowed by the shell scope");
  }
  return app_executable.parent_path() / name;
}

ShellPluginSettings built_in_shell_plugin_settings() {
  const PermissionTable table = built_in_permission_table();
  ShellPluginSettings settings;
  if (auto s = table.scopes().find(1); s != table.scopes().end()) settings.execute_scope = s->second;
  if (auto s = table.scopes().find(2); s != table.scopes().end()) settings.spawn_scope = s->second;
  return settings;
}

struct ShellPlugin::Registry {
  struct Child {
    std::mutex m;
    int stdin_fd = -1;
  };
  std::mutex m;
  std::map<pid_t, std::shared_ptr<Child>> children;

  std::shared_ptr<Child> find(pid_t pid) {
    std::lock_guard lock(m);
    auto it = children.find(pid);
    return it == children.end() ? nullptr : it->second;
  }
};

ShellPlugin::ShellPlugin(ShellPluginSettings settings)
    : settings_(std::move(settings)), registry_(std::make_shared<Registry>()) {}

ShellPlugin::~ShellPlugin() = default;

Result<fs::path> ShellPlugin::program_path(const nlohmann::json& args, const CommandScope& scope,
                                           ShellProgram& request) const {
  auto read = read_shell_program(args);
  if (!read) return std::move(read).take_error();
  request = std::move(read).value();
  fs::path exe;
  if (settings_.app_executable) {
    exe = *settings_.app_executable;
  } else {
    std::error_code ec;
    exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("Cannot find the application's executable: " + ec.message());
  }
  return resolve_shell_program(request, scope, exe);
}

Result<std::string> ShellPlugin::execute(const nlohmann::json& args) {
  ShellProgram request;
  auto path = program_path(args, settings_.execute_scope, request);
  if (!path) return std::move(path).take_error();
  auto child = start_program(*path, request.args, false);
  if (!child) return std::move(child).take_error();
  std::string out[2];
  drain(child->stdout_fd, child->stderr_fd, [&](int i, std::string_view bytes) { out[i] += bytes; });
  ::close(child->stdout_fd);
  ::close(child->stderr_fd);
  nlohmann::json answer = exit_fields(wait_for(child->pid));
  answer["stdout"] = utf8_lossy(out[0]);
  answer["stderr"] = utf8_lossy(out[1]);
  return answer.dump();
}

Result<std::string> ShellPlugin::spawn(const nlohmann::json& args, ShellEventSink events) {
  ShellProgram request;
  auto path = program_path(args, settings_.spawn_scope, request);
  if (!path) return std::move(path).take_error();
  auto started = start_program(*path, request.args, true);
  if (!started) return std::move(started).take_error();
  auto child = std::make_shared<Registry::Child>();
  child->stdin_fd = started->stdin_fd;
  const pid_t pid = started->pid;
  {
    std::lock_guard lock(registry_->m);
    registry_->children[pid] = child;
  }
  try {
    std::thread([registry = registry_, child, s = *started, events = std::move(events)] {
      std::string pending[2];
      const char* names[2] = {"Stdout", "Stderr"};
      auto emit_lines = [&](int i, bool at_end) {
        for (auto at = pending[i].find('\n'); at != std::string::npos; at = pending[i].find('\n')) {
          if (events) events(event(names[i], utf8_lossy(pending[i].substr(0, at))));
          pending[i].erase(0, at + 1);
        }
        if (at_end && !pending[i].empty() && events) events(event(names[i], utf8_lossy(pending[i])));
      };
      drain(s.stdout_fd, s.stderr_fd, [&](int i, std::string_view bytes) {
        pending[i] += bytes;
        emit_lines(i, false);
      });
      emit_lines(0, true);
      emit_lines(1, true);
      ::close(s.stdout_fd);
      ::close(s.stderr_fd);
      const int status = wait_for(s.pid);
      {
        std::lock_guard lock(registry->m);
        registry->children.erase(s.pid);
      }
      {
        std::lock_guard lock(child->m);
        close_fd(child->stdin_fd);
      }
      if (events) events(event("Terminated", exit_fields(status)));
    }).detach();
  } catch (const std::system_error& e) {
    // Without a reader the child would block on a full pipe: end it.
    ::kill(pid, SIGKILL);
    ::close(started->stdout_fd);
    ::close(started->stderr_fd);
    wait_for(pid);
    std::lock_guard lock(registry_->m);
    registry_->children.erase(pid);
    close_fd(child->stdin_fd);
    return fail(e.what());
  }
  return std::to_string(pid);
}

Result<std::string> ShellPlugin::write_stdin(const nlohmann::json& args) {
  if (!args.is_object()) return fail("The write request is not an object");
  const auto pid = args.find("pid");
  if (pid == args.end() || !pid->is_number_integer()) return fail("The write request names no child process");
  std::string bytes;
  const auto buffer = args.find("buffer");
  if (buffer != args.end() && buffer->is_string()) {
    bytes = buffer->get<std::string>();
  } else if (buffer != args.end() && buffer->is_array()) {
    for (const auto& b : *buffer) {
      if (!b.is_number_integer() || b.get<long long>() < 0 || b.get<long long>() > 255) {
        return fail("The buffer is not a list of bytes");
      }
      bytes += static_cast<char>(b.get<long long>());
    }
  } else {
    return fail("The write request has no buffer");
  }
  const auto id = pid->get<long long>();
  auto child = registry_->find(static_cast<pid_t>(id));
  if (!child) return fail("No spawned child process " + std::to_string(id));
  std::lock_guard lock(child->m);
  if (child->stdin_fd < 0) return fail("No spawned child process " + std::to_string(id));
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(child->stdin_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno_text(errno));
    done += static_cast<std::size_t>(n);
  }
  return std::string("null");
}

std::optional<Result<std::string>> ShellPlugin::run(std::string_view command, const nlohmann::json& args,
                                                    ShellEventSink events) {
  if (command == SHELL_EXECUTE) return execute(args);
  if (command == SHELL_SPAWN) return spawn(args, std::move(events));
  if (command == SHELL_STDIN_WRITE) return write_stdin(args);
  return std::nullopt;
}

}  // namespace fw
