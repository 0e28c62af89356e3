#include "tracking/state_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "files/home_dir.hpp"
#include "files/text_file.hpp"
#include "util/system_error.hpp"
#include "util/time_format.hpp"

namespace fw::daemon {

Result<std::filesystem::path> state_dir() {
  auto data = xdg_base_dir(XdgBase::data);
  if (!data) return std::move(data).take_error();
  return *data / "ferrowatch";
}

StateStore::StateStore(std::filesystem::path dir, Log log)
    : dir_(std::move(dir)),
      state_path_(dir_ / "tracking-day.json"),
      lock_path_(dir_ / "tracking-day.lock"),
      log_(std::move(log)) {}

StateStore::~StateStore() {
  if (lock_fd_ >= 0) ::close(lock_fd_);  // closing the descriptor releases the lock
}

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
  lock_fd_ = -1;
  return false;
}

std::optional<TrackingDay> StateStore::load() {
  if (!path_exists(state_path_)) return std::nullopt;
  auto text = read_utf8_file(state_path_);
  if (!text) {
    set_aside(text.error());
    return std::nullopt;
  }
  auto day = tracking_day_from_text(*text);
  if (!day) {
    set_aside(day.error());
    return std::nullopt;
  }
  saved_text_ = std::move(*text);
  return std::move(*day);
}

Result<void> StateStore::save(const TrackingDay& day) {
  std::string text = tracking_day_to_text(day);
  if (saved_text_ == text) return success();
  if (auto written = replace_private_file(state_path_, text); !written) {
    return fail("Failed to save " + state_path_.string() + ": " + written.error());
  }
  saved_text_ = std::move(text);
  return success();
}

Result<std::filesystem::path> StateStore::move_aside(std::string_view tag) {
  std::filesystem::path aside = state_path_;
  aside += "." + std::string(tag) + "-" + std::to_string(now_ms());
  if (::rename(state_path_.c_str(), aside.c_str()) != 0) return fail(system_error_text(errno));
  saved_text_.reset();
  return aside;
}

void StateStore::set_aside(const std::string& reason) {
  const std::string what = "State file " + state_path_.string() + " is unreadable (" + reason + ")";
  if (auto aside = move_aside("corrupt")) {
    log_(what + "; moved it to " + aside->string() + " and started an empty day");
  } else {
    log_(what + " and could not be moved aside (" + aside.error() + "); started an empty day");
  }
}

void StateStore::set_aside_later_day(const std::string& date, const std::string& today) {
  if (!path_exists(state_path_)) return;
  const std::string what = "State file " + state_path_.string() + " holds " + date + ", a day after today (" +
                           today + "): the clock was set back";
  if (auto aside = move_aside("later-day")) {
    log_(what + "; moved it to " + aside->string() + " and started an empty day");
  } else {
    log_(what + ", and it could not be moved aside (" + aside.error() + "); started an empty day");
  }
}

}  // namespace fw::daemon
