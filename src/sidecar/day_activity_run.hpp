#pragma once
// One entry of the daemon's list of today's activity runs (the
// "day_activity" member of a "statusUpdate").

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

struct DayActivityRun {
  std::string tool;
  std::string start_time;
  std::string end_time;  // also for a run that is still active
  std::string activity_type;
  std::uint32_t tick_count = 0;
  std::string status;

  bool operator==(const DayActivityRun&) const = default;
};

template <>
struct JsonRecord<DayActivityRun> {
  static constexpr std::string_view name = "DayActivityRun";
  static constexpr std::tuple fields{
      json_field<&DayActivityRun::tool>("tool"),
      json_field<&DayActivityRun::start_time>("start_time"),
      json_field<&DayActivityRun::end_time>("end_time"),
      json_field<&DayActivityRun::activity_type>("activity_type"),
      json_field<&DayActivityRun::tick_count>("tick_count"),
      json_field<&DayActivityRun::status>("status"),
  };
};

Result<DayActivityRun> day_activity_run_from_value(const nlohmann::json& value);

void write_json(std::string& out, const DayActivityRun& run);
void write_json(std::string& out, const std::vector<DayActivityRun>& runs);

}  // namespace fw
