// One report of the daemon and one poll of the pages, with a day of 0, 120
// and 500 work blocks as the daemon itself reports it: reading a
// "statusUpdate" line as the stdout reader does, and answering the five
// status commands as one poll calls them.
//
// - ReadReportThenPoll: a report whose figures changed, read whole, then a
//   poll (its answers are written afresh);
// - Poll: a poll between two reports.

#include <benchmark/benchmark.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <cstdlib>
#include <string>

#include "commands/command_context.hpp"
#include "commands/status_commands.hpp"
#include "sidecar/json_rpc_response.hpp"
#include "sidecar/protocol.hpp"
#include "sidecar/sidecar_state.hpp"
#include "tracking/day_tracker.hpp"
#include "tracking/local_calendar.hpp"
#include "tracking/status_report.hpp"
#include "util/utf8.hpp"

namespace fw {
namespace {

constexpr std::int64_t day_start = 1746059400000;  // 2025-05-01T00:30:00Z
constexpr std::int64_t second = 1000;

// Two development tools in turn, a switch every 30 s (each sample), and a
// break that ends the session after every 20 blocks: 500 blocks end before
// 11:00 of the same day.
std::string report_line(int blocks, std::int64_t generated_at) {
  static const daemon::FixedOffsetCalendar calendar(0);
  daemon::DayTracker tracker(daemon::TrackingDay{}, daemon::TrackerSettings{}, calendar);
  std::int64_t t = day_start;
  for (int b = 0; b < blocks; ++b) {
    const bool code = b % 2 == 0;
    if (b > 0 && b % 20 == 0) {
      // Away: the sample that says so ends the last block's time.
      tracker.on_focus(daemon::FocusSample{t, code ? "Terminal" : "Code",
                                           code ? "org.gnome.terminal" : "code", true, true});
      t += 16 * 60 * second;
    }
    tracker.on_focus(daemon::FocusSample{t, code ? "Code" : "Terminal",
                                         code ? "code" : "org.gnome.terminal", true, false});
    t += 30 * second;
  }
  // The last sample of the last stretch: its time is counted.
  tracker.on_focus(daemon::FocusSample{t, "Code", "code", true, false});
  std::size_t made = 0;
  for (const auto& session : tracker.day().sessions) made += session.stretches.size();
  if (made != static_cast<std::size_t>(blocks)) std::abort();  // not the day described
  std::string line = daemon::status_update_line(
      daemon::build_status_update(tracker, daemon::ReportContext{true, generated_at}));
  line.pop_back();  // the line feed
  return line;
}

struct Poller {
  asio::io_context io;
  CommandContext ctx;
  Poller() {
    ctx.executor = io.get_executor();
    ctx.state = std::make_shared<SharedSidecarState>();
  }

  // The stdout reader's steps for one line.
  void read(std::string_view raw) {
    asio::co_spawn(
        io,
        [](std::shared_ptr<SharedSidecarState> shared, std::string_view line) -> asio::awaitable<void> {
          auto message = json_rpc_response_from_str(line);
          if (!message) co_return;
          auto notification = as_notification(*message);
          if (!notification || notification->method != "statusUpdate") co_return;
          auto state = co_await shared->lock();
          apply_status_update(*state, notification->data);
        }(ctx.state, trim_white_space(raw)),
        asio::detached);
    io.run();
    io.restart();
  }

  std::size_t poll() {
    std::size_t bytes = 0;
    for (auto* command : {&get_status_command, &get_today_stats_command, &get_day_activity_command,
                          &get_sessions_with_blocks_command, &get_active_stream_summaries_command}) {
      asio::co_spawn(
          io,
          [](auto body, const CommandContext& c, std::size_t& n) -> asio::awaitable<void> {
            auto answer = co_await body(c);
            n += answer->size();
          }(command, ctx, bytes),
          asio::detached);
    }
    io.run();
    io.restart();
    return bytes;
  }
};

void ReadReportThenPoll(benchmark::State& state) {
  const std::string lines[] = {report_line(static_cast<int>(state.range(0)), day_start + 1),
                               report_line(static_cast<int>(state.range(0)), day_start + 2)};
  Poller p;
  std::size_t i = 0;
  for (auto _ : state) {
    p.read(lines[i++ % 2]);
    benchmark::DoNotOptimize(p.poll());
  }
  state.counters["line_bytes"] = static_cast<double>(lines[0].size());
}

void Poll(benchmark::State& state) {
  Poller p;
  p.read(report_line(static_cast<int>(state.range(0)), day_start));
  std::size_t bytes = 0;
  for (auto _ : state) bytes = p.poll();
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(ReadReportThenPoll)->Arg(0)->Arg(120)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(Poll)->Arg(0)->Arg(120)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fw
