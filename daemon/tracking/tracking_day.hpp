#pragma once
// Today's tracked time as the daemon keeps it, in memory and in its state
// file. Instants are milliseconds since the Unix epoch.
//
// A session is a run of development time that no pause longer than the
// idle time-out interrupts; a stretch is the time of one session spent in
// one application, from the first counted moment to the last (time in
// other applications in between is not counted but does not end it).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw::daemon {

struct Stretch {
  std::string app_key;   // see AppIdentity
  std::string app_name;  // display name
  std::optional<std::string> bundle_id;
  std::string activity_type;
  std::int64_t started_ms = 0;
  std::int64_t ended_ms = 0;   // end of the last counted interval
  std::int64_t active_ms = 0;  // counted time, at most ended - started
  std::uint32_t ticks = 0;     // counted intervals

  bool operator==(const Stretch&) const = default;
};

struct Session {
  std::int64_t started_ms = 0;
  std::int64_t last_active_ms = 0;  // end of its last counted interval
  bool ended = false;               // the idle time-out passed, or the day ended
  std::vector<Stretch> stretches;   // in time order; never empty

  bool operator==(const Session&) const = default;
};

// The last "windowFocus" seen: the time up to the next one is counted for
// `identity` when `counting` held.
struct FocusMemo {
  std::int64_t at_ms = 0;
  std::string app_name;
  std::optional<std::string> bundle_id;
  bool is_dev_tool = false;
  bool counting = false;  // a development tool, the user not idle, tracking not paused

  bool operator==(const FocusMemo&) const = default;
};

struct TrackingDay {
  std::uint32_t format = 1;
  std::string date;  // local "YYYY-MM-DD"; empty before the first day began
  std::optional<FocusMemo> last_focus;
  std::vector<Session> sessions;  // in time order

  bool operator==(const TrackingDay&) const = default;
};

// Reads the state file's text strictly (a repeated key, a missing field or
// a wrong kind fails) and checks that the figures hang together.
Result<TrackingDay> tracking_day_from_text(std::string_view text);
std::string tracking_day_to_text(const TrackingDay& day);

// The day's counted time, every session's stretches together.
std::int64_t counted_ms(const TrackingDay& day);
// The latest instant the day records (its last notification or the end of
// its last session); how far a copy of the day had got when it was saved.
std::int64_t last_instant(const TrackingDay& day);

}  // namespace fw::daemon

namespace fw {

template <>
struct JsonRecord<daemon::Stretch> {
  using S = daemon::Stretch;
  static constexpr std::string_view name = "Stretch";
  static constexpr std::tuple fields{
      json_field<&S::app_key>("app_key"),
      json_field<&S::app_name>("app_name"),
      json_field<&S::bundle_id>("bundle_id"),
      json_field<&S::activity_type>("activity_type"),
      json_field<&S::started_ms>("started_ms"),
      json_field<&S::ended_ms>("ended_ms"),
      json_field<&S::active_ms>("active_ms"),
      json_field<&S::ticks>("ticks"),
  };
};

template <>
struct JsonRecord<daemon::Session> {
  using S = daemon::Session;
  static constexpr std::string_view name = "Session";
  static constexpr std::tuple fields{
      json_field<&S::started_ms>("started_ms"),
      json_field<&S::last_active_ms>("last_active_ms"),
      json_field<&S::ended>("ended"),
      json_field<&S::stretches>("stretches"),
  };
};

template <>
struct JsonRecord<daemon::FocusMemo> {
  using F = daemon::FocusMemo;
  static constexpr std::string_view name = "FocusMemo";
  static constexpr std::tuple fields{
      json_field<&F::at_ms>("at_ms"),
      json_field<&F::app_name>("app_name"),
      json_field<&F::bundle_id>("bundle_id"),
      json_field<&F::is_dev_tool>("is_dev_tool"),
      json_field<&F::counting>("counting"),
  };
};

template <>
struct JsonRecord<daemon::TrackingDay> {
  using D = daemon::TrackingDay;
  static constexpr std::string_view name = "TrackingDay";
  static constexpr std::tuple fields{
      json_field<&D::format>("format"),
      json_field<&D::date>("date"),
      json_field<&D::last_focus>("last_focus"),
      json_field<&D::sessions>("sessions"),
  };
};

}  // namespace fw
