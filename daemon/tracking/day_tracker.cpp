#include "tracking/day_tracker.hpp"

#include <algorithm>

namespace fw::daemon {
namespace {

std::optional<AppIdentity> identity_of(const FocusMemo& memo) {
  return dev_tool_identity(memo.bundle_id, memo.app_name, memo.is_dev_tool);
}

}  // namespace

DayTracker::DayTracker(TrackingDay day, TrackerSettings settings, const LocalCalendar& calendar)
    : day_(std::move(day)), settings_(settings), calendar_(calendar) {}

bool DayTracker::on_focus(const FocusSample& sample) {
  const std::int64_t t = sample.at_ms;
  const std::string date = calendar_.date_of(t);
  if (!day_.date.empty() && date < day_.date) return false;
  bool changed = date != day_.date;
  if (changed) start_day(date);

  // Only a counting memo credits time.
  const bool was_counting = day_.last_focus && day_.last_focus->counting;
  if (const auto& last = day_.last_focus;
      last && last->counting && t > last->at_ms && t - last->at_ms <= settings_.max_gap_ms) {
    // Only the part after local midnight belongs to today, and none of
    // what was counted already (after the clock was set back).
    std::int64_t from = std::max(last->at_ms, calendar_.start_of_day(t));
    if (!day_.sessions.empty()) from = std::max(from, day_.sessions.back().last_active_ms);
    if (auto app = identity_of(*last); app && from < t) credit(*app, last->bundle_id, from, t);
  }
  if (end_session_if_timed_out(t)) changed = true;

  FocusMemo memo{t, sample.app_name, sample.bundle_id, sample.is_dev_tool, false};
  memo.counting = !paused_ && !sample.is_idle && identity_of(memo).has_value();
  // A memo that does not count is read for nothing but that: one such in
  // place of another changes nothing that is kept or reported, so the day
  // need not be saved or reported again for it (the application repeats
  // the frontmost application every 30 s all day).
  changed = changed || was_counting || memo.counting;
  day_.last_focus = std::move(memo);
  return changed;
}

bool DayTracker::set_paused(bool paused) {
  if (paused == paused_) return false;
  paused_ = paused;
  if (day_.last_focus) day_.last_focus->counting = false;
  return true;
}

bool DayTracker::roll_over(std::int64_t now_ms) {
  const std::string date = calendar_.date_of(now_ms);
  // A tracked day after today (the clock was set back) has ended too: left
  // in place, it would make every sample of today look late.
  if (date == day_.date) return false;
  start_day(date);
  return true;
}

void DayTracker::take_up(TrackingDay day) {
  day_.date = std::move(day.date);
  day_.sessions = std::move(day.sessions);
}

const Stretch* DayTracker::running_stretch() const {
  if (day_.sessions.empty() || day_.sessions.back().ended || !day_.last_focus ||
      !day_.last_focus->counting) {
    return nullptr;
  }
  const Stretch& last = day_.sessions.back().stretches.back();
  auto app = identity_of(*day_.last_focus);
  return app && app->key == last.app_key ? &last : nullptr;
}

void DayTracker::start_day(const std::string& date) {
  // The last notification stays: the interval that crosses midnight is
  // counted from midnight on.
  day_.date = date;
  day_.sessions.clear();
}

void DayTracker::credit(const AppIdentity& app, const std::optional<std::string>& bundle_id,
                        std::int64_t from, std::int64_t to) {
  Session* session = open_session();
  if (session && from - session->last_active_ms > settings_.idle_timeout_ms) {
    session->ended = true;
    session = nullptr;
  }
  if (!session) session = &day_.sessions.emplace_back(Session{from, from, false, {}});

  if (session->stretches.empty() || session->stretches.back().app_key != app.key) {
    session->stretches.push_back(
        Stretch{app.key, app.display_name, bundle_id, app.activity_type, from, from, 0, 0});
  }
  Stretch& stretch = session->stretches.back();
  stretch.ended_ms = to;
  stretch.active_ms += to - from;
  ++stretch.ticks;
  session->last_active_ms = to;
}

bool DayTracker::end_session_if_timed_out(std::int64_t now) {
  Session* session = open_session();
  if (!session || now - session->last_active_ms <= settings_.idle_timeout_ms) return false;
  session->ended = true;
  return true;
}

Session* DayTracker::open_session() {
  if (day_.sessions.empty() || day_.sessions.back().ended) return nullptr;
  return &day_.sessions.back();
}

}  // namespace fw::daemon
