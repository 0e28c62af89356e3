/*
 * Reads whole files and replaces files in one step using POSIX calls. read_utf8_file reads a
 * descriptor to its end and then checks the bytes as UTF-8. replace_file creates a new name beside
 * the target with O_EXCL, writes, syncs and closes that file, and renames it over the target,
 * removing it when any step fails. Fd closes descriptors when they go out of scope, and
 * temporary_name supplies the candidate names.
 */
#include "commands/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

#include "util/utf8.hpp"

namespace fw {
namespace {

// Turns an errno value into the system's message used for every failure text here.
std::string system_text(int error) { return std::system_category().message(error); }

// Closes the descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Unlike reset, this returns close's result so that replace_file can report a failed close; the
  // descriptor is marked closed either way.
  int release_and_close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void reset() {
    // A negative value means nothing is held, so a second reset or the destructor after it closes
    // nothing again.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

Result<void> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      // An interrupted write is retried, and a partial write loops on with the unwritten rest.
      if (errno == EINTR) continue;
      return fail(system_text(errno));
    }
    // A zero-byte write would loop forever, so it is reported as an I/O error.
    if (n == 0) return fail(system_text(EIO));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return success();
}

// A name beside the target that no other writer picks: the target's name,
// the process id and a random part.
std::filesystem::path temporary_name(const std::filesystem::path& path) {
  // The counter differs between calls in one process and the per-thread generator between threads
  // and processes; their XOR forms the last part, as in .cli.json.<pid>.<number>.tmp for cli.json.
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = ".";
  name += path.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += '.';
  name += std::to_string(counter.fetch_add(1) ^ static_cast<unsigned>(random()));
  name += ".tmp";
  return path.parent_path() / name;
}

}  // namespace

bool path_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // The failure text is the system's text alone, without the path.
  if (fd.get() < 0) return fail(system_text(errno));
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(system_text(errno));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  // The check runs once on the whole text, so a multi-byte character split across two 8192-byte
  // reads is still accepted.
  if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
  return text;
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view text, mode_t mode) {
  std::filesystem::path temporary;
  int fd = -1;
  // Up to 16 names are tried; only EEXIST, another file holding the name, moves on to the next
  // one, and any other open error ends at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporary_name(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return fail(system_text(errno));
  }
  if (fd < 0) return fail(system_text(EEXIST));
  Fd file(fd);
  // Closes before unlinking and reports the errno captured at the call, since close and unlink may
  // change errno.
  auto undo = [&](int error) {
    file.reset();
    ::unlink(temporary.c_str());
    return fail(system_text(error));
  };
  // write_all's Result already carries its failure text, so it is returned as is instead of going
  // through undo.
  if (auto written = write_all(file.get(), text); !written) {
    file.reset();
    ::unlink(temporary.c_str());
    return written;
  }
  // The data must be on disk before the name points at it, or a crash
  // right after the rename could leave an empty file.
  if (::fsync(file.get()) != 0) return undo(errno);
  // close can report a deferred write error, so it is checked before the name is switched.
  if (file.release_and_close() != 0) return undo(errno);
  // If the rename fails the target is untouched and the new file is removed.
  if (::rename(temporary.c_str(), path.c_str()) != 0) return undo(errno);
  return success();
}

}  // namespace fw
