/*
 * Builds one status report from the tracker's day in a single walk over its sessions and
 * stretches. The walk sums counted time and ticks, adds one activity run per stretch and one
 * session record with work blocks per session, and adds the active stream for the running stretch.
 * Ids come from the session's start instant and the stretch's position, so a stretch keeps its id
 * from one report to the next as long as that start and position do not change.
 */
#include "tracking/status_report.hpp"

#include <cstdio>

#include "tracking/rfc3339.hpp"

namespace fw::daemon {
namespace {

constexpr std::string_view desktop_tool = "desktop";

// 90000 ms gives 1.5 minutes; 5400000 ms gives 1.5 hours.
double minutes(std::int64_t ms) { return static_cast<double>(ms) / 60000.0; }
double hours(std::int64_t ms) { return static_cast<double>(ms) / 3600000.0; }

// A session started at ms 5000 gets the id "desktop-5000".
std::string session_id(const Session& session) {
  return "desktop-" + std::to_string(session.started_ms);
}

// The index is shown one-based: the first stretch of that session is "desktop-5000-1".
std::string block_id(const Session& session, std::size_t index) {
  return session_id(session) + "-" + std::to_string(index + 1);
}

std::string repo_name(const Stretch& stretch) { return "local/" + stretch.app_key; }

// "active" while counted, "idle" while its session may still return to it,
// "completed" afterwards.
std::string stretch_status(const Stretch& stretch, const Session& session,
                           const Stretch* running) {
  // Compares addresses, so only the tracker's running stretch object matches, not an equal copy.
  if (&stretch == running) return "active";
  // back() relies on a session never having empty stretches.
  if (!session.ended && &stretch == &session.stretches.back()) return "idle";
  return "completed";
}

WorkBlockSummary work_block(const Session& session, std::size_t index) {
  const Stretch& s = session.stretches[index];
  WorkBlockSummary block;
  block.id = block_id(session, index);
  block.tool = std::string(desktop_tool);
  block.workspace_fingerprint = workspace_fingerprint(s);
  block.canonical_repo_name = repo_name(s);
  block.project_display_name = s.app_name;
  block.effective_started_at = format_rfc3339_ms(s.started_ms);
  block.effective_ended_at = format_rfc3339_ms(s.ended_ms);
  // Effective minutes span the whole stretch, uncounted gaps included; auto minutes count only the
  // counted time. A stretch over 0 to 600000 ms with 300000 ms counted gives 10 and 5.
  block.effective_minutes = minutes(s.ended_ms - s.started_ms);
  block.auto_minutes = minutes(s.active_ms);
  block.tick_count = s.ticks;
  return block;
}

std::int64_t active_time(const Session& session) {
  std::int64_t active = 0;
  for (const Stretch& s : session.stretches) active += s.active_ms;
  return active;
}

SessionWithBlocks session_record(const Session& session) {
  SessionWithBlocks out;
  out.id = session_id(session);
  out.started_at = format_rfc3339_ms(session.started_ms);
  // Open sessions leave ended_at unset.
  if (session.ended) out.ended_at = format_rfc3339_ms(session.last_active_ms);
  out.is_active = !session.ended;
  out.source = std::string(desktop_tool);
  for (std::size_t i = 0; i < session.stretches.size(); ++i) {
    out.tick_count += session.stretches[i].ticks;
    out.work_blocks.push_back(work_block(session, i));
  }
  out.auto_minutes = minutes(active_time(session));
  out.tracked_in_window = out.auto_minutes;
  return out;
}

LocalStreamSummary active_stream(const Session& session, const Stretch& s) {
  LocalStreamSummary stream;
  // The caller passes only the last stretch, so the stream id equals that stretch's block id.
  stream.stream_id = block_id(session, session.stretches.size() - 1);
  stream.tool = std::string(desktop_tool);
  stream.label = s.app_name;
  stream.started_at = format_rfc3339_ms(s.started_ms);
  stream.ended_at = format_rfc3339_ms(s.ended_ms);
  stream.tick_count = s.ticks;
  stream.status = "active";
  stream.workspace_fingerprint = workspace_fingerprint(s);
  stream.canonical_repo_name = repo_name(s);
  stream.project_name = s.app_name;
  return stream;
}

}  // namespace

// FNV-1a: xor in each byte, then multiply, wrapping at 64 bits. "%016llx" pads with zeros to
// exactly 16 digits, and buf leaves room for the terminator.
std::string workspace_fingerprint(const Stretch& stretch) {
  const std::string& basis = stretch.bundle_id ? *stretch.bundle_id : stretch.app_name;
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : basis) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

StatusUpdate build_status_update(const DayTracker& tracker, const ReportContext& context) {
  StatusUpdate update;
  update.authenticated = context.authenticated;
  update.paused = tracker.paused();
  update.sessions_generated_at = format_rfc3339_ms(context.generated_at_ms);

  const Stretch* running = tracker.running_stretch();
  update.active_runs = running ? 1 : 0;
  std::int64_t total_ms = 0;
  for (const Session& session : tracker.day().sessions) {
    for (const Stretch& s : session.stretches) {
      total_ms += s.active_ms;
      update.total_ticks += s.ticks;
      update.activity_breakdown[s.activity_type] += s.ticks;
      update.day_activity.push_back(DayActivityRun{
          std::string(desktop_tool), format_rfc3339_ms(s.started_ms),
          format_rfc3339_ms(s.ended_ms), s.activity_type, s.ticks,
          stretch_status(s, session, running)});
    }
    update.sessions_with_blocks.push_back(session_record(session));
    // Each open session overwrites this value, so if several are open the last one's figure stays.
    if (!session.ended) update.current_session_hours = hours(active_time(session));
    // Only the last stretch of a session can be the running one.
    if (running && &session.stretches.back() == running) {
      update.active_stream_summaries.push_back(active_stream(session, *running));
    }
  }
  update.session_count = static_cast<std::uint32_t>(tracker.day().sessions.size());
  update.total_hours = hours(total_ms);
  update.tracked_minutes_today = minutes(total_ms);
  return update;
}

}  // namespace fw::daemon
