// The state file's record: strict reading, and figures that hang together.

#include <gtest/gtest.h>

#include "tracking/tracking_day.hpp"

namespace fw::daemon {
namespace {

// Checks that a TrackingDay comes back unchanged through tracking_day_to_text and
// tracking_day_from_text, and that the reader refuses text that parses but breaks a rule. Each bad
// text is made by a one-place edit of the good text. sample_day holds one session from 1000 to
// 5000 ms with two back-to-back stretches, 1000-3000 and 3000-5000 ms.
TrackingDay sample_day() {
  TrackingDay day;
  day.date = "2025-05-01";
  day.last_focus = FocusMemo{5000, "Code", "code", false, true};
  day.sessions.push_back(Session{
      1000, 5000, false,
      {Stretch{"vscode", "Visual Studio Code", "code", "coding", 1000, 3000, 2000, 1},
       Stretch{"kitty", "kitty", std::nullopt, "executing", 3000, 5000, 1500, 2}}});
  return day;
}

TEST(TrackingDay, RoundTrips) {
  const TrackingDay day = sample_day();
  auto back = tracking_day_from_text(tracking_day_to_text(day));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, day);
}

TEST(TrackingDay, RefusesTextsThatDoNotHangTogether) {
  const std::string good = tracking_day_to_text(sample_day());
  // Replaces only the first match of from; a row whose from is missing is reported through
  // EXPECT_NE.
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // The first stretch spans 2000 ms, so 2001 active ms is more than it spans; moving the second
  // stretch's start to 500 puts it before the first stretch's 1000.
  const std::vector<std::pair<std::string, std::string>> rows{
      {"repeated key", edited("\"format\":1", "\"format\":1,\"format\":1")},
      {"unknown format", edited("\"format\":1", "\"format\":2")},
      {"missing field", edited("\"ticks\":1", "\"tick\":1")},
      {"fraction in an integer", edited("\"active_ms\":2000", "\"active_ms\":2000.5")},
      {"not a date", edited("2025-05-01", "May 1st")},
      {"more counted than spanned", edited("\"active_ms\":2000", "\"active_ms\":2001")},
      {"a stretch past its session", edited("\"last_active_ms\":5000", "\"last_active_ms\":4000")},
      {"stretches out of order", edited("\"started_ms\":3000", "\"started_ms\":500")},
      {"an empty session", [] {
         TrackingDay day = sample_day();
         day.sessions[0].stretches.clear();
         return tracking_day_to_text(day);
       }()},
      {"trailing text", good + "x"},
      // Instants that the status report could not write back.
      {"a focus in the year 9999", edited("\"at_ms\":5000", "\"at_ms\":253370800000000")},
      {"a session past 2262", edited("\"last_active_ms\":5000", "\"last_active_ms\":9223372036855")},
      {"a stretch at the end of the integers",
       edited("\"started_ms\":1000,\"ended_ms\"", "\"started_ms\":-9223372036854775807,\"ended_ms\"")},
  };
  // SCOPED_TRACE names the row in any failure.
  for (const auto& [what, text] : rows) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(tracking_day_from_text(text).ok()) << text;
  }
}

}  // namespace
}  // namespace fw::daemon
