#include "tracking/status_gate.hpp"

namespace fw::daemon {

bool StatusGate::admit(const StatusUpdate& update, Clock::time_point now) {
  if (!due(now)) {
    // The generation time is the one thing every report changes.
    last_->sessions_generated_at = update.sessions_generated_at;
    if (*last_ == update) return false;
  }
  last_ = update;
  sent_at_ = now;
  return true;
}

}  // namespace fw::daemon
