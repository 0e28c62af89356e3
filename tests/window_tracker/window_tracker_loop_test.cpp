#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "app/window_tracker_loop.hpp"
#include "support/fake_monotonic_clock.hpp"
#include "util/log.hpp"
#include "window_tracker/dev_tool_table.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;
using Dur = std::chrono::microseconds;

using test_support::LoopStopped;
using FakeClock = test_support::FakeMonotonicClock;

ActiveWindow app(std::string name, std::optional<std::string> bundle, bool idle = false) {
  bool dev = bundle && is_dev_tool_bundle(*bundle);
  return {std::move(name), std::move(bundle), dev, dev, idle};
}

struct Event {
  Dur at;
  std::string name;
  std::string payload;
};

struct Send {
  Dur at;
  nlohmann::json params;
};

// The world the loop sees: which window is in front from when on, how long
// a snapshot or a send at a given moment takes, and what the send answers.
struct World {
  std::map<Dur, ActiveWindow> timeline;  // the window in front from this time on
  std::map<Dur, Dur> snapshot_lag;        // snapshot taken at this time takes this long
  std::map<Dur, Dur> send_blocks;         // send started at this time takes this long
  Result<void> send_result = success();
  std::map<Dur, Result<void>> send_result_from;  // what a send answers from this time on


  std::vector<Dur> snapshots;
  std::vector<Event> events;
  std::vector<Send> sends;

  void run(Dur horizon) {
    auto clock = std::make_shared<FakeClock>(horizon);
    WindowTrackerPorts ports;
    ports.clock = clock;
    ports.wall_clock = [clock] {
      // 2024-05-01T12:00:00Z plus the virtual time that has passed.
      return std::chrono::system_clock::time_point(1714564800s) + clock->elapsed();
    };
    ports.snapshot = [this, clock] {
      Dur at = clock->elapsed();
      snapshots.push_back(at);
      if (auto lag = snapshot_lag.find(at); lag != snapshot_lag.end()) clock->advance(lag->second);
      auto it = timeline.upper_bound(at);
      EXPECT_NE(it, timeline.begin()) << "timeline must start at 0";
      return std::prev(it)->second;
    };
    ports.emit = [this, clock](std::string_view name, std::string payload) {
      events.push_back({clock->elapsed(), std::string(name), std::move(payload)});
    };
    ports.send_window_focus = [this, clock](nlohmann::json params) -> asio::awaitable<Result<void>> {
      Dur at = clock->elapsed();
      sends.push_back({at, std::move(params)});
      if (auto block = send_blocks.find(at); block != send_blocks.end()) clock->advance(block->second);
      auto answer = send_result_from.upper_bound(at);
      co_return answer == send_result_from.begin() ? send_result : std::prev(answer)->second;
    };

    asio::io_context io;
    bool stopped = false;
    asio::co_spawn(io, window_tracker_loop(std::move(ports)), [&](std::exception_ptr e) {
      try {
        if (e) std::rethrow_exception(e);
      } catch (const LoopStopped&) {
        stopped = true;
      }
    });
    io.run();
    EXPECT_TRUE(stopped) << "the loop ended on its own";
  }

  std::vector<Dur> send_times() const {
    std::vector<Dur> out;
    for (const Send& s : sends) out.push_back(s.at);
    return out;
  }
  std::vector<Dur> event_times() const {
    std::vector<Dur> out;
    for (const Event& e : events) out.push_back(e.at);
    return out;
  }
};

std::string print(const std::vector<Dur>& times) {
  std::string out;
  for (Dur t : times) out += std::to_string(t.count()) + "us ";
  return out;
}

TEST(WindowTrackerLoopTest, WhenItEmitsAndSends) {
  const ActiveWindow code = app("Code", "com.microsoft.VSCode");
  const ActiveWindow files = app("Files", "org.gnome.Nautilus");
  struct Row {
    const char* label;
    std::map<Dur, ActiveWindow> timeline;
    std::map<Dur, Dur> snapshot_lag;
    std::map<Dur, Dur> send_blocks;
    Dur horizon;
    std::vector<Dur> sends;
    std::vector<Dur> events;
    std::vector<Dur> snapshots;  // empty: not checked
  };
  const std::vector<Row> rows = {
      {"an application in front at start", {{0s, code}}, {}, {}, 4s, {0s}, {0s}, {0s}},
      {"nothing in front at start", {{0s, app("Unknown", std::nullopt)}}, {}, {}, 4s, {0s}, {}, {}},
      {"steady use repeats every 30 s", {{0s, code}}, {}, {}, 95s, {0s, 30s, 60s, 90s}, {0s},
       {0s, 5s, 10s, 15s, 20s, 25s, 30s, 35s, 40s, 45s, 50s, 55s, 60s, 65s, 70s, 75s, 80s, 85s, 90s, 95s}},
      {"a late tick makes the repeat 35 s", {{0s, code}}, {{0s, 10ms}}, {}, 70s, {10ms, 35s, 65s}, {10ms}, {}},
      {"switch 12 s after a send", {{0s, code}, {12s, files}}, {}, {}, 80s, {0s, 15s, 45s, 75s}, {0s, 15s}, {}},
      {"idle on and off",
       {{0s, code}, {102s, app("Code", "com.microsoft.VSCode", true)}, {203s, code}}, {}, {}, 215s,
       {0s, 30s, 60s, 90s, 105s, 135s, 165s, 195s, 205s}, {0s}, {}},
      // The daemon books by name too: a switch between applications without
      // bundle identifiers, or to another name under the same one, is sent,
      // though the pages hear of neither.
      {"two applications without bundle identifiers",
       {{0s, app("foo", std::nullopt)}, {12s, app("bar", std::nullopt)}}, {}, {}, 65s, {0s, 15s, 45s}, {}, {}},
      {"a new name under the same bundle identifier",
       {{0s, code}, {7s, app("Code - Insiders", "com.microsoft.VSCode")}}, {}, {}, 45s, {0s, 10s, 40s}, {0s}, {}},
      // One bundle identifier, two verdicts: the instance "code" or "slack"
      // under the class "Electron" decides.
      {"a development tool, then another application of the same bundle identifier",
       {{0s, {"Electron", "Electron", true, true, false}}, {12s, {"Electron", "Electron", false, false, false}}},
       {}, {}, 50s, {0s, 15s, 45s}, {0s}, {}},
      {"a verdict that changes back and forth",
       {{0s, {"Code", "org.example.Notes", true, true, false}},
        {3s, {"Notes", "org.example.Notes", false, false, false}},
        {8s, {"Code", "org.example.Notes", true, true, false}}},
       {}, {}, 12s, {0s, 5s, 10s}, {0s}, {}},
      {"bundle identifier to none and back",
       {{0s, code}, {7s, app("foo", std::nullopt)}, {17s, code}}, {}, {}, 25s, {0s, 10s, 20s}, {0s, 10s, 20s}, {}},
      {"a write that blocks 12 s, nothing changes", {{0s, code}}, {}, {{0s, 12s}}, 35s, {0s, 30s}, {0s},
       {0s, 12s, 12s, 15s, 20s, 25s, 30s, 35s}},
      {"a write that blocks 12 s, a switch meanwhile", {{0s, code}, {6s, files}}, {}, {{0s, 12s}}, 45s,
       {0s, 12s, 45s}, {0s, 12s}, {0s, 12s, 12s, 15s, 20s, 25s, 30s, 35s, 40s, 45s}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    World world;
    world.timeline = row.timeline;
    world.snapshot_lag = row.snapshot_lag;
    world.send_blocks = row.send_blocks;
    world.run(row.horizon);
    EXPECT_EQ(world.send_times(), row.sends) << print(world.send_times());
    EXPECT_EQ(world.event_times(), row.events) << print(world.event_times());
    if (!row.snapshots.empty()) {
      EXPECT_EQ(world.snapshots, row.snapshots) << print(world.snapshots);
    }
  }
}

// A line the daemon did not take is not sent: it goes again at the next
// tick, and the cadence starts from the send that got through.
TEST(WindowTrackerLoopTest, ALineThatCouldNotBeSentGoesAtTheNextTick) {
  const ActiveWindow code = app("Code", "com.microsoft.VSCode");
  const ActiveWindow files = app("Files", "org.gnome.Nautilus");
  const Result<void> no_stdin = fail("Sidecar stdin not available");
  const Result<void> broken = fail("Failed to write notification to sidecar: Broken pipe (os error 32)");
  struct Row {
    const char* label;
    std::map<Dur, ActiveWindow> timeline;
    std::map<Dur, Result<void>> send_result_from;
    Dur horizon;
    std::vector<Dur> sends;
    std::vector<bool> delivered;
  };
  const std::vector<Row> rows = {
      {"the daemon's input is there 2 s after the start", {{0s, code}}, {{0s, no_stdin}, {2s, success()}}, 70s,
       {0s, 5s, 35s, 65s}, {false, true, true, true}},
      {"the daemon comes up after three ticks", {{0s, code}}, {{0s, no_stdin}, {12s, success()}}, 50s,
       {0s, 5s, 10s, 15s, 45s}, {false, false, false, true, true}},
      {"a switch while the daemon restarts", {{0s, code}, {12s, files}},
       {{0s, success()}, {14s, no_stdin}, {18s, success()}}, 55s, {0s, 15s, 20s, 50s},
       {true, false, true, true}},
      {"a write that fails once", {{0s, code}}, {{0s, success()}, {29s, broken}, {31s, success()}}, 70s, {0s, 30s, 35s, 65s},
       {true, false, true, true}},
      // The daemon never took the Files line; back in Code, the last line
      // it took is still true, and the repeat is due 30 s after it.
      {"a change undone while the daemon is away", {{0s, code}, {12s, files}, {17s, code}},
       {{0s, success()}, {14s, no_stdin}, {22s, success()}}, 40s, {0s, 15s, 20s, 30s},
       {true, false, false, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    World world;
    world.timeline = row.timeline;
    world.send_result_from = row.send_result_from;
    world.run(row.horizon);
    EXPECT_EQ(world.send_times(), row.sends) << print(world.send_times());
    std::vector<bool> delivered;
    for (const Send& send : world.sends) {
      auto answer = std::prev(row.send_result_from.upper_bound(send.at));
      delivered.push_back(answer->second.ok());
    }
    EXPECT_EQ(delivered, row.delivered);
  }
}

TEST(WindowTrackerLoopTest, EventAndNotificationCarryTheSnapshot) {
  World world;
  world.timeline = {{0s, app("Terminal", "com.apple.Terminal")},
                    {7s, app("Caf\xC3\xA9", std::nullopt, true)}};
  world.snapshot_lag = {{0s, 500ms}, {10s, 1500us}};
  world.run(14s);

  ASSERT_EQ(world.events.size(), 2u);
  EXPECT_EQ(world.events[0].name, "window-changed");
  EXPECT_EQ(world.events[0].payload,
            R"({"app_name":"Terminal","bundle_id":"com.apple.Terminal","is_ide":true,"is_dev_tool":true,"is_idle":false})");
  EXPECT_EQ(world.events[1].payload,
            "{\"app_name\":\"Caf\xC3\xA9\",\"bundle_id\":null,\"is_ide\":false,\"is_dev_tool\":false,\"is_idle\":true}");

  ASSERT_EQ(world.sends.size(), 2u);
  // is_ide is not sent; the timestamp is the wall clock when the params are built.
  EXPECT_EQ(world.sends[0].params.dump(),
            R"({"app_name":"Terminal","bundle_id":"com.apple.Terminal","is_dev_tool":true,"is_idle":false,"timestamp":"2024-05-01T12:00:00.500+00:00"})");
  EXPECT_EQ(world.sends[1].params.dump(),
            "{\"app_name\":\"Caf\xC3\xA9\",\"bundle_id\":null,\"is_dev_tool\":false,\"is_idle\":true,"
            "\"timestamp\":\"2024-05-01T12:00:10.001500+00:00\"}");
}

class WindowTrackerLoopLogTest : public testing::Test {
 protected:
  void SetUp() override {
    set_log_sink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  void TearDown() override { set_log_sink({}); }
  std::vector<std::string> lines_;
};

TEST_F(WindowTrackerLoopLogTest, FailedSendsAreLoggedOnlyWhenDue) {
  struct Row {
    const char* error;
    Dur horizon;
    std::size_t lines;
  };
  const std::vector<Row> rows = {
      {"Sidecar stdin not available", 60s, 3},  // first tick, then every 30 s
      {"Sidecar stdin not available", 59s, 2},
      {"Failed to write notification to sidecar: Broken pipe (os error 32)", 35s, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    lines_.clear();
    World world;
    world.timeline = {{0s, app("Code", "com.microsoft.VSCode")}};
    world.send_result = fail(row.error);
    world.run(row.horizon);
    ASSERT_EQ(lines_.size(), row.lines);
    for (const std::string& line : lines_) {
      EXPECT_EQ(line, std::string("[window_tracker] Failed to send windowFocus: ") + row.error);
    }
  }
}

TEST_F(WindowTrackerLoopLogTest, SuccessfulSendsLogNothing) {
  World world;
  world.timeline = {{0s, app("Code", "com.microsoft.VSCode")}, {12s, app("Files", "org.gnome.Nautilus")}};
  world.run(60s);
  EXPECT_TRUE(lines_.empty());
}

TEST(SteadyMonotonicClockTest, DeadlinesThatHavePassedCompleteThroughTheExecutor) {
  SteadyMonotonicClock clock;
  asio::io_context io;
  int completed = 0;
  auto start = clock.now();
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    co_await clock.wait_until(start - 1h);
    ++completed;
    co_await clock.wait_until(clock.now());
    ++completed;
  }, asio::detached);
  EXPECT_EQ(completed, 0);  // nothing runs before the executor does
  io.run();
  EXPECT_EQ(completed, 2);
  EXPECT_GE(clock.now(), start);
}

}  // namespace
}  // namespace fw
