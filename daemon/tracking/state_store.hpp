#pragma once
// Today's figures on disk, so that they outlive a restart of the daemon
// (every sign-in and sign-out restarts it) and a crash.
//
// The file is replaced whole through a temporary file and a rename, so a
// reader sees the old or the new text, never part of one. The application
// starts the next copy of the daemon 500 ms after telling the old one to
// stop, without waiting for it: each copy holds an exclusive lock on a
// lock file beside the state while it runs, and a starting copy waits for
// the old one's lock before it reads the state, so it never starts from
// figures older than the old copy's last save.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tracking/tracking_day.hpp"
#include "util/result.hpp"

namespace fw::daemon {

// $XDG_DATA_HOME/ferrowatch when XDG_DATA_HOME is an absolute path, else
// ~/.local/share/ferrowatch.
Result<std::filesystem::path> state_dir();

class StateStore {
 public:
  using Log = std::function<void(std::string_view)>;

  StateStore(std::filesystem::path dir, Log log);
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  const std::filesystem::path& state_path() const { return state_path_; }

  // Creates the folder (mode 0700) when missing and takes the lock,
  // waiting up to `wait` for another copy to let go of it. Returns whether
  // the lock is held; without it the state is still read and written.
  bool acquire(std::chrono::milliseconds wait);

  // The saved day; none when there is none. A file that does not read as a
  // day is renamed aside (".corrupt-<ms>" appended) with a log line.
  std::optional<TrackingDay> load();

  // Replaces the file when the day differs from what was last saved.
  Result<void> save(const TrackingDay& day);

  // The clock has gone back from the saved day `date` to `today`: the file
  // is renamed aside (".later-day-<ms>" appended) with a log line, so that
  // today's first save does not put an empty day over it.
  void set_aside_later_day(const std::string& date, const std::string& today);

 private:
  void set_aside(const std::string& reason);
  // The path the file was moved to, or the system's text.
  Result<std::filesystem::path> move_aside(std::string_view tag);

  std::filesystem::path dir_;
  std::filesystem::path state_path_;
  std::filesystem::path lock_path_;
  Log log_;
  int lock_fd_ = -1;
  std::optional<std::string> saved_text_;
};

}  // namespace fw::daemon
