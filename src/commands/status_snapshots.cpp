#include "commands/status_snapshots.hpp"

namespace fw {
namespace {

// Session-level figures only: a work block's own cost and flag are already
// part of its session's and must not be counted twice.
double total_session_cost(const std::vector<SessionWithBlocks>& sessions) {
  double total = 0.0;
  for (const auto& session : sessions) {
    if (session.estimated_cost_usd) total += *session.estimated_cost_usd;
  }
  return total;
}

bool any_session_unpriced(const std::vector<SessionWithBlocks>& sessions) {
  for (const auto& session : sessions) {
    if (session.has_unpriced_usage.value_or(false)) return true;
  }
  return false;
}

}  // namespace

asio::awaitable<SidecarStatus> status_snapshot(SharedSidecarState& state) {
  auto s = co_await state.lock();
  co_return SidecarStatus{s->running, s->authenticated, s->paused, s->active_runs, s->last_error};
}

asio::awaitable<TodayStats> today_stats_snapshot(SharedSidecarState& state) {
  auto s = co_await state.lock();
  co_return TodayStats{s->total_ticks, s->total_hours, s->current_session_hours, s->session_count,
                       s->activity_breakdown};
}

asio::awaitable<std::vector<DayActivityRun>> day_activity_snapshot(SharedSidecarState& state) {
  auto s = co_await state.lock();
  co_return s->day_activity;
}

asio::awaitable<std::vector<LocalStreamSummary>> stream_summaries_snapshot(
    SharedSidecarState& state) {
  auto s = co_await state.lock();
  co_return s->active_stream_summaries;
}

asio::awaitable<SessionsWithBlocksResponse> sessions_snapshot(SharedSidecarState& state) {
  SessionsWithBlocksResponse response;
  {
    auto s = co_await state.lock();
    if (s->sessions_with_blocks) response.sessions = *s->sessions_with_blocks;
    response.tracked_minutes_today = s->tracked_minutes_today.value_or(0.0);
    response.leverage_ratio = s->leverage_ratio;
    response.generated_at = s->sessions_generated_at.value_or(std::string());
  }
  // Derived from the copy, after the lock is released.
  response.total_cost_usd = total_session_cost(response.sessions);
  response.has_unpriced_usage = any_session_unpriced(response.sessions);
  co_return response;
}

}  // namespace fw
