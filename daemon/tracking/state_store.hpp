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
//
// A day that has to be kept when the tracked day moves on (one after
// today, after the clock was set back) is set aside: its file is renamed to
// "tracking-day.json.<tag>-<ms>". When that rename fails, the file is held
// where it stands and never saved over: the tracked day is saved beside it
// in "tracking-day.json.today" instead, which is read first at the next
// start, and the move is tried again before every save.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracking/set_aside_days.hpp"
#include "tracking/tracking_day.hpp"
#include "util/result.hpp"

namespace fw::daemon {

// $XDG_DATA_HOME/ferrowatch when XDG_DATA_HOME is an absolute path, else
// ~/.local/share/ferrowatch.
Result<std::filesystem::path> state_dir();

// What the store asks of the system. Tests hand in their own clock, and
// writes and renames that fail as on a full disk or in a read-only folder.
struct StoreSystem {
  std::function<std::int64_t()> now_ms;  // the <ms> of the names of files set aside
  std::function<Result<void>(const std::filesystem::path&, std::string_view)> replace_file;
  std::function<Result<void>(const std::filesystem::path& from, const std::filesystem::path& to)> rename_file;
};
StoreSystem default_store_system();

// A day found in a file set aside, and that file.
struct SetAsideDay {
  std::filesystem::path path;
  TrackingDay day;
};

class StateStore {
 public:
  using Log = std::function<void(std::string_view)>;

  StateStore(std::filesystem::path dir, Log log, StoreSystem system = default_store_system());
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  const std::filesystem::path& state_path() const { return state_path_; }
  const std::filesystem::path& beside_path() const { return beside_path_; }

  // Creates the folder (mode 0700) when missing and takes the lock,
  // waiting up to `wait` for another copy to let go of it. Returns whether
  // the lock is held; without it the state is still read and written.
  bool acquire(std::chrono::milliseconds wait);

  // The saved day; none when there is none. A file that does not read as a
  // day is renamed aside (".corrupt-<ms>" appended) with a log line. When
  // "tracking-day.json.today" is there too, one of the two was held while
  // the other was saved: the tracked day is the later of them that `today`
  // has reached (the earlier when neither has), and the other stays held,
  // to be set aside as "later-day" when it is after that day, else as
  // "wrong-date".
  std::optional<TrackingDay> load(const std::string& today);

  // Tries the moves of held files again, then saves the day, when it
  // differs from what was last saved, into the state file, or beside it
  // while the state file is held.
  Result<void> save(const TrackingDay& day);

  // Counted time of `date` that the disk holds: that of the last save or
  // load when it was of that date, else 0.
  std::int64_t saved_counted_ms(const std::string& date) const;

  // Moves the file that holds `day` (as last saved) aside under `tag`, with
  // the log line "State file <file> holds <date><why>" and what came of it.
  // A file that cannot be moved is held. Nothing is moved when no save of
  // that day reached the disk.
  void set_aside(const TrackingDay& day, std::string_view tag, std::string_view why);

  // Whether a day after `date` is set aside as "later-day" (or held to be).
  bool later_day_after(const std::string& date) const;

  // The newest day of `date` set aside as "later-day" (the one that had got
  // furthest), which then becomes the tracked day's file: renamed to the
  // state file, or, while that is held, removed at the next save.
  std::optional<SetAsideDay> take_up(const std::string& date);

 private:
  struct Held {
    std::filesystem::path path;
    std::string tag;
  };
  struct Saved {
    std::string text;
    std::string date;
    std::int64_t counted_ms = 0;
  };

  // The text of the day read into `day`; none when there is no file or it
  // was unreadable (then set aside).
  std::optional<Saved> read_day(const std::filesystem::path& path, TrackingDay& day);
  // The days set aside as "later-day", held ones included.
  std::vector<SetAsideFile> later_days() const;
  void set_aside_unreadable(const std::filesystem::path& path, const std::string& reason);
  // The path the file was moved to, or the system's text.
  Result<std::filesystem::path> move_aside(const std::filesystem::path& file, std::string_view tag);
  bool is_held(const std::filesystem::path& path) const;
  // Where the next save goes: the state file unless it is held, else the
  // file beside it unless that is held too; none then.
  std::optional<std::filesystem::path> save_file() const;
  void retry_held();
  void remove_taken_up();

  std::filesystem::path dir_;
  std::filesystem::path state_path_;
  std::filesystem::path beside_path_;
  std::filesystem::path lock_path_;
  Log log_;
  StoreSystem system_;
  int lock_fd_ = -1;
  std::filesystem::path current_;  // the file `saved_` describes
  std::optional<Saved> saved_;
  std::vector<Held> held_;
  std::optional<std::filesystem::path> taken_up_;
};

}  // namespace fw::daemon
