/*
 * Reads and writes DayActivityRun records, and lists of them, by handing each to the generic JSON
 * codec that the header's field table drives.
 */
#include "sidecar/day_activity_run.hpp"

namespace fw {

Result<DayActivityRun> day_activity_run_from_value(const nlohmann::json& value) {
  return json_from_value<DayActivityRun>(value);
}

void write_json(std::string& out, const DayActivityRun& run) {
  JsonCodec<DayActivityRun>::write(out, run);
}

void write_json(std::string& out, const std::vector<DayActivityRun>& runs) {
  JsonCodec<std::vector<DayActivityRun>>::write(out, runs);
}

}  // namespace fw
