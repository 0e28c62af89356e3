/*
 * Builds the daemon's output lines. Each wraps its result record in a Notification whose jsonrpc
 * is "2.0", serializes it with write_json and appends the line feed.
 */
#include "tracking/daemon_messages.hpp"

namespace fw::daemon {
namespace {

template <class R>
std::string line_of(R result) {
  std::string out;
  write_json(out, Notification<R>{"2.0", std::move(result)});
  out += '\n';
  return out;
}

}  // namespace

std::string started_line() { return line_of(StartedNotice{}); }

std::string error_line(std::string_view message) {
  return line_of(ErrorNotice{"error", std::string(message)});
}

std::string status_update_line(StatusUpdate update) { return line_of(std::move(update)); }

}  // namespace fw::daemon
