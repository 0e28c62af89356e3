// The tracking arithmetic on its own: samples with timestamps in, today's
// sessions and stretches out.

#include <gtest/gtest.h>

#include "tracking/day_tracker.hpp"
#include "tracking/tracking_day.hpp"

namespace fw::daemon {
namespace {

// 2025-05-01 10:00:00 in a zone two hours east of UTC.
constexpr std::int64_t ten_am = 1746086400000;
constexpr std::int64_t s = 1000;
constexpr std::int64_t minute = 60 * s;

// As the application reports them: the editor and the terminal are
// development tools, the browser is not.
FocusSample code(std::int64_t at, bool idle = false) {
  return {at, "Code", "code", true, idle};
}
FocusSample browser(std::int64_t at) { return {at, "Firefox", "firefox", false, false}; }
FocusSample kitty(std::int64_t at) { return {at, "kitty", "kitty", true, false}; }

std::int64_t counted(const TrackingDay& day) {
  std::int64_t total = 0;
  for (const auto& session : day.sessions) {
    for (const auto& stretch : session.stretches) total += stretch.active_ms;
  }
  return total;
}

class DayTrackerTest : public ::testing::Test {
 protected:
  DayTracker make(std::int64_t idle_timeout = 15 * minute) {
    return DayTracker(TrackingDay{}, TrackerSettings{idle_timeout, minute}, calendar);
  }
  FixedOffsetCalendar calendar{120};
};

TEST_F(DayTrackerTest, EachIntervalCountsForTheApplicationThatOpenedIt) {
  struct Row {
    const char* what;
    FocusSample opening;
    std::int64_t counted_ms;
  };
  const std::vector<Row> rows{
      {"a known Linux editor", code(ten_am), 30 * s},
      {"a terminal", kitty(ten_am), 30 * s},
      {"a browser", browser(ten_am), 0},
      {"an editor while the user is idle", code(ten_am, true), 0},
      {"an application the window tracker calls a development tool",
       {ten_am, "Xcode", "com.apple.dt.Xcode", true, false}, 30 * s},
      {"a known editor the window tracker calls no development tool",
       {ten_am, "Code", "code", false, false}, 0},
      {"no frontmost application", {ten_am, "Unknown", std::nullopt, false, false}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DayTracker tracker = make();
    tracker.on_focus(row.opening);
    tracker.on_focus(browser(ten_am + 30 * s));
    EXPECT_EQ(counted(tracker.day()), row.counted_ms);
  }
}

TEST_F(DayTrackerTest, SilencesLongerThanAMinuteCountNothing) {
  DayTracker tracker = make();
  tracker.on_focus(code(ten_am));
  tracker.on_focus(code(ten_am + 60 * s));   // exactly a minute: counted
  tracker.on_focus(code(ten_am + 121 * s));  // 61 s: not counted
  tracker.on_focus(code(ten_am + 151 * s));
  EXPECT_EQ(counted(tracker.day()), 90 * s);
  ASSERT_EQ(tracker.day().sessions.size(), 1u);
  const Stretch& stretch = tracker.day().sessions[0].stretches.at(0);
  EXPECT_EQ(stretch.ticks, 2u);
  EXPECT_EQ(stretch.ended_ms - stretch.started_ms, 151 * s);
}

TEST_F(DayTrackerTest, StretchesFollowTheApplicationAndSurviveShortDetours) {
  DayTracker tracker = make();
  for (const FocusSample& sample :
       {code(ten_am), browser(ten_am + 30 * s), code(ten_am + 60 * s), kitty(ten_am + 90 * s),
        code(ten_am + 120 * s), browser(ten_am + 150 * s)}) {
    tracker.on_focus(sample);
  }
  ASSERT_EQ(tracker.day().sessions.size(), 1u);
  const auto& stretches = tracker.day().sessions[0].stretches;
  ASSERT_EQ(stretches.size(), 3u);
  // Code, the browser detour left out, then the terminal, then Code again.
  EXPECT_EQ(stretches[0].app_key, "vscode");
  EXPECT_EQ(stretches[0].active_ms, 60 * s);
  EXPECT_EQ(stretches[0].ended_ms - stretches[0].started_ms, 90 * s);
  EXPECT_EQ(stretches[1].app_key, "kitty");
  EXPECT_EQ(stretches[1].activity_type, "executing");
  EXPECT_EQ(stretches[2].app_key, "vscode");
  EXPECT_EQ(tracker.running_stretch(), nullptr);  // the browser is in front
}

TEST_F(DayTrackerTest, TheIdleTimeOutSplitsSessions) {
  DayTracker tracker = make(2 * minute);
  tracker.on_focus(code(ten_am));
  tracker.on_focus(browser(ten_am + 30 * s));
  // Two minutes after the last development time the session is still open.
  tracker.on_focus(browser(ten_am + 150 * s));
  ASSERT_FALSE(tracker.day().sessions.back().ended);
  tracker.on_focus(browser(ten_am + 151 * s));
  EXPECT_TRUE(tracker.day().sessions.back().ended);
  tracker.on_focus(code(ten_am + 180 * s));
  tracker.on_focus(code(ten_am + 200 * s));

  const auto& sessions = tracker.day().sessions;
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].last_active_ms, ten_am + 30 * s);
  EXPECT_EQ(sessions[1].started_ms, ten_am + 180 * s);
  EXPECT_FALSE(sessions[1].ended);
  EXPECT_EQ(tracker.running_stretch(), &sessions[1].stretches.back());
}

TEST_F(DayTrackerTest, PausingDropsTheOpenIntervalAndResumingWaitsForTheNextSample) {
  DayTracker tracker = make();
  tracker.on_focus(code(ten_am));
  EXPECT_TRUE(tracker.set_paused(true));
  EXPECT_FALSE(tracker.set_paused(true));
  tracker.on_focus(code(ten_am + 30 * s));
  EXPECT_EQ(counted(tracker.day()), 0);
  EXPECT_TRUE(tracker.set_paused(false));
  tracker.on_focus(code(ten_am + 60 * s));
  tracker.on_focus(code(ten_am + 90 * s));
  EXPECT_EQ(counted(tracker.day()), 30 * s);
}

TEST_F(DayTrackerTest, TheDayEndsAtLocalMidnight) {
  // 23:59:40 local is 21:59:40 UTC.
  const std::int64_t before_midnight = ten_am + 13 * 60 * minute + 59 * minute + 40 * s;
  DayTracker tracker = make();
  tracker.on_focus(code(before_midnight - 30 * s));
  tracker.on_focus(code(before_midnight));
  ASSERT_EQ(tracker.day().date, "2025-05-01");
  ASSERT_EQ(counted(tracker.day()), 30 * s);

  tracker.on_focus(code(before_midnight + 30 * s));  // 00:00:10
  EXPECT_EQ(tracker.day().date, "2025-05-02");
  ASSERT_EQ(tracker.day().sessions.size(), 1u);
  EXPECT_EQ(counted(tracker.day()), 10 * s);  // only the part after midnight
  EXPECT_EQ(tracker.day().sessions[0].started_ms, before_midnight + 20 * s);

  // A late sample of the day that ended changes nothing.
  EXPECT_FALSE(tracker.on_focus(code(before_midnight + 5 * s)));
  EXPECT_EQ(counted(tracker.day()), 10 * s);
}

TEST_F(DayTrackerTest, RollOverByTheWallClockEmptiesAFinishedDay) {
  DayTracker tracker = make();
  tracker.on_focus(code(ten_am));
  tracker.on_focus(code(ten_am + 30 * s));
  EXPECT_FALSE(tracker.roll_over(ten_am + 60 * minute));
  EXPECT_TRUE(tracker.roll_over(ten_am + 24 * 60 * minute));
  EXPECT_EQ(tracker.day().date, "2025-05-02");
  EXPECT_TRUE(tracker.day().sessions.empty());
}

TEST_F(DayTrackerTest, ASavedDayAfterTodayHasEnded) {
  // Saved while the clock was a day ahead; now it has been set back.
  const std::int64_t tomorrow = ten_am + 24 * 60 * minute;
  DayTracker ahead = make();
  ahead.on_focus(code(tomorrow));
  ahead.on_focus(code(tomorrow + 30 * s));
  ASSERT_EQ(ahead.day().date, "2025-05-02");

  DayTracker tracker(ahead.day(), TrackerSettings{15 * minute, minute}, calendar);
  EXPECT_FALSE(tracker.on_focus(code(ten_am)));  // until the clock is looked at, a late sample
  EXPECT_TRUE(tracker.roll_over(ten_am));
  EXPECT_EQ(tracker.day().date, "2025-05-01");
  EXPECT_TRUE(tracker.day().sessions.empty());
  tracker.on_focus(code(ten_am));
  tracker.on_focus(code(ten_am + 30 * s));
  EXPECT_EQ(counted(tracker.day()), 30 * s);
  EXPECT_FALSE(tracker.roll_over(ten_am + 60 * s));
}

TEST_F(DayTrackerTest, AClockSetBackNeverCountsTimeTwice) {
  DayTracker tracker = make();
  tracker.on_focus(code(ten_am));
  tracker.on_focus(code(ten_am + 60 * s));
  tracker.on_focus(code(ten_am + 20 * s));  // the clock went back 40 s
  tracker.on_focus(code(ten_am + 80 * s));
  EXPECT_EQ(counted(tracker.day()), 80 * s);
  // What was kept still reads back as a valid day.
  EXPECT_TRUE(tracking_day_from_text(tracking_day_to_text(tracker.day())).ok());
}

// Whether a sample changed the day: a sample that counts nothing after one
// that counted nothing changes nothing worth saving or reporting, whatever
// its time or application; the end of a session by the idle time-out does.
TEST_F(DayTrackerTest, ASampleThatCountsNothingAfterOneThatCountedNothingChangesNothing) {
  auto tracker = make();
  const std::pair<FocusSample, bool> steps[] = {
      {browser(ten_am), true},  // the first sample starts the day
      {browser(ten_am + 20 * s), false},
      {code(ten_am + 40 * s, true), false},  // idle in the editor: not counting
      {code(ten_am + 60 * s), true},         // counting from here on
      {code(ten_am + 80 * s), true},
      {browser(ten_am + 100 * s), true},  // credits the editor's last 20 s
      {browser(ten_am + 120 * s), false},
      {FocusSample{ten_am + 140 * s, "Chromium", "chromium", false, false}, false},
      {browser(ten_am + 20 * minute), true},  // the session timed out
      {browser(ten_am + 21 * minute), false},
  };
  for (const auto& [sample, changed] : steps) {
    SCOPED_TRACE(sample.at_ms - ten_am);
    EXPECT_EQ(tracker.on_focus(sample), changed);
  }
  EXPECT_EQ(counted(tracker.day()), 40 * s);
  ASSERT_EQ(tracker.day().sessions.size(), 1u);
  EXPECT_TRUE(tracker.day().sessions[0].ended);
}

}  // namespace
}  // namespace fw::daemon
