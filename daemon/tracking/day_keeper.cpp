#include "tracking/day_keeper.hpp"

#include <cstdio>

namespace fw::daemon {
namespace {

std::string minutes_text(std::int64_t ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(ms) / 60000.0);
  return buffer;
}

}  // namespace

DayKeeper::DayKeeper(StateStore* store, TrackingDay day, TrackerSettings settings, const LocalCalendar& calendar,
                     Clock now, Log log)
    : store_(store),
      tracker_(std::move(day), settings, calendar),
      calendar_(calendar),
      now_(std::move(now)),
      log_(std::move(log)) {}

bool DayKeeper::roll_over() {
  const std::int64_t now = now_();
  const std::string today = calendar_.date_of(now);
  if (tracker_.day().date == today) return false;
  if (store_ && !tracker_.day().date.empty()) keep_leaving_day(today);
  tracker_.roll_over(now);
  if (store_) take_up(today);
  dirty_ = true;
  return true;
}

// A tracked day after today is no day that has ended: the clock went back
// (one that starts a day behind before it syncs, a restored virtual
// machine, a time-zone change after midnight). And what is counted while
// such a day waits is counted under a date the clock gave wrongly.
void DayKeeper::keep_leaving_day(const std::string& today) {
  const TrackingDay& day = tracker_.day();
  if (day.sessions.empty()) return;  // nothing counted, nothing to keep
  if (day.date > today) {
    flush_before_set_aside(day);
    store_->set_aside(day, "later-day", ", a day after today (" + today + "): the clock was set back");
  } else if (store_->later_day_after(day.date)) {
    flush_before_set_aside(day);
    store_->set_aside(day, "wrong-date", ", counted while the clock stood behind a day set aside before it");
  }
}

void DayKeeper::flush_before_set_aside(const TrackingDay& day) {
  if (!dirty_) return;
  if (auto saved = store_->save(day); !saved) {
    const std::int64_t lost = counted_ms(day) - store_->saved_counted_ms(day.date);
    if (lost > 0) {
      log_("Lost " + minutes_text(lost) + " minutes of " + day.date +
           " that could not be saved before the day was set aside: " + saved.error());
    }
  }
}

void DayKeeper::take_up(const std::string& today) {
  auto found = store_->take_up(today);
  if (!found) return;
  log_("Took up " + today + " again from " + found->path.string() + " (" + minutes_text(counted_ms(found->day)) +
       " minutes)");
  tracker_.take_up(std::move(found->day));
}

bool DayKeeper::save() {
  if (!dirty_ || !store_) return false;
  if (auto saved = store_->save(tracker_.day()); !saved) {
    if (!save_failed_) log_(saved.error());
    save_failed_ = true;
    return false;
  }
  if (save_failed_) log_("Saved today's figures again");
  save_failed_ = false;
  dirty_ = false;
  return true;
}

}  // namespace fw::daemon
