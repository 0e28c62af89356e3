#pragma once
// Things that are not regular files, put where the application's own files
// belong, and a guard that ends a test which blocks on one.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fw::test_support {

enum class SpecialFile { fifo, link_to_fifo, directory, device, socket };

std::vector<SpecialFile> all_special_files();
std::string special_file_name(SpecialFile kind);
void PrintTo(SpecialFile kind, std::ostream* out);
// Names the rows of a table over all_special_files().
std::string special_file_row_name(const ::testing::TestParamInfo<SpecialFile>& row);

// Puts `kind` at `path`; a link's FIFO lies beside `path`; a socket is
// bound and closed, so nobody listens on it. Returns why it could not when
// the system refuses (a device node needs the privilege to make one, a
// socket's path has a length limit), so that the caller can skip.
std::optional<std::string> make_special_file(SpecialFile kind, const std::filesystem::path& path);

// What stands at a path, and at the end of its links, by identity: a
// replaced file gets another inode.
struct FileIdentity {
  bool exists = false;
  mode_t type = 0;  // S_IFMT bits of the entry itself
  ino_t inode = 0;
  mode_t final_type = 0;  // of what the links lead to
  ino_t final_inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity file_identity(const std::filesystem::path& path);

// Ends the test process with "<what> did not end within <seconds> s" when
// it still runs after `seconds`, and its children with it (a server a test
// started holds the test's output open): a fault that blocks in open() or
// read() then fails the run instead of hanging it.
class HangGuard {
 public:
  explicit HangGuard(std::string what, std::chrono::seconds deadline = std::chrono::seconds(20));
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace fw::test_support
