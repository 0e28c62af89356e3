#include "commands/daemon_config.hpp"

#include <sys/stat.h>

#include "files/home_dir.hpp"
#include "files/text_file.hpp"
#include "util/json_indent.hpp"
#include "util/json_text_reader.hpp"

namespace fw {

Result<DaemonConfig> daemon_config_from_str(std::string_view text) {
  return json_from_text<DaemonConfig>(text);
}

Result<DaemonConfig> daemon_config_from_value(const nlohmann::json& value) {
  return json_from_value<DaemonConfig>(value);
}

std::string daemon_config_to_string(const DaemonConfig& config) {
  std::string compact;
  write_json(compact, config);
  return json_indent(compact);
}

Result<std::filesystem::path> daemon_config_path() {
  auto dir = ferrowatch_config_dir();
  if (!dir) return std::move(dir).take_error();
  return *dir / "daemon-config.json";
}

Result<DaemonConfig> read_daemon_config(const std::filesystem::path& path) {
  auto text = read_utf8_file(path, SizeLimit::settings_file);
  if (!text) return fail("Failed to read config: " + text.error());
  auto config = daemon_config_from_str(*text);
  if (!config) return fail("Failed to parse config: " + config.error());
  return config;
}

Result<void> write_daemon_config(const std::filesystem::path& path, const DaemonConfig& config) {
  constexpr mode_t new_file_mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  const std::string text = daemon_config_to_string(config);
  if (auto fits = check_settings_file_size(path, text); !fits) return fail("Failed to write config: " + fits.error());
  // Saved before the first sign-in, the folder does not exist yet: made as
  // the sign-in makes it, private.
  if (auto made = make_private_folders(path.parent_path()); !made) {
    return fail("Failed to write config: " + made.error());
  }
  if (auto written = replace_user_file(path, text, new_file_mode); !written) {
    return fail("Failed to write config: " + written.error());
  }
  return success();
}

}  // namespace fw
