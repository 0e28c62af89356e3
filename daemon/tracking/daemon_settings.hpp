#pragma once
// The daemon's settings from ~/.config/ferrowatch/daemon-config.json. The
// application rewrites the file without telling the daemon, so the file is
// looked at again now and then and re-read when it changed.

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

#include "tracking/day_tracker.hpp"

namespace fw::daemon {

struct DaemonSettings {
  TrackerSettings tracker;
  bool debug = false;

  bool operator==(const DaemonSettings&) const = default;
};

// The settings page's defaults: 15 minutes, no debug logging.
DaemonSettings default_daemon_settings();

class SettingsSource {
 public:
  using Log = std::function<void(std::string_view)>;
  explicit SettingsSource(Log log) : log_(std::move(log)) {}

  // Reads the file when it is new or changed since the last call; an
  // absent or unreadable file gives the defaults, which is said once on the
  // error stream until the file reads again. None when nothing changed.
  std::optional<DaemonSettings> refresh();

 private:
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
  };
  static bool same(const Stamp& a, const Stamp& b);

  Log log_;
  std::optional<Stamp> stamp_;
  bool using_defaults_ = false;
};

}  // namespace fw::daemon
