#pragma once
// The credential file ~/.config/ferrowatch/cli.json: a JSON object whose
// key "auth_state" holds the text of an `AuthState` as a JSON string. Other
// top-level keys belong to other programs and are carried over on rewrite.
// Nothing is cached: every question reads the file again.

#include <filesystem>
#include <optional>
#include <string_view>

#include "commands/auth_state.hpp"
#include "util/result.hpp"

namespace fw {

// ~/.config/ferrowatch/cli.json; fails only with "No home directory".
Result<std::filesystem::path> cli_json_path();

// The usable sign-in stored at `path`: none when there is no file, when
// "auth_state" is absent, not a string or not a valid `AuthState`, or when
// its API key is empty. Fails with "Failed to read cli.json: {}" (not
// readable as UTF-8 text) or "Failed to parse cli.json: {}" (not one JSON
// object).
Result<std::optional<AuthState>> read_stored_auth_state(const std::filesystem::path& path);

// Writes `auth_state_text` under "auth_state" in the credential file,
// keeping its other top-level keys (an unreadable or invalid file is
// replaced; one larger than 1 MiB is left as it is and refused with "Failed
// to read cli.json: {}"), creating the folder (0700) when missing. The file
// is replaced atomically and readable and writable by its owner only; a
// text above 1 MiB is refused. Failure texts: "No home directory", "No
// parent directory", "Failed to read cli.json: {}", "Failed to create
// config dir: {}", "Serialize error: {}", "Failed to write cli.json: {}".
Result<void> store_auth_state(std::string_view auth_state_text);

// Removes the temporary files a save of the credential file leaves when
// the process is killed before it renames them; they may hold a key. Only
// names of the save's own pattern (".cli.json.<pid>.<n>.tmp") are removed.
// Silent: without a home or a folder there is nothing to remove.
void remove_leftover_credential_files();

}  // namespace fw
