/*
 * Copies fields of the daemon's shared state for the status commands and fills in the two derived
 * figures of the sessions answer. The copy functions read an already locked SidecarState, while
 * status_snapshot takes the lock itself for the short status copy. complete_sessions_response runs
 * on a finished copy and derives the total cost and the unpriced flag from each session's own
 * optional fields.
 */
#include "commands/status_snapshots.hpp"

namespace fw {
namespace {

// Session-level figures only: a work block's own cost and flag are already
// part of its session's and must not be counted twice.
double total_session_cost(const std::vector<SessionWithBlocks>& sessions) {
  double total = 0.0;
  for (const auto& session : sessions) {
    // A session without a cost adds nothing; for example costs 1.5, none and 2.0 sum to 3.5, and
    // only unpriced sessions total 0.0.
    if (session.estimated_cost_usd) total += *session.estimated_cost_usd;
  }
  return total;
}

bool any_session_unpriced(const std::vector<SessionWithBlocks>& sessions) {
  for (const auto& session : sessions) {
    // A missing flag counts as false, and the first true ends the scan.
    if (session.has_unpriced_usage.value_or(false)) return true;
  }
  return false;
}

}  // namespace

void complete_sessions_response(SessionsWithBlocksResponse& response) {
  // Both fields are overwritten, not added to, so a second call gives the same result.
  response.total_cost_usd = total_session_cost(response.sessions);
  response.has_unpriced_usage = any_session_unpriced(response.sessions);
}

SidecarStatus copy_status(const SidecarState& s) {
  return SidecarStatus{s.running, s.authenticated, s.paused, s.active_runs, s.last_error};
}

TodayStats copy_today_stats(const SidecarState& s) {
  return TodayStats{s.total_ticks, s.total_hours, s.current_session_hours, s.session_count,
                    s.activity_breakdown};
}

std::vector<DayActivityRun> copy_day_activity(const SidecarState& s) { return s.day_activity; }

std::vector<LocalStreamSummary> copy_stream_summaries(const SidecarState& s) {
  return s.active_stream_summaries;
}

SessionsWithBlocksResponse copy_sessions(const SidecarState& s) {
  SessionsWithBlocksResponse response;
  // With no sessions reported the list stays empty.
  if (s.sessions_with_blocks) response.sessions = *s.sessions_with_blocks;
  // Missing minutes become 0.0 and a missing time an empty string, while leverage_ratio keeps its
  // none.
  response.tracked_minutes_today = s.tracked_minutes_today.value_or(0.0);
  response.leverage_ratio = s.leverage_ratio;
  response.generated_at = s.sessions_generated_at.value_or(std::string());
  return response;
}

asio::awaitable<SidecarStatus> status_snapshot(SharedSidecarState& state) {
  // The guard lives until the coroutine returns, so the copy is made while the lock is held.
  auto s = co_await state.lock();
  co_return copy_status(*s);
}

}  // namespace fw
