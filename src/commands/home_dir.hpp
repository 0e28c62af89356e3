#pragma once
// The user's home folder, looked up anew on every call: `HOME` when it is
// set and not empty, else the user database entry of the real user.

#include <filesystem>

#include "util/result.hpp"

namespace fw {

// Fails with "No home directory" when neither source gives a folder.
Result<std::filesystem::path> home_dir();

// ~/.config/ferrowatch, the folder of the credential and settings files.
Result<std::filesystem::path> ferrowatch_config_dir();

}  // namespace fw
