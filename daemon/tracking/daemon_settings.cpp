/*
 * Decides whether the settings file changed by comparing a stat stamp with the last one, and
 * re-reads it only then. The file's minutes become the tracker's idle timeout in milliseconds.
 */
#include "tracking/daemon_settings.hpp"

#include <sys/stat.h>

#include "commands/daemon_config.hpp"

namespace fw::daemon {

DaemonSettings default_daemon_settings() { return DaemonSettings{}; }

bool SettingsSource::same(const Stamp& a, const Stamp& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

std::optional<DaemonSettings> SettingsSource::refresh() {
  auto path = daemon_config_path();
  // When the path is missing or stat fails, the stamp keeps exists false and zeros. An absent file
  // then equals the previous absent one, and it is not re-read.
  Stamp stamp;
  if (path) {
    struct stat st {};
    if (::stat(path->c_str(), &st) == 0) {
      stamp = Stamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
  }
  // The first call always reads, because stamp_ is still empty.
  if (stamp_ && same(*stamp_, stamp)) return std::nullopt;
  stamp_ = stamp;

  auto config = path ? read_daemon_config(*path) : Result<DaemonConfig>(std::move(path).take_error());
  if (!config) {
    if (!using_defaults_) {
      log_("Using default settings (idle timeout 15 minutes, debug off): " + config.error());
    }
    using_defaults_ = true;
    return default_daemon_settings();
  }
  using_defaults_ = false;
  DaemonSettings settings;
  // The value is widened before multiplying, so large minute counts cannot overflow. For example,
  // 15 minutes gives 900000 ms.
  settings.tracker.idle_timeout_ms = std::int64_t{config->idle_timeout_minutes} * 60000;
  settings.debug = config->debug;
  return settings;
}

}  // namespace fw::daemon
