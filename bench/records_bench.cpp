// Reading one large "statusUpdate" line into the daemon's records and
// writing them back out, against a bare parse of the same text.
//
// The line holds dozens of sessions, hundreds of work blocks and thousands
// of streams (about 1 MB). The strict read is what the stdout reader does:
// the envelope straight from the text, then every element of the three
// lists from the envelope's `result`.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sidecar/day_activity_run.hpp"
#include "sidecar/json_rpc_response.hpp"
#include "sidecar/session_with_blocks.hpp"
#include "sidecar/stream_summary.hpp"

namespace fw {
namespace {

// The counts shape the generated line: 42 sessions of 8 blocks of 6 streams give 336 work blocks
// and 2016 streams in all, and BM_StrictRead checks its read against session_count,
// day_activity_count and active_stream_count.
constexpr int session_count = 42;
constexpr int blocks_per_session = 8;
constexpr int streams_per_block = 6;
constexpr int day_activity_count = 200;
constexpr int active_stream_count = 60;

// The hour is (minute / 60) % 24, the minute is minute % 60 and the second is (minute * 7) % 60.
// For example, minute 125 gives hour 2, minute 5 and second 875 % 60 = 35, so
// "T02:05:35.123+00:00". The 29-character text fits the 40-byte buffer.
std::string stamp(int minute) {
  char text[40];
  std::snprintf(text, sizeof text, "2025-03-14T%02d:%02d:%02d.123+00:00", (minute / 60) % 24,
                minute % 60, (minute * 7) % 60);
  return text;
}

// The optional fields depend on n, so the records differ. parent_stream_id is left out when n % 3
// == 0, run_id is set only when n % 4 == 0, and status is "active" only when n % 5 == 0. For
// example, n = 0 has no parent, has run-0 and is active.
StreamSummary make_stream(int n) {
  StreamSummary s;
  s.stream_id = "stream-" + std::to_string(100000 + n);
  if (n % 3 != 0) s.parent_stream_id = "stream-" + std::to_string(100000 + n - 1);
  s.tool = n % 2 ? "claude-code" : "codex-cli";
  s.label = "Refactor the session reader " + std::to_string(n);
  s.session_file_id = "sf-" + std::to_string(n * 31);
  if (n % 4 == 0) s.run_id = "run-" + std::to_string(n);
  s.started_at = stamp(n);
  s.ended_at = stamp(n + 5);
  s.tick_count = static_cast<std::uint32_t>(n % 500);
  s.tokens_input = 12000 + n;
  s.tokens_output = 3400 + n;
  s.tokens_cached = 80000 + n;
  s.work_signature = nlohmann::json{{"plan_count", n % 7}, {"kind", "edit"}};
  s.status = n % 5 ? "idle" : "active";
  return s;
}

// stream_n is passed by reference, so the stream numbers run on from block to block and the whole
// line numbers its streams 0 through 2015 without repeats.
WorkBlockSummary make_block(int n, int& stream_n) {
  WorkBlockSummary b;
  b.id = "block-" + std::to_string(n);
  b.tool = "claude-code";
  b.workspace_fingerprint = "fp-" + std::to_string(n % 13) + "a9f3c2e1";
  b.canonical_repo_name = "github.com/example/repo-" + std::to_string(n % 13);
  b.project_id = "proj-" + std::to_string(n % 5);
  b.project_display_name = "Project " + std::to_string(n % 5);
  b.billing_status = "billable";
  b.work_signature = nlohmann::json{{"files", {"src/a.cpp", "src/b.cpp"}}, {"plan_count", 2}};
  b.effective_started_at = stamp(n);
  b.effective_ended_at = stamp(n + 30);
  b.effective_minutes = 30.5 + n;
  b.auto_minutes = 28.25;
  b.tick_count = static_cast<std::uint32_t>(n * 3);
  b.lines_added = 120;
  b.lines_deleted = 40;
  b.files_changed = 7;
  b.tokens_input = 250000;
  b.tokens_output = 42000;
  b.model = "model-large";
  b.model_provider = "provider";
  b.estimated_cost_usd = 1.37 + n * 0.01;
  b.has_unpriced_usage = n % 2 == 0;
  // streams is optional, so emplace first engages an empty vector for the push_back calls below.
  b.streams.emplace();
  for (int i = 0; i < streams_per_block; ++i) b.streams->push_back(make_stream(stream_n++));
  return b;
}

// The envelope's opening keys are written by hand, and write_json appends each list's value after
// its key. The last literal closes "result" and then the outer object.
std::string make_status_update_line() {
  std::vector<SessionWithBlocks> sessions;
  int block_n = 0;
  int stream_n = 0;
  for (int i = 0; i < session_count; ++i) {
    SessionWithBlocks s;
    s.id = "session-" + std::to_string(i);
    s.started_at = stamp(i * 20);
    // Only the last session has no ended_at, and only it is marked active.
    if (i + 1 < session_count) s.ended_at = stamp(i * 20 + 19);
    s.is_active = i + 1 == session_count;
    s.source = "daemon";
    s.auto_minutes = 120.5;
    s.tracked_in_window = 118;
    s.tick_count = 400;
    s.leverage_ratio = 2.75;
    s.estimated_cost_usd = 3.5;
    s.has_unpriced_usage = false;
    for (int j = 0; j < blocks_per_session; ++j) s.work_blocks.push_back(make_block(block_n++, stream_n));
    sessions.push_back(std::move(s));
  }
  std::vector<DayActivityRun> runs;
  for (int i = 0; i < day_activity_count; ++i) {
    runs.push_back({"claude-code", stamp(i), stamp(i + 3), "coding", static_cast<std::uint32_t>(i), "idle"});
  }
  std::vector<LocalStreamSummary> active;
  for (int i = 0; i < active_stream_count; ++i) {
    const StreamSummary s = make_stream(i);
    // Each entry copies the stream's own fields and adds three workspace fields. agent_id and
    // tokens_reasoning keep whatever make_stream left in them.
    active.push_back({s.stream_id, s.parent_stream_id, s.tool, s.label, s.session_file_id, s.run_id,
                      s.agent_id, s.started_at, s.ended_at, s.tick_count, s.tokens_input,
                      s.tokens_output, s.tokens_cached, s.tokens_reasoning, s.work_signature,
                      s.status, "fp-1a9f3c2e1", "github.com/example/repo-1", "Project 1"});
  }
  // The raw text ends just after "day_activity":, so the write_json call that follows supplies
  // that key's value.
  std::string line =
      R"({"jsonrpc":"2.0","result":{"method":"statusUpdate","running":true,"authenticated":true,)"
      R"("paused":false,"active_runs":3,"total_ticks":9000,"total_hours":6.5,)"
      R"("activity_breakdown":{"coding":40,"debugging":12},"day_activity":)";
  write_json(line, runs);
  line += R"(,"active_stream_summaries":)";
  write_json(line, active);
  line += R"(,"sessions_with_blocks":)";
  write_json(line, sessions);
  line += R"(,"sessions_generated_at":"2025-03-14T12:00:00+00:00","tracked_minutes_today":391.5}})";
  return line;
}

// The function-local static builds the line once, on first use. Every benchmark then shares it,
// and its generation stays out of their timed loops.
const std::string& status_update_line() {
  static const std::string line = make_status_update_line();
  return line;
}

// Holds the three lists that strict_read keeps, in the order they appear in "result".
struct StatusRecords {
  std::vector<DayActivityRun> day_activity;
  std::vector<LocalStreamSummary> active_streams;
  std::vector<SessionWithBlocks> sessions;
};

// The stdout reader's path: the envelope, then each list element on its own
// (an element that fails is left out).
StatusRecords strict_read(const std::string& line) {
  StatusRecords records;
  auto envelope = json_rpc_response_from_str(line);
  // A line that fails as an envelope, or has no result, gives empty lists. BM_StrictRead's count
  // check then skips the benchmark.
  if (!envelope || !envelope->result) return records;
  const nlohmann::json& result = *envelope->result;
  // at() throws if the key is absent. The generated line always carries all three keys.
  for (const auto& e : result.at("day_activity")) {
    if (auto run = day_activity_run_from_value(e)) records.day_activity.push_back(std::move(*run));
  }
  for (const auto& e : result.at("active_stream_summaries")) {
    if (auto s = local_stream_summary_from_value(e)) records.active_streams.push_back(std::move(*s));
  }
  for (const auto& e : result.at("sessions_with_blocks")) {
    if (auto s = session_with_blocks_from_value(e)) records.sessions.push_back(std::move(*s));
  }
  return records;
}

// Times 15 bare parses and returns their median. After sorting, index 15 / 2 = 7 is the eighth
// value, so a single slow or fast run does not move the ratio.
double seconds_per_bare_parse(const std::string& line) {
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const auto start = std::chrono::steady_clock::now();
    {
      auto value = nlohmann::json::parse(line);
      benchmark::DoNotOptimize(value);
    }
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Throughput is the iteration count times the line's length. For example, 100 iterations of a
// 1,000,000-byte line report 100,000,000 bytes.
void set_bytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["line_bytes"] = static_cast<double>(text.size());
}

void BM_BareParse(benchmark::State& state) {
  const std::string& line = status_update_line();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(line);
    benchmark::DoNotOptimize(value);
  }
  set_bytes(state, line);
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_EnvelopeRead(benchmark::State& state) {
  const std::string& line = status_update_line();
  for (auto _ : state) {
    auto envelope = json_rpc_response_from_str(line);
    benchmark::DoNotOptimize(envelope);
  }
  set_bytes(state, line);
}
BENCHMARK(BM_EnvelopeRead)->Unit(benchmark::kMillisecond);

void BM_StrictRead(benchmark::State& state) {
  const std::string& line = status_update_line();
  // Before any timing, the line must read back whole: 42 sessions, 200 runs and 60 active streams.
  // Otherwise an error is reported instead of a time for a partial read.
  const StatusRecords check = strict_read(line);
  if (check.sessions.size() != session_count || check.day_activity.size() != day_activity_count ||
      check.active_streams.size() != active_stream_count) {
    state.SkipWithError("the generated line did not read whole");
    return;
  }
  // The bare-parse baseline is measured before the loop and outside it, so it does not count
  // toward this benchmark's own iterations.
  const double bare = seconds_per_bare_parse(line);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto records = strict_read(line);
    benchmark::DoNotOptimize(records);
  }
  // This clock spans the whole loop, so strict is the mean time per iteration. vs_bare_parse =
  // strict / bare; for example, 2.0 means one strict read costs two bare parses.
  const double strict = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
  set_bytes(state, line);
  state.counters["vs_bare_parse"] = strict / bare;
}
BENCHMARK(BM_StrictRead)->Unit(benchmark::kMillisecond);

void BM_WriteRecords(benchmark::State& state) {
  // The records are read once, outside the loop. Each iteration writes all three lists into a
  // fresh string, one after another.
  const StatusRecords records = strict_read(status_update_line());
  std::size_t written = 0;
  for (auto _ : state) {
    std::string out;
    write_json(out, records.sessions);
    write_json(out, records.active_streams);
    write_json(out, records.day_activity);
    written = out.size();
    benchmark::DoNotOptimize(out);
  }
  // Throughput here counts the bytes written, taken from the last iteration's output size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(written));
  state.counters["out_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fw
