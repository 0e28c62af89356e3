#pragma once
// Brings the tracking daemon up, keeps its connection alive and carries
// traffic over it: two reader tasks apply what the daemon reports to the
// shared state; three writers put lines on its standard input.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/child_process.hpp"
#include "runtime/line_reader.hpp"
#include "shell/app_handle.hpp"
#include "sidecar/sidecar_state.hpp"
#include "util/result.hpp"

namespace fw {

struct SupervisorSettings {
  // Where the application's executable is taken to live; by default the
  // running executable (/proc/self/exe). Tests point it into a folder tree.
  std::optional<std::filesystem::path> executable_path;
  std::chrono::milliseconds auto_restart_delay{3000};
  std::chrono::milliseconds restart_grace{500};
  std::string ps_program = "ps";
  std::string kill_program = "kill";
  // Starts the thread that collects the daemon's exit status.
  ThreadStarter reaper_thread = start_detached_thread;
};

struct SidecarCandidates;

class Supervisor : public std::enable_shared_from_this<Supervisor> {
 public:
  static std::shared_ptr<Supervisor> create(asio::any_io_executor ex,
                                            std::shared_ptr<SharedSidecarState> state,
                                            SupervisorSettings settings = {});

  // Finds the daemon, ends stale copies, spawns it with piped streams,
  // stores its input and the handle, and starts the two readers. A start
  // that fails is handled as an exit of the daemon: its error is the
  // state's last error, and the automatic restart tries again.
  asio::awaitable<Result<void>> start_sidecar(AppHandle app);

  // Sends "stop" while a daemon is connected, resets the connection flags,
  // waits briefly and starts a new daemon.
  asio::awaitable<Result<void>> restart_sidecar(AppHandle app);

  // Coroutines take their arguments by value: a caller may spawn them
  // rather than await them at once.
  asio::awaitable<Result<void>> send_sidecar_request(std::string method);
  asio::awaitable<Result<void>> send_sidecar_notification(std::string method,
                                                          nlohmann::json params);

  const std::shared_ptr<SharedSidecarState>& state() const { return state_; }
  const asio::any_io_executor& executor() const { return executor_; }

 private:
  Supervisor(asio::any_io_executor ex, std::shared_ptr<SharedSidecarState> state,
             SupervisorSettings settings);

  // The reader tasks own a reference to the supervisor from their creation on.
  static asio::awaitable<void> read_sidecar_stdout(std::shared_ptr<Supervisor> self, LineReader reader,
                                                   std::uint64_t generation);
  static asio::awaitable<void> read_sidecar_stderr(std::shared_ptr<Supervisor> self, LineReader reader);
  asio::awaitable<void> handle_stdout_line(std::string_view line);
  asio::awaitable<Result<void>> spawn_sidecar(AppHandle app);
  asio::awaitable<void> after_failed_start(AppHandle app, std::string error, std::uint64_t attempt);
  // One automatic restart after the delay, unless another start or restart
  // has begun since `attempt` was the latest: that one has the last word.
  void schedule_auto_restart(AppHandle app, std::uint64_t attempt);
  static void auto_restart_thread(std::weak_ptr<Supervisor> supervisor, AppHandle app, std::uint64_t attempt);
  // Owns its reference: the thread that waits for it holds none, so the
  // supervisor never ends on that thread, after its runtime.
  static asio::awaitable<void> auto_restart_block(std::shared_ptr<Supervisor> self, AppHandle app);
  Result<std::filesystem::path> executable_path() const;
  void end_stale_copies(const SidecarCandidates& candidates) const;
  asio::awaitable<Result<void>> write_line(std::string line, const char* error_prefix);

  asio::any_io_executor executor_;
  std::shared_ptr<SharedSidecarState> state_;
  SupervisorSettings settings_;
  std::atomic<std::uint64_t> next_generation_{1};
  // Starts and restarts begun so far.
  std::atomic<std::uint64_t> starts_begun_{0};
  // The last error that a failed start put in the state; guarded by the
  // state's lock. A later successful start clears it from there.
  std::optional<std::string> start_error_;
};

}  // namespace fw
