#include "commands/cli_json.hpp"

#include <exception>

#include <nlohmann/json.hpp>

#include "files/home_dir.hpp"
#include "files/text_file.hpp"
#include "util/json_indent.hpp"
#include "util/json_text_reader.hpp"

namespace fw {
namespace {

// One JSON object of string keys and any values; a repeated top-level key
// keeps its last occurrence.
Result<nlohmann::json> parse_object(std::string_view text) {
  nlohmann::json value;
  std::string failure;
  if (!json_parse_text(text, json_generic_shape, value, failure)) return fail(std::move(failure));
  if (!value.is_object()) {
    return fail(json_invalid_type(value, "a map"));
  }
  return value;
}

}  // namespace

Result<std::filesystem::path> cli_json_path() {
  auto dir = ferrowatch_config_dir();
  if (!dir) return std::move(dir).take_error();
  return *dir / "cli.json";
}

Result<std::optional<AuthState>> read_stored_auth_state(const std::filesystem::path& path) {
  if (!path_exists(path)) return std::optional<AuthState>{};
  auto text = read_utf8_file(path, SizeLimit::settings_file);
  if (!text) return fail("Failed to read cli.json: " + text.error());
  auto object = parse_object(*text);
  if (!object) return fail("Failed to parse cli.json: " + object.error());
  const auto found = object->find("auth_state");
  if (found == object->end() || !found->is_string()) return std::optional<AuthState>{};
  auto state = auth_state_from_str(found->get_ref<const std::string&>());
  if (!state || state->api_key.empty()) return std::optional<AuthState>{};
  return std::optional<AuthState>(std::move(*state));
}

Result<void> store_auth_state(std::string_view auth_state_text) {
  nlohmann::json file = nlohmann::json::object();
  auto path = cli_json_path();
  if (!path) return std::move(path).take_error();
  if (path_exists(*path)) {
    // An unreadable or invalid file is replaced by one holding only the
    // sign-in; one too large to read may hold anything, and stays.
    if (auto text = read_utf8_file(*path, SizeLimit::settings_file)) {
      if (auto object = parse_object(*text)) file = std::move(*object);
    } else if (exceeds_settings_file_size(*path)) {
      return fail("Failed to read cli.json: " + text.error());
    }
  }
  file["auth_state"] = std::string(auth_state_text);

  const std::filesystem::path folder = path->parent_path();
  if (folder.empty()) return fail("No parent directory");
  // The folder holds the key: made private, like every folder made on the way.
  if (auto made = make_private_folders(folder); !made) return fail("Failed to create config dir: " + made.error());

  std::string text;
  try {
    text = json_indent(file.dump());
  } catch (const std::exception& e) {
    return fail(std::string("Serialize error: ") + e.what());
  }
  if (auto fits = check_settings_file_size(*path, text); !fits) return fail("Failed to write cli.json: " + fits.error());
  if (auto written = replace_private_file(*path, text); !written) {
    return fail("Failed to write cli.json: " + written.error());
  }
  return success();
}

void remove_leftover_credential_files() {
  if (auto path = cli_json_path()) remove_leftover_temporary_files(*path);
}

}  // namespace fw
