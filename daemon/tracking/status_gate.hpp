#pragma once
// Which of the daemon's reports go out. The application reads every
// "statusUpdate" whole and its pages compare what it answers them, so a
// report that only repeats the last one costs the whole tree for nothing;
// a big day makes that a large line every few seconds.
//
// A report goes out when it is the first, when it differs from the last one
// sent in anything but its generation time, when the application's state
// moved away from it (an "error" notice was written since: the application
// then counts the daemon as stopped until the next report), or when the
// last one sent is older than `refresh`: the pages judge whether today's
// figures are current by that generation time, and call them stale after
// five minutes.

#include <chrono>
#include <optional>

#include "tracking/daemon_messages.hpp"

namespace fw::daemon {

class StatusGate {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StatusGate(std::chrono::milliseconds refresh) : refresh_(refresh) {}

  // True when `update` is to be written; it is then the last one sent.
  bool admit(const StatusUpdate& update, Clock::time_point now);

  // Whether a report would go out now even if it repeated the last one.
  bool due(Clock::time_point now) const { return !last_ || now - sent_at_ >= refresh_; }

  // The next report goes out whatever it holds.
  void forget() { last_.reset(); }

 private:
  std::chrono::milliseconds refresh_;
  std::optional<StatusUpdate> last_;
  Clock::time_point sent_at_{};
};

}  // namespace fw::daemon
