// The five status commands after the daemon reported: exact answer bytes,
// the session-level cost total and unpriced flag, and one lock per answer.

#include <gtest/gtest.h>

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <limits>

#include "command_harness.hpp"
#include "records/record_fixtures.hpp"
#include "commands/status_snapshots.hpp"
#include "sidecar/protocol.hpp"

namespace fw {
namespace {

using nlohmann::json;
using test::CommandHarness;
using test::resolved;

// Applies one report to the shared state while holding its lock.
void report(CommandHarness& h, const json& data) {
  h.with_state([&](SidecarState& s) { apply_status_update(s, data); });
}

// The work blocks are emptied so the expected answers stay short.
json bare_session(const std::string& id) {
  json s = test::session_json(id);
  s["work_blocks"] = json::array();
  return s;
}

TEST(StatusCommands, AnswerTheLastReportInDeclaredOrder) {
  CommandHarness h;
  json stream = test::stream_json("ls1");
  // The keys are out of order at two levels; the answer lists them sorted at every level.
  stream["work_signature"] = json::parse(R"({"b":1,"a":{"d":null,"c":[true]}})");
  stream["project_name"] = "Ferro";
  json session = bare_session("s1");
  session["estimated_cost_usd"] = 1.25;
  // Parsed from text, as the daemon's lines are: counts are unsigned there.
  json data = json::parse(R"({"running":true,"authenticated":true,"paused":true,"active_runs":2,
      "total_ticks":7,"total_hours":1.5,"current_session_hours":0.25,"session_count":3,
      "activity_breakdown":{"coding":0},"sessions_generated_at":"2025-03-14T10:00:00+00:00",
      "tracked_minutes_today":42.5,"leverage_ratio":2})");
  data["day_activity"] = json::array({test::day_activity_run_json()});
  data["active_stream_summaries"] = json::array({stream});
  data["sessions_with_blocks"] = json::array({session});
  report(h, data);
  // An empty error is kept as the empty string, so get_status answers "" rather than null.
  h.with_state([](SidecarState& s) { apply_error(s, ""); });

  // running reads false although the report said true; authenticated, paused and active_runs
  // follow the report.
  EXPECT_EQ(h.call("get_status"),
            resolved(R"({"running":false,"authenticated":true,"paused":true,"active_runs":2,"error":""})"));
  EXPECT_EQ(h.call("get_today_stats"),
            resolved(R"({"total_ticks":7,"total_hours":1.5,"current_session_hours":0.25,"session_count":3,"activity_breakdown":{"coding":0}})"));
  EXPECT_EQ(h.call("get_day_activity"),
            resolved(R"([{"tool":"claude-code","start_time":"2025-03-14T09:00:00+00:00","end_time":"2025-03-14T09:30:00+00:00","activity_type":"coding","tick_count":12,"status":"active"}])"));
  // Fields the stream did not carry answer null, in the declared order rather than alphabetically.
  EXPECT_EQ(h.call("get_active_stream_summaries"),
            resolved(R"([{"stream_id":"ls1","parent_stream_id":null,"tool":"codex-cli","label":"Fix tests","session_file_id":null,"run_id":null,"agent_id":null,"started_at":"2025-03-14T09:00:00+00:00","ended_at":"2025-03-14T09:10:00+00:00","tick_count":4,"tokens_input":1000,"tokens_output":null,"tokens_cached":null,"tokens_reasoning":null,"work_signature":{"a":{"c":[true],"d":null},"b":1},"status":"idle","workspace_fingerprint":null,"canonical_repo_name":null,"project_name":"Ferro"}])"));
  // With one session the total is that session's 1.25, and generated_at comes from
  // sessions_generated_at.
  EXPECT_EQ(h.call("get_sessions_with_blocks"),
            resolved(R"({"tracked_minutes_today":42.5,"leverage_ratio":2.0,"total_cost_usd":1.25,"has_unpriced_usage":false,"sessions":[{"id":"s1","started_at":"2025-03-14T09:00:00+00:00","ended_at":null,"is_active":true,"source":null,"auto_minutes":60.0,"tracked_in_window":58.5,"tick_count":30,"leverage_ratio":null,"attention_seconds":null,"output_unlocked_seconds":null,"session_quality_score":null,"estimated_cost_usd":1.25,"has_unpriced_usage":null,"work_blocks":[]}],"generated_at":"2025-03-14T10:00:00+00:00"})"));
}

TEST(StatusCommands, TotalCostAndUnpricedFlagComeFromTheSessionsOnly) {
  // Two of these add up to infinity, which the answer shows as a null total.
  const double huge = std::numeric_limits<double>::max();
  struct Row {
    const char* what;
    std::vector<json> costs;     // per session; null for none
    std::vector<json> flags;     // per session; null for none
    // Each session's only block gets these values, to show that blocks never feed the totals.
    json block_cost, block_flag;  // given to every session's one work block
    const char* head;            // the answer up to "sessions"
  };
  // Worked sums: 1.25 + 0.5 = 1.75 with the null skipped. One true flag among absent ones makes
  // the flag true. No sessions give 0.0 and false.
  const Row rows[] = {
      {"costs 1.25, none, 0.5", {1.25, nullptr, 0.5}, {nullptr, nullptr, nullptr}, nullptr, nullptr,
       R"("total_cost_usd":1.75,"has_unpriced_usage":false)"},
      {"blocks' costs and flags never count", {nullptr}, {false}, 3.0, true,
       R"("total_cost_usd":0.0,"has_unpriced_usage":false)"},
      {"flags absent and false", {nullptr, nullptr}, {nullptr, false}, nullptr, nullptr,
       R"("total_cost_usd":0.0,"has_unpriced_usage":false)"},
      {"flags absent and true", {0.0, nullptr}, {nullptr, true}, nullptr, nullptr,
       R"("total_cost_usd":0.0,"has_unpriced_usage":true)"},
      {"a sum that is not finite", {huge, huge}, {nullptr, nullptr}, nullptr, nullptr,
       R"("total_cost_usd":null,"has_unpriced_usage":false)"},
      {"no sessions", {}, {}, nullptr, nullptr, R"("total_cost_usd":0.0,"has_unpriced_usage":false)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CommandHarness h;
    json sessions = json::array();
    for (std::size_t i = 0; i < row.costs.size(); ++i) {
      json s = test::session_json("s" + std::to_string(i));
      json block = test::block_json("b");
      block.erase("streams");
      block["estimated_cost_usd"] = row.block_cost;
      block["has_unpriced_usage"] = row.block_flag;
      s["work_blocks"] = json::array({block});
      s["estimated_cost_usd"] = row.costs[i];
      s["has_unpriced_usage"] = row.flags[i];
      sessions.push_back(s);
    }
    // The report carries only sessions, so minutes, ratio and generated time keep their defaults
    // in the head and tail checked below.
    report(h, {{"sessions_with_blocks", sessions}});
    const std::string text = h.call("get_sessions_with_blocks").text;
    const std::string head = std::string(R"({"tracked_minutes_today":0.0,"leverage_ratio":null,)") +
                             row.head + R"(,"sessions":[)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_TRUE(text.ends_with(R"(],"generated_at":""})")) << text;
    // There is one answer entry per session reported.
    EXPECT_EQ(json::parse(text)["sessions"].size(), row.costs.size());
  }
}

TEST(StatusCommands, SessionsReportedAsNullAnswerAnEmptyListAndKeepTheTime) {
  CommandHarness h;
  json first = json::parse(R"({"sessions_generated_at":"g1","tracked_minutes_today":5,
      "leverage_ratio":1.5})");
  first["sessions_with_blocks"] = json::array({bare_session("s1")});
  report(h, first);
  // The second report nulls sessions and the ratio but leaves out minutes and the time, so those
  // keep 5 and g1.
  report(h, {{"sessions_with_blocks", nullptr}, {"leverage_ratio", nullptr}});
  // Null sessions answer an empty list with a cost of 0.0, and the integer 5 minutes answers as
  // 5.0.
  EXPECT_EQ(h.call("get_sessions_with_blocks"),
            resolved(R"({"tracked_minutes_today":5.0,"leverage_ratio":null,"total_cost_usd":0.0,"has_unpriced_usage":false,"sessions":[],"generated_at":"g1"})"));
}

// The answers of the figures are written once per report: a second call
// hands out the same text, and the next report's figures replace it. Each
// equals the answer written afresh from the state.
TEST(StatusCommands, AnswersAreWrittenOncePerReportAndFollowTheNext) {
  CommandHarness h;
  // Builds each expected answer straight from the state under the lock, with the same copy and
  // write steps.
  auto fresh = [&](const std::string& command) {
    std::string out;
    h.with_state([&](SidecarState& s) {
      if (command == "get_today_stats") write_json(out, copy_today_stats(s));
      if (command == "get_day_activity") write_json(out, copy_day_activity(s));
      if (command == "get_active_stream_summaries") write_json(out, copy_stream_summaries(s));
      if (command == "get_sessions_with_blocks") {
        auto response = copy_sessions(s);
        complete_sessions_response(response);
        write_json(out, response);
      }
    });
    return out;
  };
  // Pointers to the four kept texts. Null means not written since the last report; an unchanged
  // pointer means the text was not rebuilt.
  auto kept = [&] {
    std::vector<const std::string*> texts;
    h.with_state([&](SidecarState& s) {
      for (const auto& a : {s.answers.today_stats, s.answers.day_activity,
                            s.answers.stream_summaries, s.answers.sessions}) {
        texts.push_back(a.get());
      }
    });
    return texts;
  };
  json session = test::session_json("s1");
  session["estimated_cost_usd"] = 0.5;
  // Four reports: figures only; lists with a new time; figures again; sessions nulled with an
  // empty day activity.
  json reports[] = {
      {{"total_ticks", 1}, {"sessions_generated_at", "g1"}, {"activity_breakdown", {{"coding", 1}}}},
      {{"day_activity", json::array({test::day_activity_run_json()})},
       {"active_stream_summaries", json::array({test::stream_json("ls1")})},
       {"sessions_with_blocks", json::array({session})},
       {"sessions_generated_at", "g2"}},
      {{"total_ticks", 2}, {"leverage_ratio", 1.5}},
      {{"sessions_with_blocks", nullptr}, {"day_activity", json::array()}},
  };
  const std::vector<std::string> commands = {"get_today_stats", "get_day_activity",
                                             "get_active_stream_summaries",
                                             "get_sessions_with_blocks"};
  std::vector<std::string> before(commands.size());
  for (std::size_t r = 0; r < std::size(reports); ++r) {
    SCOPED_TRACE("report " + std::to_string(r + 1));
    report(h, reports[r]);
    // Every report clears all four kept texts, even those whose fields it did not carry, such as
    // the lists after report 3.
    for (const auto* text : kept()) EXPECT_EQ(text, nullptr);
    std::vector<std::string> now;
    for (const auto& command : commands) now.push_back(fresh(command));
    for (std::size_t c = 0; c < commands.size(); ++c) {
      // The first call after a report writes the kept text and answers with it.
      EXPECT_EQ(h.call(commands[c]), resolved(now[c])) << commands[c];
    }
    const auto first_texts = kept();
    for (std::size_t c = 0; c < commands.size(); ++c) {
      EXPECT_NE(first_texts[c], nullptr) << commands[c];
      // The second call answers the same text from the kept copy.
      EXPECT_EQ(h.call(commands[c]), resolved(now[c])) << commands[c];
    }
    EXPECT_EQ(kept(), first_texts);  // not written again
    if (r == 1) {
      // Report 2 changes every list answer. Today stats is skipped because that report carried no
      // figures.
      for (std::size_t c = 1; c < commands.size(); ++c) EXPECT_NE(now[c], before[c]) << commands[c];
    }
    before = now;
  }
}

// A command that arrives while another task holds the lock waits without
// blocking the thread, and answers the state as the holder left it.
TEST(StatusCommands, WaitForTheLockAndSeeNoHalfAppliedUpdate) {
  CommandHarness h;
  // A gate that never expires keeps the spawned task inside its lock until the test cancels it.
  asio::steady_timer gate(h.io_, asio::steady_timer::time_point::max());
  asio::co_spawn(
      h.io_,
      [](std::shared_ptr<SharedSidecarState> s, asio::steady_timer& g) -> asio::awaitable<void> {
        // The lock is held across the wait, with running set but active_runs not yet changed.
        auto locked = co_await s->lock();
        locked->running = true;
        std::error_code ec;
        co_await g.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        locked->active_runs = 4;
      }(h.state, gate),
      asio::detached);
  auto log = h.send("get_status");
  // poll runs only ready work: the holder takes the lock and parks, the command queues for the
  // lock, and poll returns.
  h.io_.poll();
  EXPECT_TRUE(log->answers().empty());
  gate.cancel();
  // Cancelling lets the holder finish and release the lock, and then the command runs.
  h.run();
  // The one answer shows both changes together, never running true with active_runs 0.
  EXPECT_EQ(log->answers(),
            std::vector<test::Answer>{resolved(
                R"({"running":true,"authenticated":false,"paused":false,"active_runs":4,"error":null})")});
}

}  // namespace
}  // namespace fw
