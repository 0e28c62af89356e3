/*
 * Keeps the tracked day on disk so that a restarted daemon can pick it up again. Files sit under
 * one folder: the state file, a file beside it used while the state file is held, and a lock file.
 * acquire is meant to run before load so that the previous copy's last save is seen. load picks
 * the tracked day and fills current_ and saved_, which save, set_aside and take_up then keep up to
 * date. held_ lists files whose move aside failed; they are never written over, and each save
 * retries their moves.
 */
#include "tracking/state_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "files/home_dir.hpp"
#include "files/text_file.hpp"
#include "tracking/set_aside_days.hpp"
#include "util/system_error.hpp"
#include "util/time_format.hpp"

namespace fw::daemon {

// Passes on the error of the XDG lookup; otherwise appends the folder name to the data directory.
Result<std::filesystem::path> state_dir() {
  auto data = xdg_base_dir(XdgBase::data);
  if (!data) return std::move(data).take_error();
  return *data / "ferrowatch";
}

// Real clock, whole-file replacement through replace_private_file, and POSIX rename, whose failure
// carries errno's text.
StoreSystem default_store_system() {
  return StoreSystem{
      [] { return static_cast<std::int64_t>(now_ms()); },
      [](const std::filesystem::path& path, std::string_view text) { return replace_private_file(path, text); },
      [](const std::filesystem::path& from, const std::filesystem::path& to) -> Result<void> {
        if (::rename(from.c_str(), to.c_str()) != 0) return fail(system_error_text(errno));
        return success();
      },
  };
}

// current_ starts at the state file with no saved_, so the first save always writes.
StateStore::StateStore(std::filesystem::path dir, Log log, StoreSystem system)
    : dir_(std::move(dir)),
      state_path_(dir_ / "tracking-day.json"),
      beside_path_(dir_ / "tracking-day.json.today"),
      lock_path_(dir_ / "tracking-day.lock"),
      log_(std::move(log)),
      system_(std::move(system)),
      current_(state_path_) {}

StateStore::~StateStore() {
  if (lock_fd_ >= 0) ::close(lock_fd_);  // closing the descriptor releases the lock
}

// Failing to create the folder or to open the lock file logs and returns false before any waiting.
// The loop then polls the non-blocking flock every 20 ms until the deadline; EINTR counts as busy.
// With wait 0 there is one try, then the two log lines and false.
bool StateStore::acquire(std::chrono::milliseconds wait) {
  if (auto made = make_private_folders(dir_); !made) {
    log_("Cannot create " + dir_.string() + ": " + made.error());
    return false;
  }
  auto lock = open_regular_file(lock_path_, O_RDWR | O_CREAT, 0600);
  if (!lock) {
    log_("Cannot open " + lock_path_.string() + ": " + lock.error());
    return false;
  }
  // From here the descriptor belongs to lock_fd_; the destructor or the failure path below closes
  // it.
  lock_fd_ = lock->release();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (bool first = true;; first = false) {
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (first) log_("Waiting for the previous copy of the daemon to save today's figures");
    if (std::chrono::steady_clock::now() >= deadline) {
      log_("Another copy of the daemon still holds " + lock_path_.string() + "; going on without it");
      break;
    }
    // Only at start-up, while the previous copy finishes its last save.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(lock_fd_);
  // -1 keeps the destructor from closing a descriptor that is already closed.
  lock_fd_ = -1;
  return false;
}

// A missing file gives none without a log line. A file that fails to read or parse is renamed
// aside and `day` is left untouched. The exact text is kept so that save can skip rewriting
// identical content.
std::optional<StateStore::Saved> StateStore::read_day(const std::filesystem::path& path, TrackingDay& day) {
  if (!path_exists(path)) return std::nullopt;
  auto text = read_utf8_file(path);
  if (!text) {
    set_aside_unreadable(path, text.error());
    return std::nullopt;
  }
  auto read = tracking_day_from_text(*text);
  if (!read) {
    set_aside_unreadable(path, read.error());
    return std::nullopt;
  }
  day = std::move(*read);
  return Saved{std::move(*text), day.date, counted_ms(day)};
}

// With neither file present, nothing changes and none is returned. With only the beside file
// present, it becomes current_ with nothing held, and the next save's retry_held renames it into
// the state file.
std::optional<TrackingDay> StateStore::load(const std::string& today) {
  TrackingDay in_state;
  TrackingDay in_beside;
  auto state_text = read_day(state_path_, in_state);
  auto beside_text = read_day(beside_path_, in_beside);
  if (!beside_text) {
    if (!state_text) return std::nullopt;
    current_ = state_path_;
    saved_ = std::move(state_text);
    return in_state;
  }
  // Both: one was saved while the other was held. The tracked day is the
  // later one that today has reached (else the earlier one); the other is
  // still to be set aside.
  bool beside_tracked = true;  // alone, it moves into the state file at the next save
  // The dates are "YYYY-MM-DD" strings, so string order is calendar order. For example, with today
  // D, state D+1 and beside D, only the beside file has been reached, so it is tracked. With state
  // D-1 and beside D, both are reached and the later beside file wins. With equal dates, the state
  // file is tracked.
  if (state_text) {
    const bool state_reached = in_state.date <= today;
    const bool beside_reached = in_beside.date <= today;
    if (state_reached != beside_reached) {
      beside_tracked = beside_reached;
    } else if (state_reached) {
      beside_tracked = in_beside.date > in_state.date;
    } else {
      beside_tracked = in_beside.date < in_state.date;
    }
  }
  const std::filesystem::path& other = beside_tracked ? state_path_ : beside_path_;
  TrackingDay& tracked = beside_tracked ? in_beside : in_state;
  const TrackingDay& held = beside_tracked ? in_state : in_beside;
  // Only a file that exists is held. It is tagged "wrong-date" when it is not after the tracked
  // day, which includes an equal date.
  if (state_text) held_.push_back(Held{other, held.date > tracked.date ? "later-day" : "wrong-date"});
  current_ = beside_tracked ? beside_path_ : state_path_;
  saved_ = std::move(beside_tracked ? beside_text : state_text);
  return std::move(tracked);
}

bool StateStore::is_held(const std::filesystem::path& path) const {
  return std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.path == path; });
}

std::optional<std::filesystem::path> StateStore::save_file() const {
  if (!is_held(state_path_)) return state_path_;
  if (!is_held(beside_path_)) return beside_path_;
  return std::nullopt;
}

// A held file leaves the list once its move succeeds, or once it no longer exists. If it stays in
// place it is tried again at the next save. A failed rename back into the state file leaves
// current_ on the beside file until the next save.
void StateStore::retry_held() {
  for (auto it = held_.begin(); it != held_.end();) {
    if (auto aside = move_aside(it->path, it->tag)) {
      log_("Moved " + it->path.string() + " aside to " + aside->string() + " at last");
    } else if (path_exists(it->path)) {
      ++it;
      continue;
    }
    it = held_.erase(it);
  }
  // The state file is free again: what was saved beside it moves back in
  // one rename, so that no start finds both.
  if (current_ == beside_path_ && !is_held(state_path_) && path_exists(beside_path_) &&
      system_.rename_file(beside_path_, state_path_)) {
    current_ = state_path_;
  }
}

// Fails only while both files are held. The write is skipped only when the target is current_ and
// its text matches saved_; a changed target forces a write. A failed write leaves saved_ and
// taken_up_ as they were.
Result<void> StateStore::save(const TrackingDay& day) {
  retry_held();
  const auto file = save_file();
  if (!file) {
    return fail("Failed to save " + state_path_.string() + ": it and " + beside_path_.string() +
                " hold days that could not be set aside");
  }
  std::string text = tracking_day_to_text(day);
  if (*file != current_ || !saved_ || saved_->text != text) {
    if (auto written = system_.replace_file(*file, text); !written) {
      return fail("Failed to save " + file->string() + ": " + written.error());
    }
    current_ = *file;
    saved_ = Saved{std::move(text), day.date, counted_ms(day)};
  }
  // Removing it only after the write means the taken-up copy never goes before its day is on disk.
  remove_taken_up();
  return success();
}

void StateStore::remove_taken_up() {
  // A file already gone counts as removed. Any other unlink failure keeps the path, to be tried
  // again after the next save.
  if (taken_up_ && (::unlink(taken_up_->c_str()) == 0 || errno == ENOENT)) taken_up_.reset();
}

std::int64_t StateStore::saved_counted_ms(const std::string& date) const {
  return saved_ && saved_->date == date ? saved_->counted_ms : 0;
}

// Names are built from the state path even when the beside file moves. If the name for ms 1000
// exists, 1001 is tried next, and so on.
Result<std::filesystem::path> StateStore::move_aside(const std::filesystem::path& file, std::string_view tag) {
  // Never over another file set aside in the same millisecond.
  std::int64_t ms = system_.now_ms();
  while (path_exists(set_aside_path(state_path_, tag, ms))) ++ms;
  const std::filesystem::path aside = set_aside_path(state_path_, tag, ms);
  if (auto moved = system_.rename_file(file, aside); !moved) return std::move(moved).take_error();
  // That text is no longer at current_, so the next save has to write in full.
  if (file == current_) saved_.reset();
  return aside;
}

// Both outcomes only log; the caller goes on with an empty day either way.
void StateStore::set_aside_unreadable(const std::filesystem::path& path, const std::string& reason) {
  const std::string what = "State file " + path.string() + " is unreadable (" + reason + ")";
  if (auto aside = move_aside(path, "corrupt")) {
    log_(what + "; moved it to " + aside->string() + " and started an empty day");
  } else {
    log_(what + " and could not be moved aside (" + aside.error() + "); started an empty day");
  }
}

void StateStore::set_aside(const TrackingDay& day, std::string_view tag, std::string_view why) {
  // A day taken up but never saved since: its file still holds it, and stays.
  taken_up_.reset();
  // Nothing is moved unless the last save or load was of this date and its file still exists.
  if (!saved_ || saved_->date != day.date || !path_exists(current_)) return;
  const std::filesystem::path file = current_;
  const std::string what = "State file " + file.string() + " holds " + day.date + std::string(why);
  if (auto aside = move_aside(file, tag)) {
    log_(what + "; moved it to " + aside->string());
  } else {
    // Holding it makes save_file skip this path; clearing saved_ forces the next save to write.
    held_.push_back(Held{file, std::string(tag)});
    saved_.reset();
    const auto next = save_file();
    log_(what + ", and it could not be moved aside (" + aside.error() + "); it stays where it is" +
         (next ? " and today's figures are saved in " + next->string() : std::string()) + " until it can be moved");
  }
  // After a move (saved_ already cleared by move_aside) or a hold, current_ follows where the next
  // save goes.
  if (const auto next = save_file()) current_ = *next;
}

// Held files that no longer read as a day are skipped without a log line.
std::vector<SetAsideFile> StateStore::later_days() const {
  std::vector<SetAsideFile> days = read_set_aside_days(state_path_, "later-day");
  for (const Held& held : held_) {
    if (held.tag != "later-day") continue;
    auto text = read_utf8_file(held.path);
    if (auto day = text ? tracking_day_from_text(*text) : Result<TrackingDay>(fail(text.error()))) {
      // Held since it was set aside, so newer than any file of its day.
      days.push_back(SetAsideFile{held.path, std::move(*day), INT64_MAX});
    }
  }
  return days;
}

bool StateStore::later_day_after(const std::string& date) const {
  const auto days = later_days();
  return std::any_of(days.begin(), days.end(), [&](const SetAsideFile& f) { return f.day.date > date; });
}

// Copies are ranked by (last_instant, ms): the copy that got furthest wins, and the name's ms only
// breaks ties. A held copy carries INT64_MAX, so it wins those ties. The winner is put in place by
// one of three routes: unheld in place, renamed into a free state file, or left in taken_up_.
std::optional<SetAsideDay> StateStore::take_up(const std::string& date) {
  std::optional<SetAsideFile> newest;
  for (SetAsideFile& file : later_days()) {
    if (file.day.date != date) continue;
    // The names' <ms> come from the clock that had been set back: how far
    // the day had got decides, the name only between equals.
    if (!newest || std::tuple(last_instant(file.day), file.ms) > std::tuple(last_instant(newest->day), newest->ms)) {
      newest = std::move(file);
    }
  }
  if (!newest) return std::nullopt;
  Saved saved{tracking_day_to_text(newest->day), date, counted_ms(newest->day)};
  if (is_held(newest->path)) {
    std::erase_if(held_, [&](const Held& h) { return h.path == newest->path; });
    current_ = newest->path;
    saved_ = std::move(saved);
    // What is beside it now, unless held, is a day that counted nothing and
    // so was not set aside: nothing to keep.
    if (current_ == state_path_ && !is_held(beside_path_)) ::unlink(beside_path_.c_str());
  } else if (!is_held(state_path_) && system_.rename_file(newest->path, state_path_)) {
    current_ = state_path_;
    saved_ = std::move(saved);
  } else {
    // current_ and saved_ stay as they are, so the next save writes this day to save_file, and the
    // taken-up file is then removed.
    taken_up_ = newest->path;
  }
  return SetAsideDay{newest->path, std::move(newest->day)};
}

}  // namespace fw::daemon
