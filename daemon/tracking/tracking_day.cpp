/*
 * Turns the state file's text into a TrackingDay and back, and checks that a parsed day is
 * consistent: format 1, a date shaped "YYYY-MM-DD" or empty, writable instants, and sessions and
 * stretches in order with counted time inside their spans. Also computes the day's total counted
 * time and the latest instant it records.
 */
#include "tracking/tracking_day.hpp"

#include <algorithm>

#include "tracking/rfc3339.hpp"
#include "util/json_text_reader.hpp"

namespace fw::daemon {
namespace {

constexpr const char* out_of_range = "an instant out of range";

// Checks the shape only: a month of 13 or a day of 99 still passes.
bool is_date(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (date[i] < '0' || date[i] > '9') return false;
  }
  return true;
}

Result<void> check_stretch(const Stretch& s) {
  if (!is_writable_instant(s.started_ms) || !is_writable_instant(s.ended_ms)) return fail(out_of_range);
  if (s.ended_ms < s.started_ms) return fail("a stretch ends before it starts");
  if (s.active_ms < 0 || s.active_ms > s.ended_ms - s.started_ms) {
    return fail("a stretch counts more time than it spans");
  }
  return success();
}

// earliest is the previous session's last_active_ms. Stretch starts must not go backwards, and the
// first may not start before the session does. Only stretch ends are checked against the session's
// end.
Result<void> check_session(const Session& session, std::int64_t earliest) {
  if (session.stretches.empty()) return fail("a session without stretches");
  if (!is_writable_instant(session.started_ms) || !is_writable_instant(session.last_active_ms)) {
    return fail(out_of_range);
  }
  // If the previous session ended at 5000, a start of 4999 fails and 5000 passes.
  if (session.started_ms < earliest) return fail("sessions out of order");
  std::int64_t at = session.started_ms;
  for (const Stretch& s : session.stretches) {
    if (auto ok = check_stretch(s); !ok) return ok;
    if (s.started_ms < at) return fail("stretches out of order");
    at = s.started_ms;
    if (s.ended_ms > session.last_active_ms) return fail("a stretch outlasts its session");
  }
  return success();
}

}  // namespace

Result<TrackingDay> tracking_day_from_text(std::string_view text) {
  auto day = json_from_text<TrackingDay>(text);
  if (!day) return day;
  if (day->format != 1) return fail("unknown format " + std::to_string(day->format));
  // An empty date is accepted for a day that has not yet begun.
  if (!day->date.empty() && !is_date(day->date)) return fail("invalid date");
  if (day->last_focus && !is_writable_instant(day->last_focus->at_ms)) return fail(out_of_range);
  // INT64_MIN lets the first session start at any writable instant.
  std::int64_t earliest = INT64_MIN;
  for (const Session& session : day->sessions) {
    if (auto ok = check_session(session, earliest); !ok) return std::move(ok).take_error();
    earliest = session.last_active_ms;
  }
  return day;
}

std::string tracking_day_to_text(const TrackingDay& day) {
  std::string out;
  write_json(out, day);
  return out;
}

std::int64_t counted_ms(const TrackingDay& day) {
  std::int64_t total = 0;
  for (const Session& session : day.sessions) {
    for (const Stretch& stretch : session.stretches) total += stretch.active_ms;
  }
  return total;
}

std::int64_t last_instant(const TrackingDay& day) {
  // A day with no focus memo and no sessions gives INT64_MIN, below any copy that recorded
  // something.
  std::int64_t last = day.last_focus ? day.last_focus->at_ms : INT64_MIN;
  if (!day.sessions.empty()) last = std::max(last, day.sessions.back().last_active_ms);
  return last;
}

}  // namespace fw::daemon
