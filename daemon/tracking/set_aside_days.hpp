#pragma once
// The files a state file is set aside as, "<state file>.<tag>-<ms>", and
// the days they hold.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "tracking/tracking_day.hpp"

namespace fw::daemon {

std::filesystem::path set_aside_path(const std::filesystem::path& state_path, std::string_view tag,
                                     std::int64_t ms);

struct SetAsideFile {
  std::filesystem::path path;
  TrackingDay day;
  std::int64_t ms = 0;  // of its name
};

// Every file beside `state_path` set aside under `tag` that reads as a day;
// the others are left out.
std::vector<SetAsideFile> read_set_aside_days(const std::filesystem::path& state_path, std::string_view tag);

}  // namespace fw::daemon
