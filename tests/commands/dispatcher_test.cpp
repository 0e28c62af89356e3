// The dispatcher: which names it takes, how it reads arguments, and that
// every call it takes is answered exactly once.

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <latch>

#include "command_harness.hpp"
#include "opener_fixture.hpp"
#include "runtime/process_hygiene.hpp"

namespace fw {
namespace {

using test::Answer;
using test::CommandHarness;
using test::rejected;
using test::resolved;

// Fills the seven account slots with bodies that answer what they were
// given, so a test sees which body ran with which arguments.
void fill_account_slots(CommandContext& ctx, std::vector<std::string>& ran) {
  // Records what ran and answers it as a JSON string, so a body's answer is its note in quotes.
  auto note = [&ran](std::string what) -> asio::awaitable<Result<std::string>> {
    ran.push_back(what);
    co_return nlohmann::json(what).dump();
  };
  // Makes a body that ignores its context. note holds ran by reference, so ran must outlive every
  // body installed here.
  auto plain = [note](std::string name) {
    return [note, name](const CommandContext&) { return note(name); };
  };
  ctx.bodies.check_auth = plain("check_auth");
  ctx.bodies.validate_auth = plain("validate_auth");
  ctx.bodies.get_config = plain("get_config");
  ctx.bodies.check_integrations = plain("check_integrations");
  // The note shows whether the dispatcher passed a non-null app handle; app=yes in the table means
  // it did.
  ctx.bodies.logout = [note](const CommandContext&, AppHandle app) {
    return note(std::string("logout app=") + (app ? "yes" : "no"));
  };
  // The key is noted exactly as received, so any trimming would show in the answer.
  ctx.bodies.login = [note](const CommandContext&, AppHandle app, std::string key) {
    return note("login key=" + key + " app=" + (app ? "yes" : "no"));
  };
  // config.dump() shows the JSON value the body got, null included.
  ctx.bodies.set_config = [note](const CommandContext&, nlohmann::json config) {
    return note("set_config " + config.dump());
  };
}

TEST(Dispatcher, EveryNameReachesItsBody) {
  prepare_process();
  test::OpenerFixture opener;
  CommandHarness h;
  std::vector<std::string> ran;
  fill_account_slots(*h.ctx, ran);
  h.ctx->url_opener.program = opener.program();
  h.ctx->dashboard_url = "https://dash.example";
  h.ctx->update_check_delay = std::chrono::hours(24);  // the check itself is tested elsewhere

  const std::string null = "null";
  struct Row {
    const char* name;
    const char* args;
    Answer answer;
  };
  // There are twenty-one rows, one per name the dispatcher takes. Rows for unfilled slots would
  // reject, so fill_account_slots must run first.
  const Row rows[] = {
      {"get_status", "{}",
       resolved(R"({"running":false,"authenticated":false,"paused":false,"active_runs":0,"error":null})")},
      {"get_today_stats", "{}",
       resolved(R"({"total_ticks":0,"total_hours":0.0,"current_session_hours":0.0,"session_count":0,"activity_breakdown":{}})")},
      {"get_day_activity", "{}", resolved("[]")},
      {"get_active_stream_summaries", "{}", resolved("[]")},
      {"get_sessions_with_blocks", "{}",
       resolved(R"({"tracked_minutes_today":0.0,"leverage_ratio":null,"total_cost_usd":0.0,"has_unpriced_usage":false,"sessions":[],"generated_at":""})")},
      {"get_active_window", "{}",
       resolved(R"({"app_name":"Unknown","bundle_id":null,"is_ide":false,"is_dev_tool":false,"is_idle":false})")},
      {"pause_tracking", "{}", rejected("Sidecar stdin not available")},
      {"resume_tracking", "{}", rejected("Sidecar stdin not available")},
      {"quit_app", "{}", resolved(null)},
      {"check_for_updates", "{}", resolved(null)},
      {"open_url", R"({"url":"https://u.example/a b"})", resolved(null)},
      {"open_dashboard", "{}", resolved(null)},
      {"open_settings", "{}", resolved(null)},
      {"open_detail", "{}", resolved(null)},
      {"check_auth", "{}", resolved(R"("check_auth")")},
      {"logout", "{}", resolved(R"("logout app=yes")")},
      {"login", R"({"apiKey":"fwt_k"})", resolved(R"("login key=fwt_k app=yes")")},
      {"validate_auth", "{}", resolved(R"("validate_auth")")},
      {"get_config", "{}", resolved(R"("get_config")")},
      {"set_config", R"({"config":{"debug":true}})", resolved(R"("set_config {\"debug\":true}")")},
      {"check_integrations", "{}", resolved(R"("check_integrations")")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(h.call_json(row.name, row.args), row.answer);
  }
  // Side effects of the table: one exit with status 0 from quit_app, and one opening each of
  // settings and detail.
  EXPECT_EQ(h.shell->exits(), std::vector<int>{0});
  EXPECT_EQ(h.shell->settings_opened, 1);
  EXPECT_EQ(h.shell->detail_opened, 1);
  // The opener ran twice in table order, open_url then open_dashboard, and the space stayed inside
  // the one argument.
  EXPECT_EQ(opener.opened(),
            "argc=1\narg=https://u.example/a b\nstreams=/dev/null /dev/null /dev/null\n"
            "argc=1\narg=https://dash.example\nstreams=/dev/null /dev/null /dev/null\n");
}

// Matching is exact. A different case, surrounding spaces, a missing or extra letter and the empty
// name all fall through.
TEST(Dispatcher, NamesOutsideTheTableAreLeftToTheBridge) {
  CommandHarness h;
  for (const char* name : {"quit", "GET_STATUS", "Get_status", " get_status", "get_status ",
                           "get_statu", "get_statuss", ""}) {
    SCOPED_TRACE(name);
    auto log = std::make_shared<test::AnswerLog>();
    // The call is built by hand so the test can inspect it after invoke_handler declines it.
    CommandCall call{name, nlohmann::json::object(), "popup", h.shell,
                     std::make_unique<test::RecordingResponder>(log)};
    // false means the call was not taken. std::move is only a cast, so the object is still checked
    // below.
    EXPECT_FALSE(invoke_handler(h.ctx, std::move(call)));
    // Not taken: the call is whole and nothing was started.
    EXPECT_EQ(call.command, name);
    EXPECT_NE(call.responder, nullptr);
    // Running the loop would deliver any answer that had been started, so an empty log proves none
    // was.
    h.run();
    EXPECT_TRUE(log->answers().empty());
    // Through the harness the same name ends in a rejection that names it.
    EXPECT_EQ(h.call(name), rejected("Command " + std::string(name) + " not found"));
  }
  // A name with an embedded NUL byte is not a prefix match either.
  EXPECT_EQ(h.call(std::string("get_status\0", 11)), rejected(std::string("Command get_status\0 not found", 29)));
}

TEST(Dispatcher, ArgumentsAreLookedUpByKeyAndConvertedBeforeTheBody) {
  prepare_process();
  test::OpenerFixture opener;
  CommandHarness h;
  std::vector<std::string> ran;
  fill_account_slots(*h.ctx, ran);
  h.ctx->url_opener.program = opener.program();

  const std::string status =
      R"({"running":false,"authenticated":false,"paused":false,"active_runs":0,"error":null})";
  struct Row {
    const char* name;
    CommandArguments args;
    Answer answer;
  };
  // Conversion happens before any body. The key is looked up by exact name in a JSON object, never
  // by position in an array. Its value must then be a string, or any JSON for config. A raw bytes
  // payload fails for keyed commands but is ignored by commands that take no arguments.
  const Row rows[] = {
      // Commands without arguments ignore whatever they are sent.
      {"get_status", nlohmann::json::parse(R"({"unrelated":{"x":[1]},"url":5})"), resolved(status)},
      {"get_status", nlohmann::json::array({1, 2}), resolved(status)},
      {"get_status", CommandRawBytes{0xff, 0x00}, resolved(status)},
      {"open_url", nlohmann::json::object(),
       rejected("invalid args `url` for command `open_url`: command open_url missing required key url")},
      {"open_url", nlohmann::json::parse(R"({"URL":"https://x"})"),
       rejected("invalid args `url` for command `open_url`: command open_url missing required key url")},
      {"open_url", nlohmann::json::array({"https://x"}),
       rejected("invalid args `url` for command `open_url`: command open_url missing required key url")},
      {"open_url", nlohmann::json::parse(R"({"url":5})"),
       rejected("invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string")},
      {"open_url", nlohmann::json::parse(R"({"url":null})"),
       rejected("invalid args `url` for command `open_url`: invalid type: null, expected a string")},
      {"open_url", CommandRawBytes{'{', '}'},
       rejected("invalid args `url` for command `open_url`: command open_url expected a value for key "
                "url but the IPC call used a bytes payload")},
      {"login", nlohmann::json::parse(R"({"api_key":"fwt_abc"})"),
       rejected("invalid args `apiKey` for command `login`: command login missing required key apiKey")},
      {"login", nlohmann::json::parse(R"({"apiKey":["fwt_abc"]})"),
       rejected("invalid args `apiKey` for command `login`: invalid type: sequence, expected a string")},
      {"set_config", nlohmann::json::parse(R"({"settings":{}})"),
       rejected("invalid args `config` for command `set_config`: command set_config missing required "
                "key config")},
      // Any string is taken as it is, the empty one included.
      {"login", nlohmann::json::parse(R"({"apiKey":"  "})"), resolved(R"("login key=   app=yes")")},
      {"set_config", nlohmann::json::parse(R"({"config":null})"), resolved(R"("set_config null")")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(h.call(row.name, row.args), row.answer);
  }
  // Only the last two rows reached a body; the opener never ran.
  EXPECT_EQ(ran, (std::vector<std::string>{"login key=   app=yes", "set_config null"}));
  // No open_url row got past conversion, so the opener has recorded nothing.
  EXPECT_EQ(opener.opened(), "");

  // The empty string passes conversion: the opener runs with argc=1 and one empty argument.
  EXPECT_EQ(h.call_json("open_url", R"({"url":""})"), resolved("null"));
  EXPECT_EQ(opener.opened(), "argc=1\narg=\nstreams=/dev/null /dev/null /dev/null\n");
}

TEST(Dispatcher, AnEmptyAccountSlotRejectsInsteadOfHanging) {
  CommandHarness h;
  // A bare harness installs no account bodies, so both calls reject with a message naming the
  // command.
  EXPECT_EQ(h.call("check_auth"), rejected("Command check_auth is not available in this build"));
  EXPECT_EQ(h.call_json("login", R"({"apiKey":"fwt_x"})"),
            rejected("Command login is not available in this build"));
  // The argument is still checked first.
  EXPECT_EQ(h.call("set_config"),
            rejected("invalid args `config` for command `set_config`: command set_config missing "
                     "required key config"));
}

// Five calls at once on the real pool; each body waits for its own gate and
// the gates open in reverse order, so the calls finish in the opposite order
// to the one they came in.
TEST(Dispatcher, ConcurrentCallsEachGetTheirOwnAnswer) {
  // There are four threads for five calls. The bodies suspend at their gates instead of holding
  // threads, so all five can wait at once.
  asio::thread_pool pool(4);
  CommandHarness h(pool.get_executor());
  constexpr int calls = 5;
  std::vector<std::unique_ptr<asio::steady_timer>> gates;
  for (int i = 0; i < calls; ++i) {
    // A timer at the largest time point never expires by itself; only cancel ends its wait.
    gates.push_back(std::make_unique<asio::steady_timer>(pool, asio::steady_timer::time_point::max()));
  }
  std::latch waiting(calls);
  // The gate is picked by the key's last character: for fwt_3, '3' - '0' = 3, so the body waits on
  // gates[3].
  h.ctx->bodies.login = [&](const CommandContext&, AppHandle, std::string key) {
    // This lambda captures nothing and runs at once, so its parameters live in the coroutine
    // frame. The key is copied in, while the gate and latch are references that must outlive the
    // wait.
    return [](asio::steady_timer& gate, std::latch& started,
              std::string k) -> asio::awaitable<Result<std::string>> {
      started.count_down();
      std::error_code ec;
      // The cancellation error lands in ec instead of throwing, so a cancelled gate lets the body
      // go on to answer.
      co_await gate.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      co_return nlohmann::json({{"ok", true}, {"email", k}}).dump();
    }(*gates[static_cast<std::size_t>(key.back() - '0')], waiting, key);
  };

  std::vector<std::shared_ptr<test::AnswerLog>> logs;
  for (int i = 0; i < calls; ++i) {
    logs.push_back(h.send("login", nlohmann::json{{"apiKey", "fwt_" + std::to_string(i)}}));
  }
  // Blocks until every body has started, so no gate is cancelled before its body waits on it.
  waiting.wait();
  for (int i = calls - 1; i >= 0; --i) {
    const auto index = static_cast<std::size_t>(i);
    // The cancel is posted to the pool, where the timer's wait runs, and is not called from the
    // test thread.
    asio::post(pool, [&gate = *gates[index]] { gate.cancel(); });
    // wait() blocks for this call's answer, whose keys are sorted: email before ok.
    EXPECT_EQ(logs[index]->wait(),
              resolved(R"({"email":"fwt_)" + std::to_string(i) + R"(","ok":true})"));
    // Calls that came in before it are still waiting.
    for (std::size_t j = 0; j < index; ++j) EXPECT_TRUE(logs[j]->answers().empty());
  }
  pool.join();
  // Each call got one answer even though they finished in reverse order.
  for (const auto& log : logs) EXPECT_EQ(log->answers().size(), 1u);
}

TEST(CommandReply, PassesOnOnlyTheFirstAnswer) {
  auto log = std::make_shared<test::AnswerLog>();
  CommandReply reply(std::make_unique<test::RecordingResponder>(log));
  EXPECT_FALSE(reply.answered());
  reply.resolve("1");
  // After the first resolve, the later reject and resolve are dropped.
  reply.reject("late");
  reply.resolve("2");
  EXPECT_TRUE(reply.answered());
  EXPECT_EQ(log->answers(), std::vector<Answer>{resolved("1")});
}

}  // namespace
}  // namespace fw
