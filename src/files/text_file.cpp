#include "files/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <system_error>

#include "util/system_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"
#include "util/write_all.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view temporary_suffix = ".tmp";

std::string too_large_text(const fs::path& path) { return path.string() + " is larger than 1 MiB"; }

// Why an open of `path` failed with `error`: a file of another kind there
// is named as such (open(2) answers ENXIO for a socket, and for a FIFO
// opened to write without a reader), anything else by the system's text.
Error open_failure(const fs::path& path, int error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return not_regular_file(path);
  return fail(system_error_text(error));
}

// The errno a write in place would meet for want of permission; 0 when
// none. The kernel lets root write any file, so for root the owner's write
// bit decides: a file its owner made read-only stays read-only for root too.
int write_denied(const fs::path& path, const struct stat& st) {
  if (::geteuid() == 0) return (st.st_mode & S_IWUSR) != 0 ? 0 : EACCES;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The mode of the file a replacement would write over (links followed), or
// none when nothing stands at `target`. Fails when that is no regular file
// (`named` is the path the caller was given) or the user may not write it.
Result<std::optional<mode_t>> replaced_file_mode(const fs::path& target, const fs::path& named) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return std::optional<mode_t>{};
  if (!S_ISREG(st.st_mode)) return not_regular_file(named);
  if (const int error = write_denied(target, st); error != 0) return fail(system_error_text(error));
  return std::optional<mode_t>(st.st_mode & 07777);
}

// A name beside the target that no other writer picks: the target's name,
// the process id and a random part.
fs::path temporary_name(const fs::path& path) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = ".";
  name += path.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += '.';
  name += std::to_string(counter.fetch_add(1) ^ static_cast<unsigned>(random()));
  name += temporary_suffix;
  return path.parent_path() / name;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether `name` is one temporary_name makes for a file named `target`,
// by a process other than `saving`.
bool is_temporary_name_of(std::string_view name, std::string_view target, std::optional<pid_t> saving) {
  const std::string head = "." + std::string(target) + ".";
  // In ".cli.json.tmp" the head and the suffix overlap.
  if (name.size() < head.size() + temporary_suffix.size() || !name.starts_with(head) ||
      !name.ends_with(temporary_suffix)) {
    return false;
  }
  name.remove_prefix(head.size());
  name.remove_suffix(temporary_suffix.size());
  const auto dot = name.find('.');
  if (dot == std::string_view::npos || !all_digits(name.substr(0, dot)) || !all_digits(name.substr(dot + 1))) {
    return false;
  }
  return !saving || name.substr(0, dot) != std::to_string(*saving);
}

// The file a chain of symbolic links at `path` ends at, or `path` itself
// when it is no link; that file need not exist yet. A relative link is
// read from the folder of the link.
Result<fs::path> final_target(const fs::path& path) {
  constexpr int max_links = 40;  // as the kernel's own limit for one look-up
  fs::path at = path;
  for (int followed = 0; followed <= max_links; ++followed) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::error_code ec;
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) return fail(ec.message());
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return fail(system_error_text(ELOOP));
}

// Writes `text` beside `target` and renames it over `target`. The new file
// is created with `create_mode` (less the file-creation mask) and then,
// when `exact_mode` is set, given exactly that mode.
Result<void> write_and_rename(const fs::path& target, std::string_view text, mode_t create_mode,
                              std::optional<mode_t> exact_mode) {
  fs::path temporary;
  UniqueFd file;
  for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
    temporary = temporary_name(target);
    file.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode));
    if (!file.valid() && errno != EEXIST) return fail(system_error_text(errno));
  }
  if (!file.valid()) return fail(system_error_text(EEXIST));
  auto undo = [&](int error) {
    file.reset();
    ::unlink(temporary.c_str());
    return fail(system_error_text(error));
  };
  if (exact_mode && ::fchmod(file.get(), *exact_mode) != 0) return undo(errno);
  if (const int error = write_all(file.get(), text); error != 0) return undo(error);
  // The data must be on disk before the name points at it, or a crash
  // right after the rename could leave an empty file.
  if (::fsync(file.get()) != 0) return undo(errno);
  if (file.close() != 0) return undo(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return undo(errno);
  return success();
}

}  // namespace

std::string not_regular_text(const fs::path& path) { return path.string() + " is not a regular file"; }

Error not_regular_file(const fs::path& path) { return fail(not_regular_text(path), ErrorKind::not_regular_file); }

bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Result<UniqueFd> open_regular_file(const fs::path& path, int flags, mode_t create_mode) {
  // O_NOCTTY: a terminal opened here must not become the process's
  // controlling terminal.
  UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, create_mode));
  if (!fd.valid()) return open_failure(path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(system_error_text(errno));
  if (!S_ISREG(st.st_mode)) return not_regular_file(path);
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return fail(system_error_text(errno));
  return fd;
}

Result<std::string> read_regular_file(const fs::path& path, SizeLimit limit) {
  auto fd = open_regular_file(path, O_RDONLY);
  if (!fd) return std::move(fd).take_error();
  const std::size_t most =
      limit == SizeLimit::settings_file ? SETTINGS_FILE_SIZE_LIMIT : std::numeric_limits<std::size_t>::max();
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return fail(system_error_text(errno));
  if (static_cast<std::uintmax_t>(st.st_size) > most) return fail(too_large_text(path));
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd->get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(system_error_text(errno));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // A file that grows while it is read.
    if (text.size() > most) return fail(too_large_text(path));
  }
  return text;
}

Result<std::string> read_utf8_file(const fs::path& path, SizeLimit limit) {
  auto text = read_regular_file(path, limit);
  if (text && !is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  return text;
}

Result<void> make_private_folders(const fs::path& dir) {
  fs::path at;
  for (const auto& part : dir) {
    at /= part;
    if (::mkdir(at.c_str(), S_IRWXU) != 0 && errno != EEXIST) return fail(system_error_text(errno));
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return fail(system_error_text(errno));
  if (!S_ISDIR(st.st_mode)) return fail(system_error_text(EEXIST));
  return success();
}

Result<void> replace_user_file(const fs::path& path, std::string_view text, mode_t new_file_mode) {
  auto target = final_target(path);
  if (!target) return std::move(target).take_error();
  auto old_mode = replaced_file_mode(*target, path);
  if (!old_mode) return std::move(old_mode).take_error();
  if (*old_mode) {
    // Created private and given the old file's mode before any text goes
    // in, so that nobody the old mode kept out can open it meanwhile.
    return write_and_rename(*target, text, S_IRUSR | S_IWUSR, **old_mode);
  }
  return write_and_rename(*target, text, new_file_mode, std::nullopt);
}

Result<void> replace_private_file(const fs::path& path, std::string_view text) {
  constexpr mode_t owner_read_write = S_IRUSR | S_IWUSR;
  if (auto old_mode = replaced_file_mode(path, path); !old_mode) return std::move(old_mode).take_error();
  return write_and_rename(path, text, owner_read_write, owner_read_write);
}

Result<void> check_settings_file_size(const fs::path& path, std::string_view text) {
  if (text.size() > SETTINGS_FILE_SIZE_LIMIT) return fail(path.string() + " would be larger than 1 MiB");
  return success();
}

bool exceeds_settings_file_size(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > SETTINGS_FILE_SIZE_LIMIT;
}

void remove_leftover_temporary_files(const fs::path& path, std::optional<pid_t> saving) {
  const std::string target = path.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (is_temporary_name_of(it->path().filename().string(), target, saving)) ::unlink(it->path().c_str());
  }
}

}  // namespace fw
