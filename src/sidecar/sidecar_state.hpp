#pragma once
// Everything the application knows about the tracking daemon, behind one
// asynchronous mutex. Nothing here is persisted: the record starts empty at
// every launch and is filled only by what the daemon reports.

#include <asio/awaitable.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/async_mutex.hpp"
#include "shell/app_handle.hpp"
#include "sidecar/day_activity_run.hpp"
#include "sidecar/session_with_blocks.hpp"
#include "sidecar/stream_summary.hpp"

namespace fw {

// The write end of one daemon's standard input. Dropping it closes the
// daemon's input. Each spawned daemon gets a new generation, so that the
// end of an old daemon's output can be told apart from the current one's.
struct DaemonInput {
  DaemonInput(asio::posix::stream_descriptor p, std::uint64_t gen)
      : pipe(std::move(p)), generation(gen) {}
  asio::posix::stream_descriptor pipe;
  std::uint64_t generation;
};

// The status commands' answers, written at most once per report read: the
// pages poll them every few seconds and a big day makes them large. Every
// report that is read empties them (and moves `figures_read` on, so that an
// answer written from an older copy is not kept).
struct StatusAnswers {
  std::uint64_t figures_read = 0;
  std::shared_ptr<const std::string> today_stats;
  std::shared_ptr<const std::string> day_activity;
  std::shared_ptr<const std::string> stream_summaries;
  std::shared_ptr<const std::string> sessions;
};

struct SidecarState {
  // Present while a daemon is connected. Owned here alone (the record is
  // move-only), so that dropping it really closes the daemon's input.
  std::unique_ptr<DaemonInput> stdin;
  std::optional<AppHandle> app_handle;
  bool running = false;
  bool authenticated = false;
  bool paused = false;
  std::uint32_t active_runs = 0;
  std::optional<std::string> last_error;
  std::uint32_t total_ticks = 0;
  double total_hours = 0.0;
  double current_session_hours = 0.0;
  std::uint32_t session_count = 0;
  std::unordered_map<std::string, std::uint32_t> activity_breakdown;
  std::vector<DayActivityRun> day_activity;
  std::vector<LocalStreamSummary> active_stream_summaries;
  std::optional<std::vector<SessionWithBlocks>> sessions_with_blocks;
  std::optional<std::string> sessions_generated_at;
  std::optional<double> tracked_minutes_today;
  std::optional<double> leverage_ratio;

  StatusAnswers answers;
};

class SharedSidecarState {
 public:
  // Exclusive access to the record until this object is destroyed.
  class Locked {
   public:
    Locked(AsyncMutex::Guard g, SidecarState& s) : guard_(std::move(g)), state_(&s) {}
    SidecarState* operator->() const { return state_; }
    SidecarState& operator*() const { return *state_; }

   private:
    AsyncMutex::Guard guard_;
    SidecarState* state_;
  };

  asio::awaitable<Locked> lock() {
    auto guard = co_await mutex_.lock();
    co_return Locked(std::move(guard), state_);
  }

 private:
  AsyncMutex mutex_;
  SidecarState state_;
};

// The process-wide state, created on first use (safe when two tasks get
// there at once) and never freed while the process runs.
const std::shared_ptr<SharedSidecarState>& SIDECAR_STATE();

}  // namespace fw
