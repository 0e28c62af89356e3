#pragma once
// The tracked day and its file, kept in step as the clock moves. A new
// local day starts empty and the day it replaces is dropped, unless that
// day has to be kept:
// - a day after today (the clock was set back) is set aside as
//   "later-day", and taken up again when its date comes back;
// - a day counted while such a later day waited (under a date the clock
//   gave wrongly) is set aside as "wrong-date" when the clock moves on.
// What cannot be saved before its day is set aside is named in a log line.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tracking/day_tracker.hpp"
#include "tracking/local_calendar.hpp"
#include "tracking/state_store.hpp"

namespace fw::daemon {

class DayKeeper {
 public:
  using Clock = std::function<std::int64_t()>;  // wall-clock milliseconds
  using Log = std::function<void(std::string_view)>;

  // `store` (none: nothing is kept) and `calendar` outlive the keeper.
  DayKeeper(StateStore* store, TrackingDay day, TrackerSettings settings, const LocalCalendar& calendar,
            Clock now, Log log);

  DayTracker& tracker() { return tracker_; }
  const TrackingDay& day() const { return tracker_.day(); }

  // Moves the tracked day to the clock's local day; returns whether it
  // changed.
  bool roll_over();

  void mark_changed() { dirty_ = true; }
  // Saves the day when it changed since the last save; returns whether a
  // save was made. The first failure of a run of them is logged.
  bool save();

 private:
  void keep_leaving_day(const std::string& today);
  void flush_before_set_aside(const TrackingDay& day);
  void take_up(const std::string& today);

  StateStore* store_;
  DayTracker tracker_;
  const LocalCalendar& calendar_;
  Clock now_;
  Log log_;
  bool dirty_ = false;
  bool save_failed_ = false;
};

}  // namespace fw::daemon
