/*
 * Tests the JSON-RPC line protocol spoken with the sidecar. Outgoing request and notification
 * lines must match byte for byte. An incoming response counts as a notification only in one shape.
 * A status update changes a SidecarState key by key according to fixed type rules. Error
 * notifications and phrases on the sidecar's error stream set running, authenticated and
 * last_error. reported_state gives each case a state with every field set, so both changes and
 * non-changes show.
 */
#include <gtest/gtest.h>

#include "sidecar/protocol.hpp"

namespace fw {
namespace {

using nlohmann::json;

TEST(OutgoingLines, RequestAndNotificationBytesAreExact) {
  // Requests always carry id 0, keys in ascending order, and a terminating newline.
  EXPECT_EQ(request_line("stop"), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"stop\"}\n");
  EXPECT_EQ(request_line("pause"), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"pause\"}\n");
  json params = json::object();
  // Inserted out of order on purpose: the line is written in ascending key order.
  params["timestamp"] = "2026-12-15T10:00:00.500+00:00";
  params["is_idle"] = false;
  // The two UTF-8 bytes are written raw, while the quote, backslash and newline are escaped.
  params["app_name"] = "Caf\xC3\xA9 \"Term\"\\\n";
  // nullptr is stored as JSON null and written as null.
  params["bundle_id"] = nullptr;
  params["is_dev_tool"] = true;
  EXPECT_EQ(notification_line("windowFocus", params),
            "{\"jsonrpc\":\"2.0\",\"method\":\"windowFocus\",\"params\":{\"app_name\":\"Caf\xC3\xA9 "
            "\\\"Term\\\"\\\\\\n\",\"bundle_id\":null,\"is_dev_tool\":true,\"is_idle\":false,"
            "\"timestamp\":\"2026-12-15T10:00:00.500+00:00\"}}\n");
}

TEST(Notifications, OnlyIdlessResultObjectsWithTextMethod) {
  struct Row {
    const char* line;
    const char* method;  // nullptr: not a notification
  } rows[] = {
      {R"({"jsonrpc":"2.0","result":{"method":"started"}})", "started"},
      {R"({"jsonrpc":"2.0","id":null,"result":{"method":"started"}})", "started"},
      {R"({"jsonrpc":"2.0","id":0,"result":{"method":"started"}})", nullptr},
      {R"({"jsonrpc":"2.0","method":"started"})", nullptr},
      {R"({"jsonrpc":"2.0","result":{"method":7}})", nullptr},
      {R"({"jsonrpc":"2.0","result":["method","started"]})", nullptr},
      {R"({"jsonrpc":"2.0","error":{"method":"error","message":"x"}})", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    // Every row must parse as a response; only the notification test varies.
    auto message = json_rpc_response_from_str(row.line);
    ASSERT_TRUE(message.ok()) << message.error();
    auto n = as_notification(*message);
    // An object result with a string method and an id that is absent or null is a notification. An
    // id of 0, a top-level method, a numeric method, an array result or an error are not.
    if (row.method == nullptr) {
      EXPECT_FALSE(n.has_value());
    } else {
      ASSERT_TRUE(n.has_value());
      EXPECT_EQ(n->method, row.method);
    }
  }
}

// Every field is set to a non-default value, so each row can see whether an update touched it.
SidecarState reported_state() {
  SidecarState s;
  s.running = s.authenticated = s.paused = true;
  s.active_runs = 9;
  s.total_ticks = 10;
  s.total_hours = 1.5;
  s.session_count = 3;
  s.activity_breakdown = {{"coding", 4}};
  // Present but empty, so clearing it to absent can be told apart from emptying it.
  s.sessions_with_blocks.emplace();
  s.tracked_minutes_today = 42.0;
  s.leverage_ratio = 2.0;
  s.sessions_generated_at = "earlier";
  s.last_error = "old";
  return s;
}

TEST(StatusUpdate, KeyTableRules) {
  struct Row {
    const char* name;
    const char* data;
    void (*check)(const SidecarState&);
  } rows[] = {
      {"empty update clears only the error", R"({})",
       [](const SidecarState& s) {
         // An empty update clears last_error and leaves every other field alone.
         EXPECT_FALSE(s.last_error);
         EXPECT_TRUE(s.running);
         EXPECT_EQ(s.active_runs, 9u);
         EXPECT_TRUE(s.sessions_with_blocks);
       }},
      {"low 32 bits kept", R"({"active_runs":4294967298,"total_ticks":18446744073709551615})",
       [](const SidecarState& s) {
         // 4294967298 is 2^32 + 2 and keeps 2; 2^64 - 1 keeps 4294967295.
         EXPECT_EQ(s.active_runs, 2u);
         EXPECT_EQ(s.total_ticks, 4294967295u);
       }},
      {"negative, fractional, exponent, text and too-large counts ignored",
       R"({"active_runs":-1,"total_ticks":2.5,"session_count":5.0,"running":"false",
           "paused":null,"active_runs2":1})",
       [](const SidecarState& s) {
         // 5.0 is rejected despite its whole value, because it is written as a real. The string
         // "false" and a null do not change a boolean, and the unknown key active_runs2 is
         // ignored.
         EXPECT_EQ(s.active_runs, 9u);
         EXPECT_EQ(s.total_ticks, 10u);
         EXPECT_EQ(s.session_count, 3u);
         EXPECT_TRUE(s.running);
         EXPECT_TRUE(s.paused);
       }},
      {"any number for reals", R"({"total_hours":-2,"current_session_hours":1e-3})",
       [](const SidecarState& s) {
         // Real fields accept integers, negative values and exponents.
         EXPECT_EQ(s.total_hours, -2.0);
         EXPECT_EQ(s.current_session_hours, 0.001);
       }},
      {"breakdown keeps only non-negative integers",
       R"({"activity_breakdown":{"coding":3,"reading":"x","debugging":-1,"planning":1.0}})",
       [](const SidecarState& s) {
         // "x", -1 and 1.0 are each dropped; only the non-negative integer stays.
         ASSERT_EQ(s.activity_breakdown.size(), 1u);
         EXPECT_EQ(s.activity_breakdown.at("coding"), 3u);
       }},
      {"nulls: sessions and ratio clear, minutes stay",
       R"({"sessions_with_blocks":null,"tracked_minutes_today":null,"leverage_ratio":null})",
       [](const SidecarState& s) {
         EXPECT_FALSE(s.sessions_with_blocks);
         // tracked_minutes_today is not optional, so a null leaves the old value.
         EXPECT_EQ(s.tracked_minutes_today, 42.0);
         EXPECT_FALSE(s.leverage_ratio);
       }},
      {"wrong kinds leave optional fields unchanged",
       R"({"sessions_with_blocks":{},"leverage_ratio":"2","sessions_generated_at":5,
           "activity_breakdown":[],"day_activity":null})",
       [](const SidecarState& s) {
         EXPECT_TRUE(s.sessions_with_blocks);
         EXPECT_EQ(s.leverage_ratio, 2.0);
         EXPECT_EQ(s.sessions_generated_at, "earlier");
         // An array instead of an object leaves the old breakdown.
         EXPECT_EQ(s.activity_breakdown.size(), 1u);
       }},
      {"elements that fail are left out in order",
       R"({"day_activity":[
            {"tool":"a","start_time":"s","end_time":"e","activity_type":"coding","tick_count":1,"status":"active"},
            {"tool":"b","start_time":"s","end_time":"e","activity_type":"coding","tick_count":1.5,"status":"active"},
            ["c","s","e","coding",3,"idle"]],
           "sessions_with_blocks":[{"id":"x"}],
           "tracked_minutes_today":7,"leverage_ratio":0.5,"sessions_generated_at":"now"})",
       [](const SidecarState& s) {
         ASSERT_EQ(s.day_activity.size(), 2u);
         EXPECT_EQ(s.day_activity[0].tool, "a");
         // The element with tick_count 1.5 is dropped. The array-form element is read by position
         // and kept, and order is preserved.
         EXPECT_EQ(s.day_activity[1].tool, "c");
         ASSERT_TRUE(s.sessions_with_blocks);
         // The {"id":"x"} element fails and is left out, so the list is present but empty.
         EXPECT_TRUE(s.sessions_with_blocks->empty());
         EXPECT_EQ(s.tracked_minutes_today, 7.0);
         EXPECT_EQ(s.leverage_ratio, 0.5);
         EXPECT_EQ(s.sessions_generated_at, "now");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh state, so rows do not affect one another.
    SidecarState s = reported_state();
    apply_status_update(s, json::parse(row.data));
    row.check(s);
  }
}

TEST(ErrorNotification, SetsErrorStopsAndSignsOutOnlyForNotAuthenticated) {
  SidecarState s = reported_state();
  apply_error(s, "Network down");
  EXPECT_EQ(s.last_error, "Network down");
  // Any error stops the running state, but authentication survives unless the text contains "Not
  // authenticated".
  EXPECT_FALSE(s.running);
  EXPECT_TRUE(s.authenticated);
  apply_error(s, "Error: Not authenticated. Run login");
  EXPECT_FALSE(s.authenticated);
  apply_error(s, "not authenticated");  // the test is case-sensitive
  // authenticated is already false here, so it is reset to show that the lowercase text leaves it
  // set.
  s.authenticated = true;
  apply_error(s, "not authenticated");
  EXPECT_TRUE(s.authenticated);
  apply_started(s);
  EXPECT_TRUE(s.running);
  EXPECT_FALSE(s.last_error);
}

TEST(ErrorStream, PhrasesFirstMatchWins) {
  // A line holding both phrases yields authenticated_as, so that phrase is looked for first.
  EXPECT_EQ(scan_stderr_line("Daemon started successfully; Authenticated as a@b.c"),
            StderrPhrase::authenticated_as);
  EXPECT_EQ(scan_stderr_line("[x] Daemon started successfully"), StderrPhrase::daemon_started);
  // Matching is case-sensitive: the lowercase phrase is not recognised.
  EXPECT_EQ(scan_stderr_line("authenticated as someone"), StderrPhrase::none);

  SidecarState s;
  s.last_error = "old";
  apply_stderr_phrase(s, StderrPhrase::authenticated_as);
  EXPECT_TRUE(s.authenticated);
  // authenticated_as does not mark the daemon running; only daemon_started does.
  EXPECT_FALSE(s.running);
  EXPECT_FALSE(s.last_error);
  s.last_error = "old";
  apply_stderr_phrase(s, StderrPhrase::daemon_started);
  EXPECT_TRUE(s.running);
  EXPECT_FALSE(s.last_error);
}

}  // namespace
}  // namespace fw
