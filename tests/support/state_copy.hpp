#pragma once

#include "sidecar/sidecar_state.hpp"

namespace fw::test_support {

// A copy of everything in the state but the daemon's input pipe, which the
// state alone owns; `stdin` of the copy is empty.
inline SidecarState copy_without_pipe(const SidecarState& s) {
  SidecarState c;
  c.app_handle = s.app_handle;
  c.running = s.running;
  c.authenticated = s.authenticated;
  c.paused = s.paused;
  c.active_runs = s.active_runs;
  c.last_error = s.last_error;
  c.total_ticks = s.total_ticks;
  c.total_hours = s.total_hours;
  c.current_session_hours = s.current_session_hours;
  c.session_count = s.session_count;
  c.activity_breakdown = s.activity_breakdown;
  c.day_activity = s.day_activity;
  c.active_stream_summaries = s.active_stream_summaries;
  c.sessions_with_blocks = s.sessions_with_blocks;
  c.sessions_generated_at = s.sessions_generated_at;
  c.tracked_minutes_today = s.tracked_minutes_today;
  c.leverage_ratio = s.leverage_ratio;
  return c;
}

}  // namespace fw::test_support
