/*
 * Runs the daemon's life cycle on an asio executor. A start resolves and spawns the child, stores
 * a new DaemonInput tagged with a generation, then spawns the stdout and stderr reader coroutines.
 * When the stdout pipe closes for the current generation, the reader hands off to a detached
 * thread that sleeps and starts the daemon again. starts_begun_ counts every start and restart;
 * each delayed restart carries the count it saw and gives up if the count has moved, so the latest
 * start always decides. Every write to the daemon goes through write_line under the state lock.
 */
#include "sidecar/supervisor.hpp"

#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>

#include <future>
#include <thread>

#include "runtime/child_process.hpp"
#include "runtime/runtime.hpp"
#include "sidecar/protocol.hpp"
#include "sidecar/sidecar_location.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"

namespace fw {
namespace fs = std::filesystem;

// Construction is possible only through create, so every Supervisor is owned by a shared_ptr and
// the shared_from_this and weak_from_this calls in the readers and the restart thread are valid.
std::shared_ptr<Supervisor> Supervisor::create(asio::any_io_executor ex,
                                               std::shared_ptr<SharedSidecarState> state,
                                               SupervisorSettings settings) {
  // Uses new rather than make_shared because the constructor is private.
  return std::shared_ptr<Supervisor>(new Supervisor(std::move(ex), std::move(state), std::move(settings)));
}

Supervisor::Supervisor(asio::any_io_executor ex, std::shared_ptr<SharedSidecarState> state,
                       SupervisorSettings settings)
    : executor_(std::move(ex)), state_(std::move(state)), settings_(std::move(settings)) {}

// An override in the settings wins; otherwise the /proc/self/exe link is read, and a failed read
// returns its message.
Result<fs::path> Supervisor::executable_path() const {
  if (settings_.executable_path) return *settings_.executable_path;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(ec.message());
  return exe;
}

// Sends SIGTERM to each entry that stale_sidecar_entries picks from the process listing. Every
// failure is only logged, so a stale copy that survives does not stop the start.
void Supervisor::end_stale_copies(const SidecarCandidates& candidates) const {
  // The trailing '=' on each ps column drops the header line; stderr is discarded.
  auto listing = run_program(settings_.ps_program, {"-axo", "pid=,ppid=,command="},
                             StreamMode::capture, StreamMode::null);
  if (!listing) {
    log_line("[sidecar] Failed to inspect process table: " + listing.error());
    return;
  }
  // Converts the captured bytes to text before parsing, even when a command line is not valid
  // UTF-8.
  const auto entries = parse_process_listing(utf8_lossy(listing->captured_stdout));
  for (const auto& entry : stale_sidecar_entries(entries, candidates)) {
    const std::string pid = std::to_string(entry.pid);
    auto killed = run_program(settings_.kill_program, {"-TERM", pid}, StreamMode::inherit,
                              StreamMode::inherit);
    if (!killed) {
      log_line("[sidecar] Failed to terminate stale pid=" + pid + ": " + killed.error());
    } else if (!exited_successfully(killed->wait_status)) {
      log_line("[sidecar] Failed to terminate stale pid=" + pid + " (status=" +
               describe_wait_status(killed->wait_status) + ")");
    } else {
      log_line("[sidecar] Terminated stale orphan sidecar pid=" + pid);
    }
  }
}

asio::awaitable<Result<void>> Supervisor::start_sidecar(AppHandle app) {
  // Pre-increment makes the first start attempt 1. Counting before spawning lets a start or
  // restart begun meanwhile make this start's failure handling a no-op.
  const std::uint64_t attempt = ++starts_begun_;
  auto started = co_await spawn_sidecar(app);
  // The caller still gets the original error after the follow-up has updated the state and
  // scheduled a retry.
  if (!started) co_await after_failed_start(std::move(app), started.error(), attempt);
  co_return started;
}

// Without this, a start that failed for a passing reason (no thread, no
// descriptor to spare) would leave tracking down for the rest of the
// session, and the status would not say why.
asio::awaitable<void> Supervisor::after_failed_start(AppHandle app, std::string error, std::uint64_t attempt) {
  {
    auto state = co_await state_->lock();
    // A daemon that a start since then brought up, or a start still under
    // way, is not this start's affair.
    if (state->stdin || starts_begun_ != attempt) co_return;
    state->running = false;
    state->last_error = "Failed to start sidecar: " + error;
    // Remembered so that a later successful start clears exactly this message, not an error that
    // the daemon reported since.
    start_error_ = state->last_error;
  }
  log_line("[sidecar] Will auto-restart in 3s...");
  // Passes the same attempt, so any start begun during the delay cancels this retry.
  schedule_auto_restart(std::move(app), attempt);
}

// Every early return leaves the shared state untouched; start_sidecar deals with the failure.
asio::awaitable<Result<void>> Supervisor::spawn_sidecar(AppHandle app) {
  auto exe = executable_path();
  if (!exe) co_return std::move(exe).take_error();
  auto candidates = sidecar_candidates(*exe);
  if (!candidates) co_return std::move(candidates).take_error();
  log_line("[sidecar] Resolved path: " + candidates->launcher.string());

  end_stale_copies(*candidates);  // blocks this pool thread while ps and kill run

  // Chosen and spawned only after end_stale_copies has run, so the new child cannot be among the
  // processes it listed and killed.
  auto command = choose_sidecar_command(*candidates);
  if (!command) co_return std::move(command).take_error();
  auto child = spawn_piped_child(executor_, command->program, command->args, settings_.reaper_thread);
  if (!child) co_return std::move(child).take_error();
  log_line("[sidecar] Spawned successfully (pid: " + std::to_string(child->pid) + ")");

  // fetch_add returns the old value, so the first daemon gets generation 1; the stdout reader
  // compares against it to tell whether its daemon is still the current one.
  const std::uint64_t generation = next_generation_.fetch_add(1);
  {
    auto state = co_await state_->lock();
    state->running = true;
    // Replacing an earlier pipe closes that daemon's input.
    state->stdin = std::make_unique<DaemonInput>(std::move(child->stdin_pipe), generation);
    state->app_handle = std::move(app);
    // Clears last_error only if it still holds the message that a failed start wrote; an error set
    // by anything else stays.
    if (start_error_ && state->last_error == start_error_) state->last_error.reset();
    start_error_.reset();
  }
  // The readers start only after the state holds the new input, so an early exit of the daemon
  // finds its own generation stored and triggers a restart.
  spawn_task(executor_,
             read_sidecar_stdout(shared_from_this(), LineReader(std::move(child->stdout_pipe)), generation),
             "read_sidecar_stdout");
  spawn_task(executor_, read_sidecar_stderr(shared_from_this(), LineReader(std::move(child->stderr_pipe))),
             "read_sidecar_stderr");
  co_return success();
}

// Skips blank lines, unparsable JSON and messages that are not notifications. Only three
// notification methods change the state, each applied under the state lock.
asio::awaitable<void> Supervisor::handle_stdout_line(std::string_view raw) {
  const std::string_view line = trim_white_space(raw);
  if (line.empty()) co_return;
  auto message = json_rpc_response_from_str(line);
  if (!message) co_return;
  auto notification = as_notification(*message);
  if (!notification) co_return;

  const std::string& method = notification->method;
  if (method == "started") {
    auto state = co_await state_->lock();
    apply_started(*state);
  } else if (method == "error") {
    auto it = notification->data.find("message");
    // An error notification without a string message is dropped without being logged.
    if (it == notification->data.end() || !it->is_string()) co_return;
    const auto& text = it->get_ref<const std::string&>();
    log_line("[sidecar] Error: " + text);
    auto state = co_await state_->lock();
    apply_error(*state, text);
  } else if (method == "statusUpdate") {
    auto state = co_await state_->lock();
    apply_status_update(*state, notification->data);
  }
}

asio::awaitable<void> Supervisor::read_sidecar_stdout(std::shared_ptr<Supervisor> self,
                                                     LineReader reader, std::uint64_t generation) {
  std::string line;
  // Reads until end of file (0 bytes) or a read error; either one is treated as the daemon
  // exiting.
  for (;;) {
    auto n = co_await reader.read_line(line);
    if (!n) {
      log_line("[sidecar] stdout read error: " + n.error());
      break;
    }
    if (*n == 0) break;
    co_await self->handle_stdout_line(line);
  }
  log_line("[sidecar] stdout closed — sidecar exited");

  // Decided under the lock and acted on after it, because scheduling starts a thread and needs no
  // state.
  std::optional<AppHandle> restart_with;
  std::uint64_t attempt = 0;
  {
    auto state = co_await self->state_->lock();
    // Only the current daemon's end counts: a daemon that a restart stopped,
    // or whose input a later start replaced, must not clear the new
    // daemon's connection or schedule another start.
    if (state->stdin && state->stdin->generation == generation) {
      state->running = false;
      state->stdin.reset();
      restart_with = state->app_handle;
      // Takes the current count as the attempt, so a start or restart begun before the delay ends
      // supersedes this restart.
      attempt = self->starts_begun_;
    }
  }
  if (restart_with) {
    log_line("[sidecar] Will auto-restart in 3s...");
    self->schedule_auto_restart(std::move(*restart_with), attempt);
  }
}

// If the thread cannot be created, std::thread throws std::system_error; it is only logged, and no
// further restart is scheduled.
void Supervisor::schedule_auto_restart(AppHandle app, std::uint64_t attempt) {
  try {
    std::thread(auto_restart_thread, weak_from_this(), std::move(app), attempt).detach();
  } catch (const std::system_error& e) {
    log_line(std::string("[sidecar] Auto-restart failed: ") + e.what());
  }
}

void Supervisor::auto_restart_thread(std::weak_ptr<Supervisor> supervisor, AppHandle app, std::uint64_t attempt) {
  // If the supervisor is already gone, the delay stays zero and the lock below fails at once.
  std::chrono::milliseconds delay{};
  if (auto self = supervisor.lock()) delay = self->settings_.auto_restart_delay;
  std::this_thread::sleep_for(delay);
  // The thread holds no strong reference while it sleeps: a supervisor torn
  // down with its runtime in the meantime is simply not restarted.
  auto self = supervisor.lock();
  if (!self || self->starts_begun_ != attempt) return;
  // Runs the start on the supervisor's executor and blocks this detached thread until it finishes.
  std::future<void> done;
  {
    // The executor copy lives only for the spawn, and self is moved into the coroutine, so nothing
    // here keeps either alive while the thread waits.
    const asio::any_io_executor executor = self->executor_;
    done = asio::co_spawn(executor, auto_restart_block(std::move(self), std::move(app)), asio::use_future);
  }
  try {
    // get rethrows any exception that escaped the coroutine, which is then logged here.
    done.get();
  } catch (const std::exception& e) {
    log_line(std::string("[sidecar] Auto-restart failed: ") + e.what());
  }
}

// Only logs the outcome; a failed start has already scheduled its own retry through
// after_failed_start.
asio::awaitable<void> Supervisor::auto_restart_block(std::shared_ptr<Supervisor> self, AppHandle app) {
  auto started = co_await self->start_sidecar(app);
  if (started) {
    log_line("[sidecar] Auto-restart succeeded");
  } else {
    log_line("[sidecar] Auto-restart failed: " + started.error());
  }
}

// Logs every line, and lines that scan_stderr_line recognizes also update the state. It ends on
// end of file or an error without touching the connection, which is the stdout reader's job.
asio::awaitable<void> Supervisor::read_sidecar_stderr(std::shared_ptr<Supervisor> self,
                                                     LineReader reader) {
  std::string line;
  for (;;) {
    auto n = co_await reader.read_line(line);
    if (!n || *n == 0) co_return;
    const std::string_view text = trim_white_space(line);
    log_line("[sidecar] " + std::string(text));
    const StderrPhrase phrase = scan_stderr_line(text);
    if (phrase != StderrPhrase::none) {
      auto state = co_await self->state_->lock();
      apply_stderr_phrase(*state, phrase);
    }
  }
}

asio::awaitable<Result<void>> Supervisor::restart_sidecar(AppHandle app) {
  ++starts_begun_;  // an automatic restart due meanwhile would only race this one
  {
    auto state = co_await state_->lock();
    if (state->stdin) {
      // A failed "stop" is of no consequence: the input closes right after.
      std::error_code ignored;
      co_await asio::async_write(state->stdin->pipe, asio::buffer(request_line("stop")),
                                 asio::redirect_error(asio::use_awaitable, ignored));
    }
    // Dropping the input closes the pipe right after "stop"; the old daemon's stdout reader then
    // finds no matching generation and schedules nothing.
    state->stdin.reset();
    state->last_error.reset();
    // Reset at once, so the state shows no daemon during the grace period.
    state->active_runs = 0;
    state->running = false;
    state->authenticated = false;
    state->paused = false;
  }
  // restart_grace (500 ms by default) gives the old daemon time to exit before the new one is
  // spawned.
  asio::steady_timer grace(executor_, settings_.restart_grace);
  co_await grace.async_wait(asio::use_awaitable);
  co_return co_await start_sidecar(std::move(app));
}

// error_prefix is put in front of asio's error message.
asio::awaitable<Result<void>> Supervisor::write_line(std::string line, const char* error_prefix) {
  auto state = co_await state_->lock();
  // After an exit or a restart there is no input, and writes fail instead of waiting.
  if (!state->stdin) co_return fail("Sidecar stdin not available");
  std::error_code ec;
  // async_write continues short writes until the whole line is out; the
  // lock is held throughout so lines of different writers never interleave.
  co_await asio::async_write(state->stdin->pipe, asio::buffer(line),
                             asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return fail(std::string(error_prefix) + ec.message());
  co_return success();
}

// Both senders build one complete line and rely on write_line's locking.
asio::awaitable<Result<void>> Supervisor::send_sidecar_request(std::string method) {
  co_return co_await write_line(request_line(method), "Failed to write to sidecar: ");
}

asio::awaitable<Result<void>> Supervisor::send_sidecar_notification(std::string method,
                                                                     nlohmann::json params) {
  co_return co_await write_line(notification_line(method, params),
                                "Failed to write notification to sidecar: ");
}

}  // namespace fw
