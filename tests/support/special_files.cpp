/*
 * Builds entries that are not regular files: a FIFO, a link to a FIFO, a directory, a character
 * device and a socket. It names each kind for parameterised gtest rows, reads an entry's identity
 * with lstat and stat, and runs a watchdog thread that ends the process when a test blocks.
 * Refusals from mkfifo, bind and mknod come back as text so that the caller can skip. The
 * filesystem calls for links and directories throw on failure instead.
 */
#include "support/special_files.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "support/processes.hpp"

namespace fw::test_support {
namespace {

namespace fs = std::filesystem;

std::string system_text(int error) { return std::system_category().message(error); }

std::optional<std::string> make_fifo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) return "mkfifo " + path.string() + ": " + system_text(errno);
  return std::nullopt;
}

std::optional<std::string> make_socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating NUL, so a path exactly sizeof sun_path bytes
  // long is refused too; the memcpy below copies that NUL.
  if (path.native().size() >= sizeof address.sun_path) return "too long for a socket: " + path.string();
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "socket: " + system_text(errno);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // errno is saved before close, which may overwrite it.
  const int error = errno;
  ::close(fd);
  if (bound != 0) return "bind " + path.string() + ": " + system_text(error);
  return std::nullopt;
}

}  // namespace

std::vector<SpecialFile> all_special_files() {
  return {SpecialFile::fifo, SpecialFile::link_to_fifo, SpecialFile::directory, SpecialFile::device,
          SpecialFile::socket};
}

std::string special_file_name(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::fifo: return "Fifo";
    case SpecialFile::link_to_fifo: return "LinkToFifo";
    case SpecialFile::directory: return "Directory";
    case SpecialFile::device: return "Device";
    case SpecialFile::socket: return "Socket";
  }
  // Reached only for a value outside the named cases, such as one cast from an integer.
  return "Unknown";
}

void PrintTo(SpecialFile kind, std::ostream* out) { *out << special_file_name(kind); }

std::string special_file_row_name(const ::testing::TestParamInfo<SpecialFile>& row) {
  return special_file_name(row.param);
}

std::optional<std::string> make_special_file(SpecialFile kind, const fs::path& path) {
  switch (kind) {
    case SpecialFile::fifo: return make_fifo(path);
    case SpecialFile::link_to_fifo: {
      // For example, a path ending in x.desktop gets its FIFO at x.desktop.fifo in the same
      // folder.
      const fs::path fifo = path.parent_path() / (path.filename().string() + ".fifo");
      if (auto failed = make_fifo(fifo)) return failed;
      // The link's target is the bare file name, a relative target resolved against the link's own
      // folder.
      fs::create_symlink(fifo.filename(), path);
      return std::nullopt;
    }
    // create_directory throws on failure rather than returning a message.
    case SpecialFile::directory: fs::create_directory(path); return std::nullopt;
    case SpecialFile::device:
      // The numbers of /dev/null: harmless to open.
      if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        return "mknod " + path.string() + ": " + system_text(errno);
      }
      return std::nullopt;
    case SpecialFile::socket: return make_socket(path);
  }
  return "unknown kind";
}

FileIdentity file_identity(const fs::path& path) {
  FileIdentity id;
  struct stat st {};
  // A missing entry keeps every field false or zero, so two missing paths compare equal.
  if (::lstat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.type = st.st_mode & S_IFMT;
  id.inode = st.st_ino;
  // stat follows links, so for a non-link both pairs match; on a dangling link it fails and the
  // final fields stay zero.
  if (::stat(path.c_str(), &st) == 0) {
    id.final_type = st.st_mode & S_IFMT;
    id.final_inode = st.st_ino;
  }
  return id;
}

// watcher_ is declared after mutex_, ended_ and done_, so it starts only once they are
// constructed.
HangGuard::HangGuard(std::string what, std::chrono::seconds deadline)
    : watcher_([this, what = std::move(what), deadline] {
        std::unique_lock lock(mutex_);
        // The predicate form returns true once done_ is set before the deadline, and it ignores
        // spurious wakeups.
        if (ended_.wait_for(lock, deadline, [this] { return done_; })) return;
        std::cerr << what << " did not end within " << deadline.count() << " s" << std::endl;
        // _exit skips destructors and atexit handlers, so the blocked test is never unwound; 124
        // is the status the run ends with.
        for (pid_t child : child_processes()) ::kill(child, SIGKILL);
        ::_exit(124);
      }) {}

HangGuard::~HangGuard() {
  {
    // done_ is set under the mutex so that the watcher cannot test the predicate between the set
    // and the notify and then miss the wakeup.
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  ended_.notify_one();
  // The join waits for the watcher, which captures this and uses these members, before they are
  // destroyed.
  watcher_.join();
}

}  // namespace fw::test_support
