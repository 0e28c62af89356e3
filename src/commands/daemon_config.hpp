#pragma once
// The tracking daemon's settings, ~/.config/ferrowatch/daemon-config.json.
// The application never interprets them: it reads the file for the settings
// page and rewrites it from what the page sends.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

struct WatchTargetConfig {
  bool enabled = false;

  bool operator==(const WatchTargetConfig&) const = default;
};

struct DaemonConfig {
  std::unordered_map<std::string, WatchTargetConfig> watch_targets;  // by tool id
  std::vector<std::string> excluded_folders;
  std::uint32_t idle_timeout_minutes = 0;
  bool debug = false;

  bool operator==(const DaemonConfig&) const = default;
};

template <>
struct JsonRecord<WatchTargetConfig> {
  static constexpr std::string_view name = "WatchTargetConfig";
  static constexpr std::tuple fields{json_field<&WatchTargetConfig::enabled>("enabled")};
};

template <>
struct JsonRecord<DaemonConfig> {
  static constexpr std::string_view name = "DaemonConfig";
  static constexpr std::tuple fields{
      json_field<&DaemonConfig::watch_targets>("watch_targets"),
      json_field<&DaemonConfig::excluded_folders>("excluded_folders"),
      json_field<&DaemonConfig::idle_timeout_minutes>("idle_timeout_minutes"),
      json_field<&DaemonConfig::debug>("debug"),
  };
};

// Every field required; `idle_timeout_minutes` only an integer from 0 to
// 4294967295; unknown keys skipped; the array forms accepted (four elements,
// and one boolean per target). From text a repeated field is refused; a
// repeated tool id keeps its later entry.
Result<DaemonConfig> daemon_config_from_str(std::string_view text);
// From an already parsed value, which saw only the last occurrence of a key.
Result<DaemonConfig> daemon_config_from_value(const nlohmann::json& value);

// The file's text: two-space indented, fields in declared order, no final
// line break.
std::string daemon_config_to_string(const DaemonConfig& config);

// ~/.config/ferrowatch/daemon-config.json; fails only with "No home directory".
Result<std::filesystem::path> daemon_config_path();

// Reads the file at `path`: "Failed to read config: {}" when it cannot be
// read as UTF-8 text (absent included), "Failed to parse config: {}" when it
// is not a valid `DaemonConfig`.
Result<DaemonConfig> read_daemon_config(const std::filesystem::path& path);

// Replaces the file at `path` atomically with the indented text. An
// existing file keeps its mode and a symbolic link at `path` (as dotfile
// managers make) stays, the file it points to being the one replaced; a
// new file gets mode 0666 less the file-creation mask. A missing folder is
// made (0700, as the sign-in makes it). A text above 1 MiB, which the next
// read would refuse, is not written. "Failed to write config: {}" when the
// text is too large, the folder cannot be made or the write fails.
Result<void> write_daemon_config(const std::filesystem::path& path, const DaemonConfig& config);

}  // namespace fw
