#pragma once
// Whole-file reads and crash-safe replacement for the credential and
// settings files. Failure texts are the system's own error texts.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

// True when the path's metadata can be read (links followed).
bool path_exists(const std::filesystem::path& path);

// The whole file, which must be valid UTF-8.
Result<std::string> read_utf8_file(const std::filesystem::path& path);

// Writes `text` to a new file in the same folder and renames it over
// `path`, so that a crash leaves either the old or the new content, never
// part of it. The new file is created with `mode` less the process's
// file-creation mask; a missing folder is an error (nothing is created).
Result<void> replace_file(const std::filesystem::path& path, std::string_view text, mode_t mode);

}  // namespace fw
