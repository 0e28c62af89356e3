#pragma once
// The session's D-Bus idle monitor (org.gnome.Mutter.IdleMonitor, GNOME's
// compositor): the idle source where the X server cannot tell, as on Wayland.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

using GDBusConnection = struct _GDBusConnection;

namespace fw {

class MutterIdleMonitor {
 public:
  // `bus_address` none: the session bus.
  explicit MutterIdleMonitor(std::optional<std::string> bus_address = std::nullopt);
  ~MutterIdleMonitor();
  MutterIdleMonitor(const MutterIdleMonitor&) = delete;
  MutterIdleMonitor& operator=(const MutterIdleMonitor&) = delete;

  // GetIdletime of the core monitor; none when the bus or the service does
  // not answer.
  std::optional<std::uint64_t> idle_milliseconds();

 private:
  GDBusConnection* connection();  // a new reference, or null

  std::optional<std::string> bus_address_;
  std::mutex mutex_;
  GDBusConnection* connection_ = nullptr;
  bool connect_failed_ = false;
};

}  // namespace fw
