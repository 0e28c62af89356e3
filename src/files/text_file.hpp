#pragma once
// Whole-file reads and crash-safe replacement for the credential and
// settings files. Failure texts are the system's own error texts.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace fw {

// No settings or credential file comes near this size: a bigger one is
// refused with "<path> is larger than 1 MiB" before it is read, rather than
// held in memory whole.
inline constexpr std::size_t SETTINGS_FILE_SIZE_LIMIT = std::size_t{1} << 20;

enum class SizeLimit { none, settings_file };

// A settings or credential file is never written larger than the readers
// take it: refuses a text above the limit with "<path> would be larger than
// 1 MiB", so that nothing is saved that the next read would refuse.
Result<void> check_settings_file_size(const std::filesystem::path& path, std::string_view text);

// Whether the file at `path` (links followed) is now larger than the
// readers take a settings file.
bool exceeds_settings_file_size(const std::filesystem::path& path);

// True when the path's metadata can be read (links followed).
bool path_exists(const std::filesystem::path& path);

// "<path> is not a regular file": the refusal of a file of another kind.
std::string not_regular_text(const std::filesystem::path& path);

// That refusal as an error of kind not_regular_file.
Error not_regular_file(const std::filesystem::path& path);

// Opens a file that is read or written in place (links followed). The
// open cannot wait: a FIFO without a writer or a device would hold the
// thread in open() or read() for good. Anything but a regular file is
// refused with not_regular_file, also where the open itself fails on one
// (a socket, a FIFO opened for writing without a reader). The descriptor
// is handed back in blocking mode.
Result<UniqueFd> open_regular_file(const std::filesystem::path& path, int flags, mode_t create_mode = 0);

// The whole regular file, as it is.
Result<std::string> read_regular_file(const std::filesystem::path& path, SizeLimit limit = SizeLimit::none);

// The whole regular file, which must be valid UTF-8.
Result<std::string> read_utf8_file(const std::filesystem::path& path, SizeLimit limit = SizeLimit::none);

// mkdir -p whose new folders are private to the user (0700, as the XDG
// base directory rules ask); folders that exist are left as they are. Fails
// when a folder cannot be made or a file stands in the place of `dir`.
Result<void> make_private_folders(const std::filesystem::path& dir);

// Both replacements write `text` to a new file in the folder of the file
// they replace and rename it over that file, so that a crash leaves either
// the old or the new content, never part of it. A missing folder is an
// error (nothing is created). What they would write over must be a regular
// file ("<path> is not a regular file") that the user may write in place
// ("Permission denied"): a rename would otherwise replace a FIFO, a device
// or a file its owner made read-only.

// A file the user may look after: a symbolic link at `path` is kept and
// the file it points to (through any chain of links) is replaced; an
// existing file keeps its mode; a new file gets `new_file_mode` less the
// process's file-creation mask.
Result<void> replace_user_file(const std::filesystem::path& path, std::string_view text, mode_t new_file_mode);

// A file only its owner may read and write: always mode 0600, whatever the
// file-creation mask or an earlier file's mode. `path` itself is replaced,
// so a symbolic link there becomes a plain file and nothing is written
// where it pointed.
Result<void> replace_private_file(const std::filesystem::path& path, std::string_view text);

// Removes what a replacement of `path` leaves behind when the process is
// killed between writing the new file and renaming it: the files in the
// folder of `path` named like the replacements' temporary files,
// ".<name>.<pid>.<number>.tmp". Nothing else is touched; failures are
// ignored (a file that cannot be removed stays). Files of the process
// `saving` are a replacement under way and stay as well.
void remove_leftover_temporary_files(const std::filesystem::path& path,
                                     std::optional<pid_t> saving = std::nullopt);

}  // namespace fw
