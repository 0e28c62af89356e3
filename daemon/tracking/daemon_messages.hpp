/*
 * Declares the records for the daemon's output and tells write_json, through JsonRecord
 * specializations, which members to write under which keys. Each notice record carries its own
 * "method" member, so the method name sits inside "result" beside the data. Notification<R> pairs
 * jsonrpc with any one of these result records.
 */
#pragma once
// What the daemon writes on its standard output: one compact JSON-RPC
// object per line, `{"jsonrpc":"2.0","result":{"method":...,...}}`, the
// notification's data beside "method" inside "result".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sidecar/day_activity_run.hpp"
#include "sidecar/session_with_blocks.hpp"
#include "sidecar/stream_summary.hpp"
#include "util/json_record.hpp"

namespace fw::daemon {

// The defaulted == compares every member, including the three lists and the breakdown map.
struct StatusUpdate {
  std::string method = "statusUpdate";
  bool running = true;
  bool authenticated = false;
  bool paused = false;
  std::uint32_t active_runs = 0;
  std::uint32_t total_ticks = 0;
  double total_hours = 0;
  double current_session_hours = 0;
  std::uint32_t session_count = 0;
  std::unordered_map<std::string, std::uint32_t> activity_breakdown;
  std::vector<DayActivityRun> day_activity;
  std::vector<LocalStreamSummary> active_stream_summaries;
  std::vector<SessionWithBlocks> sessions_with_blocks;
  double tracked_minutes_today = 0;
  std::optional<double> leverage_ratio;  // not measured here: always null
  std::string sessions_generated_at;

  bool operator==(const StatusUpdate&) const = default;
};

struct StartedNotice {
  std::string method = "started";
};

struct ErrorNotice {
  std::string method = "error";
  std::string message;
};

// Works with any Result that has its own JsonRecord, which is written as the nested "result"
// object.
template <class Result>
struct Notification {
  std::string jsonrpc = "2.0";
  Result result;
};

// One output line, line feed included.
std::string started_line();
std::string error_line(std::string_view message);
// Takes the update by value, so a caller can move a built update in without copying its lists.
std::string status_update_line(StatusUpdate update);

}  // namespace fw::daemon

namespace fw {

// Each json_field binds a member pointer to the JSON key it is written under. Every member of
// StatusUpdate is listed, so none is left out of the line.
template <>
struct JsonRecord<daemon::StatusUpdate> {
  using S = daemon::StatusUpdate;
  static constexpr std::string_view name = "StatusUpdate";
  static constexpr std::tuple fields{
      json_field<&S::method>("method"),
      json_field<&S::running>("running"),
      json_field<&S::authenticated>("authenticated"),
      json_field<&S::paused>("paused"),
      json_field<&S::active_runs>("active_runs"),
      json_field<&S::total_ticks>("total_ticks"),
      json_field<&S::total_hours>("total_hours"),
      json_field<&S::current_session_hours>("current_session_hours"),
      json_field<&S::session_count>("session_count"),
      json_field<&S::activity_breakdown>("activity_breakdown"),
      json_field<&S::day_activity>("day_activity"),
      json_field<&S::active_stream_summaries>("active_stream_summaries"),
      json_field<&S::sessions_with_blocks>("sessions_with_blocks"),
      json_field<&S::tracked_minutes_today>("tracked_minutes_today"),
      json_field<&S::leverage_ratio>("leverage_ratio"),
      json_field<&S::sessions_generated_at>("sessions_generated_at"),
  };
};

template <>
struct JsonRecord<daemon::StartedNotice> {
  static constexpr std::string_view name = "StartedNotice";
  static constexpr std::tuple fields{json_field<&daemon::StartedNotice::method>("method")};
};

template <>
struct JsonRecord<daemon::ErrorNotice> {
  using E = daemon::ErrorNotice;
  static constexpr std::string_view name = "ErrorNotice";
  static constexpr std::tuple fields{json_field<&E::method>("method"),
                                     json_field<&E::message>("message")};
};

// A partial specialization, so one entry covers Notification of every result type.
template <class R>
struct JsonRecord<daemon::Notification<R>> {
  using N = daemon::Notification<R>;
  static constexpr std::string_view name = "Notification";
  static constexpr std::tuple fields{json_field<&N::jsonrpc>("jsonrpc"),
                                     json_field<&N::result>("result")};
};

}  // namespace fw
