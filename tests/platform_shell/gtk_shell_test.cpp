#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/popup_blur.hpp"
#include "app/window_specs.hpp"
#include "frame_probe_script.hpp"
#include "gtk_test_session.hpp"
#include "platform/linux/gtk_shell.hpp"
#include "shell/permission_table.hpp"
#include "support/log_capture.hpp"
#include "util/time_format.hpp"

namespace fw {
namespace {

using gtk::GtkShell;
using gtk::PageCall;
using nlohmann::json;
using namespace std::string_literals;

// A stand-in for the command dispatcher: "echo" answers with its arguments
// from another thread; "hold" keeps calls until five are waiting, then
// answers them in reverse order; "fail" rejects; "refuse" rejects with a
// text that holds a NUL and a byte that is not UTF-8; everything else is
// unknown.
class FakeCommands {
 public:
  void take(PageCall call) {
    if (call.command == "echo") {
      std::lock_guard lock(m_);
      auto reply = std::shared_ptr<gtk::ScriptReply>(std::move(call.reply));
      threads_.emplace_back([reply, text = call.args.dump()] { reply->resolve(text); });
    } else if (call.command == "hold") {
      std::lock_guard lock(m_);
      held_.push_back(std::move(call));
      if (held_.size() == 5) {
        threads_.emplace_back([calls = std::make_shared<std::vector<PageCall>>(std::move(held_))] {
          for (auto it = calls->rbegin(); it != calls->rend(); ++it) it->reply->resolve(it->args.dump());
        });
        held_.clear();
      }
    } else if (call.command == "fail") {
      call.reply->reject("Failed to open URL: boom");
    } else if (call.command == "refuse") {
      call.reply->reject("Refused:\0 \"after\" the NUL \xff"s);
    } else {
      call.reply->reject("Command " + call.command + " not found");
    }
  }
  ~FakeCommands() {
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::mutex m_;
  std::vector<PageCall> held_;
  std::vector<std::thread> threads_;
};

ShellCommandVerdict decide(std::string_view label, std::string_view command, const json& args) {
  return decide_shell_command(built_in_permission_table(), label, command, args, true);
}

class GtkShellTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(test::start_gtk_session(error)) << error;
    gtk::GtkShellConfig config;
    config.pages = test::test_pages();
    config.app_command = [this](PageCall call) { commands_->take(std::move(call)); };
    config.decide_shell_command = decide;
    config.page_loaded = [this](std::string_view label, WebKitWebView*) {
      loads_.emplace_back(label);
    };
    shell_ = GtkShell::create(std::move(config));
  }

  void TearDown() override {
    commands_.reset();
    shell_.reset();
  }

  // The window's view once its page has loaded `count` times in all.
  WebKitWebView* loaded_view(std::string_view label, std::size_t count = 1) {
    bool ok = test::pump_until([&] {
      std::size_t n = 0;
      for (const auto& l : loads_) if (l == label) ++n;
      return n >= count;
    });
    EXPECT_TRUE(ok) << "page of " << label << " did not load";
    gtk::WebWindow* w = shell_->find_window(label);
    return w != nullptr ? w->view() : nullptr;
  }

  std::string run(WebKitWebView* view, const std::string& body) { return test::run_in_page(view, body); }

  test_support::LogCapture log_;
  std::unique_ptr<FakeCommands> commands_ = std::make_unique<FakeCommands>();
  std::vector<std::string> loads_;
  std::shared_ptr<GtkShell> shell_;
};

// Posts each message and collects {ok: value} or {err: text}; both come as
// JSON text.
const char* post_all = R"(
  const post = (m) => window.webkit.messageHandlers.ferrowatch.postMessage(m)
      .then((v) => ({ok: JSON.parse(v)}), (e) => ({err: JSON.parse(e.message)}));
  const out = [];
  for (const m of MESSAGES) out.push(await post(m));
  return out;
)";

std::string with_messages(const json& messages) {
  std::string body = post_all;
  body.replace(body.find("MESSAGES"), 8, messages.dump());
  return body;
}

TEST_F(GtkShellTest, BuiltInPagesAreServedFromMemoryUnderTheAppOrigin) {
  shell_->create_detail_window_at_startup();
  WebKitWebView* view = loaded_view(DETAIL_LABEL);
  ASSERT_NE(view, nullptr);
  json got = json::parse(run(view, R"(
    const js = await (await fetch('/assets/index-test.js')).text();
    let missing = 'loaded';
    try { await fetch('/assets/missing.js'); } catch (e) { missing = 'failed'; }
    return [location.href, location.origin, document.title, window.__moduleRan === true,
            js.startsWith('window.__events'), missing];
  )"));
  EXPECT_EQ(got, json::parse(R"(["ferrowatch://localhost/index.html#/detail", "ferrowatch://localhost",
                                "Ferrowatch", true, true, "failed"])"));
}

TEST_F(GtkShellTest, PageCallsAreAnsweredWithValuesAndRejectionTexts) {
  shell_->create_detail_window_at_startup();
  ASSERT_TRUE(shell_->precreate_popup().ok());
  struct Row {
    std::string_view label;
    json message;
    json expected;
  };
  const std::vector<Row> rows = {
      {DETAIL_LABEL, {{"cmd", "echo"}, {"args", {{"a", {1, nullptr, true, "x\"</script>"}}}}},
       {{"ok", {{"a", {1, nullptr, true, "x\"</script>"}}}}}},
      {DETAIL_LABEL, {{"cmd", "fail"}, {"args", json::object()}}, {{"err", "Failed to open URL: boom"}}},
      // Whole, past the NUL; the byte that is not UTF-8 as U+FFFD.
      {DETAIL_LABEL, {{"cmd", "refuse"}, {"args", json::object()}},
       {{"err", "Refused:\0 \"after\" the NUL \xef\xbf\xbd"s}}},
      {DETAIL_LABEL, {{"cmd", "no\0such:thing"s}, {"args", json::object()}},
       {{"err", "Command no\0such:thing not found"s}}},
      {DETAIL_LABEL, {{"cmd", "quit"}, {"args", json::object()}}, {{"err", "Command quit not found"}}},
      {DETAIL_LABEL, {{"cmd", "GET_STATUS"}, {"args", json::object()}},
       {{"err", "Command GET_STATUS not found"}}},
      {DETAIL_LABEL, {{"args", json::object()}}, {{"err", "Invalid command message"}}},
      {DETAIL_LABEL, {{"cmd", "nothing:here"}, {"args", json::object()}},
       {{"err", "Command nothing:here not found"}}},
      {DETAIL_LABEL, {{"cmd", "event:listen"}, {"args", {{"event", "window-changed"}}}},
       {{"err", "Command event:listen not allowed on window detail"}}},
      {POPUP_LABEL, {{"cmd", "event:listen"}, {"args", {{"event", "window-changed"}}}}, {{"ok", nullptr}}},
      {POPUP_LABEL, {{"cmd", "event:listen"}, {"args", json::object()}},
       {{"err", "invalid args `event` for command `event:listen`: command event:listen missing required key event"}}},
      {POPUP_LABEL, {{"cmd", "window:set_size"}, {"args", json::object()}},
       {{"err", "Command window:set_size not allowed: no permission grants it"}}},
      {POPUP_LABEL, {{"cmd", "event:listen"}, {"args", {{"event", "a b"}}}},
       {{"err", "invalid args `event` for command `event:listen`: Event name must include only alphanumeric "
                "characters, `-`, `/`, `:` and `_`"}}},
      {POPUP_LABEL, {{"cmd", "window:title"}, {"args", json::object()}}, {{"ok", "Ferrowatch"}}},
      {POPUP_LABEL, {{"cmd", "window:is_visible"}, {"args", {{"label", "detail"}}}}, {{"ok", true}}},
      {POPUP_LABEL, {{"cmd", "window:is_visible"}, {"args", {{"label", "nowhere"}}}},
       {{"err", "window not found"}}},
      {POPUP_LABEL, {{"cmd", "window:get_all_windows"}, {"args", json::object()}},
       {{"err", "Command window:get_all_windows is not available"}}},
      // Plug-in commands go to the application's hook, which this shell has none of.
      {POPUP_LABEL, {{"cmd", "autostart:is_enabled"}, {"args", json::object()}},
       {{"err", "Command autostart:is_enabled is not available"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message.dump());
    WebKitWebView* view = loaded_view(row.label);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(json::parse(run(view, with_messages(json::array({row.message})))),
              json::array({row.expected}));
  }
}

TEST_F(GtkShellTest, PagesOfAnotherOriginAreNeverLoaded) {
  shell_->create_detail_window_at_startup();
  WebKitWebView* view = loaded_view(DETAIL_LABEL);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(run(view, std::string(R"(
    location.assign('http://127.0.0.1:9/page');
    location.assign('ferrowatch://other/index.html');
    const opened = window.open('ferrowatch://localhost/index.html');
  )") + test::frame_probe_script + R"(
    return [opened === null, window.frameRan === true, ours.contentWindow.location.href];
  )"), R"([true,false,"ferrowatch://localhost/index.html#frame"])");
  // A navigation inside the origin goes through; the refused ones left no trace.
  run(view, "location.assign('/index.html?after'); return 0;");
  view = loaded_view(DETAIL_LABEL, 2);
  EXPECT_STREQ(webkit_web_view_get_uri(view), "ferrowatch://localhost/index.html?after");
  EXPECT_EQ(run(view, "return history.length;"), "2");
  EXPECT_EQ(loads_.size(), 2u);
}

TEST_F(GtkShellTest, CallsAnsweredOutOfOrderEachGetTheirOwnAnswer) {
  shell_->create_detail_window_at_startup();
  WebKitWebView* view = loaded_view(DETAIL_LABEL);
  ASSERT_NE(view, nullptr);
  json got = json::parse(run(view, R"(
    const post = (i) => window.webkit.messageHandlers.ferrowatch.postMessage({cmd: 'hold', args: {i}})
        .then(JSON.parse);
    return await Promise.all([0, 1, 2, 3, 4].map(post));
  )"));
  EXPECT_EQ(got, json::parse(R"([{"i":0},{"i":1},{"i":2},{"i":3},{"i":4}])"));
}

// A page that holds answers names the tag of the one it holds ("held"); an
// equal answer then crosses as that tag, a changed one whole under a new
// tag, and a call that names none gets the plain text.
TEST_F(GtkShellTest, AnAnswerThePageHoldsCrossesAsItsTag) {
  shell_->create_detail_window_at_startup();
  WebKitWebView* view = loaded_view(DETAIL_LABEL);
  ASSERT_NE(view, nullptr);
  json got = json::parse(run(view, R"(
    const post = (args, held) => window.webkit.messageHandlers.ferrowatch.postMessage(
        held === undefined ? {cmd: 'echo', args} : {cmd: 'echo', args, held});
    return [await post({a: 1}, null), await post({a: 1}, 1), await post({a: 1}, 7),
            await post({a: 1}), await post({a: 2}, null), await post({a: 2}, 2)];
  )"));
  EXPECT_EQ(got, json::parse(R"(["1:{\"a\":1}", "=1", "1:{\"a\":1}", "{\"a\":1}", "2:{\"a\":2}", "=2"])"));
}

TEST_F(GtkShellTest, EventsReachOnlyTheDocumentsThatListen) {
  ASSERT_TRUE(shell_->precreate_popup().ok());
  shell_->create_detail_window_at_startup();
  WebKitWebView* popup = loaded_view(POPUP_LABEL);
  WebKitWebView* detail = loaded_view(DETAIL_LABEL);
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(detail, nullptr);
  const json listen = {{"cmd", "event:listen"}, {"args", {{"event", "window-changed"}}}};
  ASSERT_EQ(run(popup, with_messages(json::array({listen}))), R"([{"ok":null}])");

  const json payload = json::parse(
      R"({"app_name":"Code \"x\" '); alert(1); </script>","bundle_id":null,"is_ide":true,"is_dev_tool":true,"is_idle":false,"n":[1.5,-2]})");
  std::thread([shell = shell_, text = payload.dump()] { shell->emit_event("window-changed", text); }).join();
  shell_->emit_event("other-event", "{}");
  ASSERT_TRUE(test::pump_until([&] { return run(popup, "return window.__events.length;") == "1"; }));
  EXPECT_EQ(json::parse(run(popup, "return window.__events;")),
            json::array({{{"event", "window-changed"}, {"payload", payload}}}));
  EXPECT_EQ(run(detail, "return window.__events.length;"), "0");

  // A reloaded document starts without subscriptions; unlisten ends one.
  run(popup, "location.reload(); return 0;");
  popup = loaded_view(POPUP_LABEL, 2);
  shell_->emit_event("window-changed", payload.dump());
  ASSERT_EQ(json::parse(run(popup, with_messages(json::array({listen}))))[0], json({{"ok", nullptr}}));
  const json unlisten = {{"cmd", "event:unlisten"}, {"args", {{"event", "window-changed"}}}};
  ASSERT_EQ(json::parse(run(popup, with_messages(json::array({unlisten}))))[0], json({{"ok", nullptr}}));
  shell_->emit_event("window-changed", payload.dump());
  ASSERT_EQ(json::parse(run(popup, with_messages(json::array({listen}))))[0], json({{"ok", nullptr}}));
  shell_->emit_event("window-changed", R"({"last":true})");
  ASSERT_TRUE(test::pump_until([&] { return run(popup, "return window.__events.length;") == "1"; }));
  EXPECT_EQ(json::parse(run(popup, "return window.__events[0].payload;")), json({{"last", true}}));

  // A page's own emit reaches every listener; emit_to only the target's.
  const json emits = json::array(
      {{{"cmd", "event:emit_to"}, {"args", {{"event", "window-changed"}, {"target", "detail"}, {"payload", 1}}}},
       {{"cmd", "event:emit_to"}, {"args", {{"event", "window-changed"}, {"target", {{"label", "popup"}}}, {"payload", 2}}}},
       {{"cmd", "event:emit"}, {"args", {{"event", "window-changed"}, {"payload", {{"n", 3}}}}}},
       {{"cmd", "event:emit"}, {"args", {{"event", "window-changed"}}}},
       {{"cmd", "event:emit_to"}, {"args", {{"event", "window-changed"}}}}});
  EXPECT_EQ(json::parse(run(popup, with_messages(emits))).back(),
            json({{"err", "invalid args `target` for command `event:emit_to`: command event:emit_to missing "
                          "required key target"}}));
  ASSERT_TRUE(test::pump_until([&] { return run(popup, "return window.__events.length;") == "4"; }));
  EXPECT_EQ(json::parse(run(popup, "return window.__events.slice(1).map((e) => e.payload);")),
            json::parse(R"([2, {"n": 3}, null])"));
  EXPECT_EQ(run(detail, "return window.__events.length;"), "0");
}

}  // namespace
}  // namespace fw
