#include "tracking/input_lines.hpp"

#include <unistd.h>

#include <cerrno>

namespace fw::daemon {

bool InputLines::read(const Handler& handler) {
  char buffer[65536];
  ssize_t n = 0;
  do {
    n = ::read(fd_, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (!dropping_ && !pending_.empty()) handler(pending_);
    pending_.clear();
    return false;
  }
  std::string_view chunk(buffer, static_cast<std::size_t>(n));
  while (!chunk.empty()) {
    const std::size_t end = chunk.find('\n');
    const std::string_view part = chunk.substr(0, end);
    if (!dropping_) {
      if (pending_.size() + part.size() > max_line_bytes) {
        dropping_ = true;
        pending_.clear();
      } else {
        pending_ += part;
      }
    }
    if (end == std::string_view::npos) break;
    if (!dropping_) handler(pending_);
    pending_.clear();
    dropping_ = false;
    chunk.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace fw::daemon
