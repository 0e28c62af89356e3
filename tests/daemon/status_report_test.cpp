// Today's figures written as the application's records and read back
// through the application's own readers.

#include <gtest/gtest.h>

#include "sidecar/json_rpc_response.hpp"
#include "sidecar/protocol.hpp"
#include "tracking/daemon_messages.hpp"
#include "tracking/status_report.hpp"

namespace fw::daemon {
namespace {

// Builds a day in a DayTracker from focus samples and checks that its status update, written as
// one JSON-RPC notification line, reads back through the application's own parsers with figures
// that agree with one another. The fixture's five samples make two sessions, split by the 160 s
// gap between 40 s and 200 s. Each test then adds a last sample or a state change and inspects the
// report. A third test pins the exact text of the started and error lines.
constexpr std::int64_t ten_am = 1746086400000;  // 2025-05-01T08:00:00Z
constexpr std::int64_t s = 1000;

// Only the fourth field differs: true for the editor and the terminal, false for the browser,
// whose sample at 40 s closes the first session at that instant rather than adding to it.
FocusSample code(std::int64_t at) { return {at, "Code", "code", true, false}; }
FocusSample kitty(std::int64_t at) { return {at, "kitty", "kitty", true, false}; }
FocusSample browser(std::int64_t at) { return {at, "Firefox", "firefox", false, false}; }

// Checks that the line holds a single newline, at its end, then parses it as a JSON-RPC response
// and returns the notification's payload; a failed check is reported but does not stop the test.
nlohmann::json result_of(const std::string& line) {
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  auto message = json_rpc_response_from_str(line);
  EXPECT_TRUE(message.ok());
  auto notification = as_notification(*message);
  EXPECT_TRUE(notification.has_value());
  return notification->data;
}

class StatusReportTest : public ::testing::Test {
 protected:
  // calendar is already built when it is handed over here, because it is declared above tracker
  // and members initialise in declaration order.
  StatusReportTest() : tracker(TrackingDay{}, TrackerSettings{60 * s, 60 * s}, calendar) {
    // Session 1: Code 0-40 s. Session 2 (after the 1-minute time-out):
    // Code 200-230 s, then kitty 230-260 s, now in the browser or in kitty.
    for (const FocusSample& sample : {code(ten_am), code(ten_am + 20 * s), browser(ten_am + 40 * s),
                                      code(ten_am + 200 * s), kitty(ten_am + 230 * s)}) {
      tracker.on_focus(sample);
    }
  }
  FixedOffsetCalendar calendar{120};
  DayTracker tracker;
};

// Counted intervals lie between consecutive samples of tracked applications: 0-20, 20-40 and
// 200-230 s in Code, and 230-260 s in kitty. That gives 4 ticks (3 coding, 1 executing) and 100 s
// in all, 60 s of it in the open session; the report is made at 261 s, which is 4 min 21 s past
// the start.
TEST_F(StatusReportTest, EveryElementReadsBackAndTheFiguresAddUp) {
  tracker.on_focus(kitty(ten_am + 260 * s));
  const auto line = status_update_line(build_status_update(tracker, {true, ten_am + 261 * s}));
  const nlohmann::json data = result_of(line);
  EXPECT_EQ(data["method"], "statusUpdate");
  EXPECT_EQ(data["sessions_generated_at"], "2025-05-01T08:04:21+00:00");
  EXPECT_TRUE(data["leverage_ratio"].is_null());
  EXPECT_EQ(data["authenticated"], true);
  EXPECT_EQ(data["active_runs"], 1);
  EXPECT_EQ(data["total_ticks"], 4);
  EXPECT_EQ(data["session_count"], 2);
  EXPECT_EQ(data["activity_breakdown"], (nlohmann::json{{"coding", 3}, {"executing", 1}}));
  EXPECT_DOUBLE_EQ(data["tracked_minutes_today"].get<double>(), 100.0 / 60);
  EXPECT_DOUBLE_EQ(data["total_hours"].get<double>(), 100.0 / 3600);
  EXPECT_DOUBLE_EQ(data["current_session_hours"].get<double>(), 60.0 / 3600);

  std::vector<DayActivityRun> runs;
  for (const auto& v : data["day_activity"]) runs.push_back(day_activity_run_from_value(v).value());
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].status, "completed");
  EXPECT_EQ(runs[1].status, "completed");  // Code, left for kitty
  EXPECT_EQ(runs[2].status, "active");
  EXPECT_EQ(runs[2].activity_type, "executing");
  EXPECT_EQ(runs[0].start_time, "2025-05-01T08:00:00+00:00");
  EXPECT_EQ(runs[0].end_time, "2025-05-01T08:00:40+00:00");

  std::vector<SessionWithBlocks> sessions;
  for (const auto& v : data["sessions_with_blocks"]) {
    sessions.push_back(session_with_blocks_from_value(v).value());
  }
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_FALSE(sessions[0].is_active);
  EXPECT_EQ(sessions[0].ended_at, "2025-05-01T08:00:40+00:00");
  EXPECT_TRUE(sessions[1].is_active);
  EXPECT_FALSE(sessions[1].ended_at);
  ASSERT_EQ(sessions[1].work_blocks.size(), 2u);
  // The open session's second block is kitty's 230-260 s, hence 0.5 auto minutes.
  const WorkBlockSummary& block = sessions[1].work_blocks[1];
  EXPECT_EQ(block.canonical_repo_name, "local/kitty");
  EXPECT_EQ(block.project_display_name, "kitty");
  EXPECT_EQ(block.workspace_fingerprint->size(), 16u);
  EXPECT_DOUBLE_EQ(block.auto_minutes, 0.5);
  EXPECT_FALSE(block.streams.has_value());
  // Block ids differ both within a session and across sessions.
  EXPECT_NE(sessions[1].work_blocks[0].id, block.id);
  EXPECT_NE(sessions[0].work_blocks[0].id, sessions[1].work_blocks[0].id);

  ASSERT_EQ(data["active_stream_summaries"].size(), 1u);
  // The one active stream belongs to the same workspace as the kitty block.
  auto stream = local_stream_summary_from_value(data["active_stream_summaries"][0]).value();
  EXPECT_EQ(stream.status, "active");
  EXPECT_EQ(stream.tool, "desktop");
  EXPECT_EQ(stream.workspace_fingerprint, block.workspace_fingerprint);
}

TEST_F(StatusReportTest, NothingRunsWhileAnotherApplicationIsInFrontOrTrackingIsPaused) {
  for (bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "paused" : "browser in front");
    // Each case works on its own copy, so the pause cannot leak into the browser case; the report
    // is built unauthenticated, at the fixture's start time.
    DayTracker t = tracker;
    if (pause) {
      t.set_paused(true);
    } else {
      t.on_focus(browser(ten_am + 260 * s));
    }
    const nlohmann::json data =
        result_of(status_update_line(build_status_update(t, {false, ten_am})));
    EXPECT_EQ(data["paused"], pause);
    EXPECT_EQ(data["active_runs"], 0);
    EXPECT_TRUE(data["active_stream_summaries"].empty());
    // The open session's last stretch may still go on.
    EXPECT_EQ(data["day_activity"].back()["status"], "idle");
  }
}

// Both lines end in a newline, and quotes inside the message come out escaped once by JSON.
TEST(DaemonMessages, StartedAndErrorLines) {
  EXPECT_EQ(started_line(), "{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"started\"}}\n");
  EXPECT_EQ(error_line("Not authenticated: \"x\""),
            "{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"error\",\"message\":"
            "\"Not authenticated: \\\"x\\\"\"}}\n");
}

}  // namespace
}  // namespace fw::daemon
