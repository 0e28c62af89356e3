#pragma once
// The user's home folder, looked up anew on every call: `HOME` when it is
// set and not empty, else the user database entry of the real user; and the
// XDG base folders, which fall back to folders in it.

#include <filesystem>
#include <optional>

#include "util/result.hpp"

namespace fw {

// Fails with "No home directory" when neither source gives a folder.
Result<std::filesystem::path> home_dir();

// ~/.config/ferrowatch, the folder of the credential and settings files.
Result<std::filesystem::path> ferrowatch_config_dir();

// The folder an XDG base directory variable names, such as XDG_RUNTIME_DIR:
// none when it is unset, empty or relative, which the XDG base directory
// rules ask to treat alike.
std::optional<std::filesystem::path> xdg_dir_from_env(const char* variable);

enum class XdgBase {
  data,    // $XDG_DATA_HOME, else ~/.local/share
  config,  // $XDG_CONFIG_HOME, else ~/.config
  cache,   // $XDG_CACHE_HOME, else ~/.cache
};

// The base folder from its variable, else the folder in the home folder.
Result<std::filesystem::path> xdg_base_dir(XdgBase base);

}  // namespace fw
