#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/popup_blur.hpp"
#include "support/log_capture.hpp"

namespace fw {
namespace {

constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

TEST(PopupBlurTest, HidesTwoSecondsAfterTheLastTrayClickAndNotBefore) {
  struct Row {
    const char* name;
    std::uint64_t now;
    std::uint64_t last_toggle;
    bool hide;
    std::uint64_t elapsed;
  };
  const std::vector<Row> rows = {
      {"1999 ms after the click", 1'700'000'001'999, 1'700'000'000'000, false, 1999},
      {"2000 ms after the click", 1'700'000'002'000, 1'700'000'000'000, true, 2000},
      {"same millisecond as the click", 1'700'000'000'000, 1'700'000'000'000, false, 0},
      {"no click yet (0)", 1'700'000'000'000, 0, true, 1'700'000'000'000},
      {"clock set back 1 ms", 1'699'999'999'999, 1'700'000'000'000, true, max_u64},
      {"clock set back a day", 1'700'000'000'000 - 86'400'000, 1'700'000'000'000, true,
       max_u64 - 86'400'000 + 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BlurDecision d = decide_popup_blur(row.now, row.last_toggle);
    EXPECT_EQ(d.hide, row.hide);
    EXPECT_EQ(d.elapsed_ms, row.elapsed);
  }
}

// The thread body: the time is read after the 300 ms sleep, and the line
// says what was decided.
TEST(PopupBlurTest, ThreadBodyReadsTheClockAfterItsSleepAndLogs) {
  struct Row {
    std::uint64_t last_toggle;
    const char* line;
    int hides;
  };
  const std::vector<Row> rows = {
      {10'000 - 1'999, "[ferrowatch] blur suppressed (1999ms since toggle)", 0},
      {10'000 - 2'000, "[ferrowatch] blur \u2192 hiding popup", 1},
      {0, "[ferrowatch] blur \u2192 hiding popup", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    test_support::LogCapture log;
    std::uint64_t clock = 10'000 - 300;  // the loss of focus
    std::vector<std::chrono::milliseconds> slept;
    int hides = 0;
    BlurPorts ports;
    ports.sleep = [&](std::chrono::milliseconds d) {
      slept.push_back(d);
      clock += static_cast<std::uint64_t>(d.count());
    };
    ports.now = [&] { return clock; };
    ports.last_toggle = [&] { return row.last_toggle; };
    ports.hide_popup = [&] { ++hides; };
    // Still shown and focused when the suppressed loss is looked at again.
    ports.popup_state = [] { return PopupFocusState{true, true, true}; };
    hide_popup_after_blur(ports);
    EXPECT_EQ(slept.front(), std::chrono::milliseconds(300));
    EXPECT_EQ(hides, row.hides);
    EXPECT_EQ(log.lines(), std::vector<std::string>{row.line});
  }
}

// A suppressed loss is looked at again 2 s after the last tray click: a
// popup the user has left then is hidden, any other is left as it is.
TEST(PopupBlurTest, SuppressedLossIsDecidedAgainOnceTheTwoSecondsAreOver) {
  using std::chrono::milliseconds;
  const char* suppressed = "[ferrowatch] blur suppressed (800ms since toggle)";
  const char* rechecked = "[ferrowatch] blur recheck (2000ms since toggle) \u2192 hiding popup";
  struct Row {
    const char* name;
    std::vector<std::uint64_t> clicks;  // tray clicks, ms after the first
    PopupFocusState at_recheck;
    std::vector<milliseconds> slept;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"left for the editor", {0}, {true, false, true}, {milliseconds(300), milliseconds(1200)},
       {suppressed, rechecked}},
      {"focused again", {0}, {true, true, true}, {milliseconds(300), milliseconds(1200)}, {suppressed}},
      {"hidden by the click", {0}, {false, false, true}, {milliseconds(300), milliseconds(1200)},
       {suppressed}},
      {"never had the focus since shown", {0}, {true, false, false},
       {milliseconds(300), milliseconds(1200)}, {suppressed}},
      {"clicked again at 1.5 s: 2 s after that click",
       {0, 1500},
       {true, false, true},
       {milliseconds(300), milliseconds(1200), milliseconds(1500)},
       {suppressed, rechecked}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::LogCapture log;
    const std::uint64_t first_click = 1'700'000'000'000;
    std::uint64_t clock = first_click + 500;  // the loss of focus
    std::vector<milliseconds> slept;
    int hides = 0;
    BlurPorts ports;
    ports.sleep = [&](milliseconds d) {
      slept.push_back(d);
      clock += static_cast<std::uint64_t>(d.count());
    };
    ports.now = [&] { return clock; };
    ports.last_toggle = [&] {
      std::uint64_t last = 0;
      for (std::uint64_t at : row.clicks) {
        if (first_click + at <= clock) last = first_click + at;
      }
      return last;
    };
    ports.hide_popup = [&] { ++hides; };
    int looks = 0;
    ports.popup_state = [&] {
      ++looks;
      return row.at_recheck;
    };
    hide_popup_after_blur(ports);
    EXPECT_EQ(slept, row.slept);
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(hides, row.lines.size() == 2 ? 1 : 0);
    EXPECT_EQ(log.lines(), row.lines);
  }
}

}  // namespace
}  // namespace fw
