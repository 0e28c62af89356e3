/*
 * Carries out the shell plug-in's three program commands. run() dispatches each one: execute and
 * spawn read the page's request, resolve it against their scope to a file next to the
 * application's executable, and start it with piped output. execute blocks until the child exits
 * and answers with its exit code, signal and collected output. spawn answers with the pid at once,
 * and a detached thread forwards output lines and a final "Terminated" event through the sink.
 * write_stdin reaches a spawned child's input through a registry shared with those threads. The
 * thread holds its own reference to the registry, so it can outlive the plug-in.
 */
#include "shell/shell_plugin.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "runtime/child_process.hpp"
#include "util/system_error.hpp"
#include "util/utf8.hpp"
#include "util/write_all.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

// Same matching rule as the permission table: the name must be equal, and a missing or non-boolean
// "sidecar" counts as false.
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

// The program with its output and error piped; its input piped too, or
// /dev/null. The path is made absolute so that it is never looked up in PATH.
Result<StartedChild> start_program(const fs::path& path, const std::vector<std::string>& args, bool with_input) {
  // fs::absolute resolves a relative path against the current directory. Its failure is reported
  // as the error code's message.
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return fail(ec.message());
  return start_child(absolute.string(), args,
                     {with_input ? StreamMode::pipe : StreamMode::null, StreamMode::pipe, StreamMode::pipe});
}

// "code" is set only on a normal exit and "signal" only when a signal ended the child; the other
// is null. Exit 3 gives {"code":3,"signal":null}, and a SIGKILL gives {"code":null,"signal":9}.
nlohmann::json exit_fields(int status) {
  nlohmann::json out = nlohmann::json::object();
  out["code"] = WIFEXITED(status) ? nlohmann::json(WEXITSTATUS(status)) : nlohmann::json(nullptr);
  out["signal"] = WIFSIGNALED(status) ? nlohmann::json(WTERMSIG(status)) : nlohmann::json(nullptr);
  return out;
}

// Reads both streams to their ends; `on_chunk(index, bytes)` per read.
template <class OnChunk>
void drain(int stdout_fd, int stderr_fd, OnChunk on_chunk) {
  // Index 0 is stdout and 1 is stderr, the index on_chunk receives. poll waits without a timeout
  // until a stream is ready. Any poll failure other than EINTR ends the draining early.
  pollfd fds[2] = {{stdout_fd, POLLIN, 0}, {stderr_fd, POLLIN, 0}};
  char buffer[8192];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // There is one read of at most 8192 bytes per ready stream per round, so large output
      // arrives as several chunks.
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // 0 means end of stream and a negative n means a read error. A negative fd makes poll skip
      // that entry, and the loop ends once both are negative.
      if (n <= 0) {
        fds[i].fd = -1;  // closed by the caller
        continue;
      }
      on_chunk(i, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }
}

// The event text is {"event":name,"payload":payload} serialized as JSON.
std::string event(std::string_view name, nlohmann::json payload) {
  return nlohmann::json{{"event", name}, {"payload", std::move(payload)}}.dump();
}

}  // namespace

// "program" must be a string. "args" may be missing or null, meaning none, but otherwise must be
// an array of strings only. A non-boolean "sidecar" is ignored and stays false.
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

// The program must match an allow entry, match no deny entry, and ask for the bundled executable.
// Only its last path component is kept and placed beside the application. For example,
// "binaries/tool" with executable "/usr/lib/app/app" gives "/usr/lib/app/tool".
Result<fs::path> resolve_shell_program(const ShellProgram& request, const CommandScope& scope,
                                       const fs::path& app_executable) {
  const auto matches = [&](const nlohmann::json& e) { return entry_matches(e, request); };
  const bool allowed = std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
                       std::none_of(scope.deny.begin(), scope.deny.end(), matches);
  // Only the executables the application carries run, never a program by
  // a name or path a page chose.
  const fs::path name = fs::path(request.program).filename();
  // An empty filename, from a program such as "dir/", and "." or ".." are refused, so the result
  // always names a file in the executable's own directory.
  if (!allowed || !request.sidecar || name.empty() || name == "." || name == "..") {
    return fail("Program " + request.program + " is not allowed by the shell scope");
  }
  return app_executable.parent_path() / name;
}

ShellPluginSettings built_in_shell_plugin_settings() {
  const PermissionTable table = built_in_permission_table();
  ShellPluginSettings settings;
  // Ids 1 and 2 are the execute and spawn scopes built_in_permission_table stores. A missing id
  // leaves the default, empty scope.
  if (auto s = table.scopes().find(1); s != table.scopes().end()) settings.execute_scope = s->second;
  if (auto s = table.scopes().find(2); s != table.scopes().end()) settings.spawn_scope = s->second;
  return settings;
}

// The outer mutex guards the pid map, and each Child's mutex guards its stdin pipe. find returns a
// shared_ptr, so a writer keeps the Child alive even while the reader thread erases it from the
// map.
struct ShellPlugin::Registry {
  struct Child {
    std::mutex m;
    UniqueFd stdin_pipe;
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

// `request` is filled before resolution, so the caller gets the parsed arguments. Without a
// configured executable, the path is read from /proc/self/exe.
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

// The caller blocks until the child exits. Its stdin is /dev/null, so it cannot wait for input,
// and all output is held in memory.
Result<std::string> ShellPlugin::execute(const nlohmann::json& args) {
  ShellProgram request;
  auto path = program_path(args, settings_.execute_scope, request);
  if (!path) return std::move(path).take_error();
  auto child = start_program(*path, request.args, false);
  if (!child) return std::move(child).take_error();
  std::string out[2];
  drain(child->stdout_pipe.get(), child->stderr_pipe.get(),
        [&](int i, std::string_view bytes) { out[i] += bytes; });
  // The read ends are closed only after both streams end, and the child is reaped only after that,
  // so it never stalls on a full pipe.
  child->stdout_pipe.reset();
  child->stderr_pipe.reset();
  nlohmann::json answer = exit_fields(wait_for_child(child->pid));
  // Output is converted with utf8_lossy before it goes into the JSON answer.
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
  child->stdin_pipe = std::move(started->stdin_pipe);
  const pid_t pid = started->pid;
  {
    std::lock_guard lock(registry_->m);
    // The pid is registered before the thread starts, so write_stdin can find it as soon as spawn
    // returns.
    registry_->children[pid] = child;
  }
  try {
    // Should the thread not start, the lambda's ends of the pipes close with it.
    std::thread([registry = registry_, child, pid, out = std::move(started->stdout_pipe),
                 err = std::move(started->stderr_pipe), events = std::move(events)]() mutable {
      std::string pending[2];
      const char* names[2] = {"Stdout", "Stderr"};
      // Each complete line is sent without its '\n'. At the end, a trailing piece with no newline
      // is sent too. Chunks "a\nb" then "c\n" give the events "a" and then "bc".
      auto emit_lines = [&](int i, bool at_end) {
        for (auto at = pending[i].find('\n'); at != std::string::npos; at = pending[i].find('\n')) {
          if (events) events(event(names[i], utf8_lossy(pending[i].substr(0, at))));
          pending[i].erase(0, at + 1);
        }
        if (at_end && !pending[i].empty() && events) events(event(names[i], utf8_lossy(pending[i])));
      };
      drain(out.get(), err.get(), [&](int i, std::string_view bytes) {
        pending[i] += bytes;
        emit_lines(i, false);
      });
      emit_lines(0, true);
      emit_lines(1, true);
      out.reset();
      err.reset();
      // Reaping happens only after both streams end.
      const int status = wait_for_child(pid);
      {
        std::lock_guard lock(registry->m);
        // The entry is erased first, then the pipe is closed under the child's lock. A write that
        // already holds the Child then finds the pipe invalid and fails.
        registry->children.erase(pid);
      }
      {
        std::lock_guard lock(child->m);
        child->stdin_pipe.reset();
      }
      // "Terminated" always comes after every output event of that child.
      if (events) events(event("Terminated", exit_fields(status)));
    }).detach();
  } catch (const std::system_error& e) {
    // Without a reader the child would block on a full pipe: end it.
    ::kill(pid, SIGKILL);
    // The killed child is reaped, its registration removed, and its stdin closed before the
    // failure is returned.
    wait_for_child(pid);
    std::lock_guard lock(registry_->m);
    registry_->children.erase(pid);
    child->stdin_pipe.reset();
    return fail(e.what());
  }
  // The decimal pid is the value write_stdin's "pid" must name.
  return std::to_string(pid);
}

Result<std::string> ShellPlugin::write_stdin(const nlohmann::json& args) {
  if (!args.is_object()) return fail("The write request is not an object");
  const auto pid = args.find("pid");
  if (pid == args.end() || !pid->is_number_integer()) return fail("The write request names no child process");
  std::string bytes;
  const auto buffer = args.find("buffer");
  // A string buffer is written as is. An array must hold integers from 0 to 255, so [104,105]
  // writes "hi".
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
  // The pipe is invalid once the reader thread has finished with the child.
  if (!child->stdin_pipe.valid()) return fail("No spawned child process " + std::to_string(id));
  // A nonzero return is an OS error code, turned into its text.
  if (const int error = write_all(child->stdin_pipe.get(), bytes); error != 0) return fail(os_error_text(error));
  // Success answers with the JSON text null.
  return std::string("null");
}

std::optional<Result<std::string>> ShellPlugin::run(std::string_view command, const nlohmann::json& args,
                                                    ShellEventSink events) {
  if (command == SHELL_EXECUTE) return execute(args);
  if (command == SHELL_SPAWN) return spawn(args, std::move(events));
  if (command == SHELL_STDIN_WRITE) return write_stdin(args);
  // nullopt means the command is none of these three.
  return std::nullopt;
}

}  // namespace fw
