#pragma once
// Copies of the daemon's last report for the status commands and the tray's
// pause toggle. A copy is taken under the shared state's lock, in full; the
// caller writes it out after the lock is released, so no JSON is written
// under the lock and every answer reflects one moment of the state.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sidecar/day_activity_run.hpp"
#include "sidecar/session_with_blocks.hpp"
#include "sidecar/sidecar_state.hpp"
#include "sidecar/stream_summary.hpp"
#include "util/json_record.hpp"

namespace fw {

struct SidecarStatus {
  bool running = false;
  bool authenticated = false;
  bool paused = false;
  std::uint32_t active_runs = 0;
  std::optional<std::string> error;

  bool operator==(const SidecarStatus&) const = default;
};

struct TodayStats {
  std::uint32_t total_ticks = 0;
  double total_hours = 0.0;
  double current_session_hours = 0.0;
  std::uint32_t session_count = 0;
  std::unordered_map<std::string, std::uint32_t> activity_breakdown;

  bool operator==(const TodayStats&) const = default;
};

struct SessionsWithBlocksResponse {
  double tracked_minutes_today = 0.0;
  std::optional<double> leverage_ratio;
  double total_cost_usd = 0.0;  // written as null only when not finite
  bool has_unpriced_usage = false;
  std::vector<SessionWithBlocks> sessions;
  std::string generated_at;

  bool operator==(const SessionsWithBlocksResponse&) const = default;
};

template <>
struct JsonRecord<SidecarStatus> {
  using S = SidecarStatus;
  static constexpr std::string_view name = "SidecarStatus";
  static constexpr std::tuple fields{
      json_field<&S::running>("running"),
      json_field<&S::authenticated>("authenticated"),
      json_field<&S::paused>("paused"),
      json_field<&S::active_runs>("active_runs"),
      json_field<&S::error>("error"),
  };
};

template <>
struct JsonRecord<TodayStats> {
  using S = TodayStats;
  static constexpr std::string_view name = "TodayStats";
  static constexpr std::tuple fields{
      json_field<&S::total_ticks>("total_ticks"),
      json_field<&S::total_hours>("total_hours"),
      json_field<&S::current_session_hours>("current_session_hours"),
      json_field<&S::session_count>("session_count"),
      json_field<&S::activity_breakdown>("activity_breakdown"),
  };
};

template <>
struct JsonRecord<SessionsWithBlocksResponse> {
  using S = SessionsWithBlocksResponse;
  static constexpr std::string_view name = "SessionsWithBlocksResponse";
  static constexpr std::tuple fields{
      json_field<&S::tracked_minutes_today>("tracked_minutes_today"),
      json_field<&S::leverage_ratio>("leverage_ratio"),
      json_field<&S::total_cost_usd>("total_cost_usd"),
      json_field<&S::has_unpriced_usage>("has_unpriced_usage"),
      json_field<&S::sessions>("sessions"),
      json_field<&S::generated_at>("generated_at"),
  };
};

// The copies themselves, for a caller that already holds the lock.
SidecarStatus copy_status(const SidecarState& state);
TodayStats copy_today_stats(const SidecarState& state);
std::vector<DayActivityRun> copy_day_activity(const SidecarState& state);
std::vector<LocalStreamSummary> copy_stream_summaries(const SidecarState& state);
SessionsWithBlocksResponse copy_sessions(const SidecarState& state);
// The cost total and the unpriced flag, from the copied sessions.
void complete_sessions_response(SessionsWithBlocksResponse& response);

asio::awaitable<SidecarStatus> status_snapshot(SharedSidecarState& state);

}  // namespace fw
