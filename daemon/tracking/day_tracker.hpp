#pragma once
// The tracking arithmetic. Time is measured only by the timestamps of the
// application's "windowFocus" notifications: the time from one to the next
// counts for the application that the first one reported, when that was a
// development tool, the user was not idle and tracking was not paused.
// A longer silence than `max_gap_ms` (the application was not running, the
// machine slept) counts nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "tracking/dev_tools.hpp"
#include "tracking/local_calendar.hpp"
#include "tracking/tracking_day.hpp"

namespace fw::daemon {

struct FocusSample {
  std::int64_t at_ms = 0;
  std::string app_name;
  std::optional<std::string> bundle_id;
  bool is_dev_tool = false;
  bool is_idle = false;
};

struct TrackerSettings {
  // A session ends after this long without counted time.
  std::int64_t idle_timeout_ms = 15 * 60000;
  // The application repeats "windowFocus" every 30 s (35 s when late);
  // a longer silence means it was not watching.
  std::int64_t max_gap_ms = 60000;

  bool operator==(const TrackerSettings&) const = default;
};

class DayTracker {
 public:
  DayTracker(TrackingDay day, TrackerSettings settings, const LocalCalendar& calendar);

  // Applies one notification. A sample of an earlier local day than the
  // tracked one is ignored; one of a later day starts that day first.
  // Returns whether anything changed, leaving out the time of a sample that
  // counts nothing after one that counted nothing either.
  bool on_focus(const FocusSample& sample);

  // Pausing drops the interval since the last notification; after
  // resuming, counting starts again with the next notification.
  bool set_paused(bool paused);

  // Starts an empty day when `now_ms` falls on another local day than the
  // tracked one, a later one or, after the clock was set back, an earlier
  // one (the wall clock at start-up, and now and then).
  bool roll_over(std::int64_t now_ms);

  // Goes on with a day of the same date kept elsewhere (set aside while the
  // clock stood behind it): its sessions replace today's, the last
  // notification stays the one seen last.
  void take_up(TrackingDay day);

  void set_settings(TrackerSettings settings) { settings_ = settings; }

  const TrackingDay& day() const { return day_; }
  bool paused() const { return paused_; }

  // The stretch that time is being counted for right now: the last one of
  // the open session, when the last notification counts for its
  // application. None otherwise.
  const Stretch* running_stretch() const;

 private:
  void start_day(const std::string& date);
  void credit(const AppIdentity& app, const std::optional<std::string>& bundle_id,
              std::int64_t from, std::int64_t to);
  bool end_session_if_timed_out(std::int64_t now);
  Session* open_session();

  TrackingDay day_;
  TrackerSettings settings_;
  const LocalCalendar& calendar_;
  bool paused_ = false;
};

}  // namespace fw::daemon
