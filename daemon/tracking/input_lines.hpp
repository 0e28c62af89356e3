#pragma once
// Lines from a descriptor, as they arrive. A line longer than
// `max_line_bytes` is dropped whole (its bytes up to the next line feed are
// skipped) rather than held in memory.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fw::daemon {

class InputLines {
 public:
  static constexpr std::size_t max_line_bytes = 1 << 20;
  using Handler = std::function<void(std::string_view line)>;

  explicit InputLines(int fd) : fd_(fd) {}

  // One read(2); hands every completed line (without its line feed) to
  // `handler`. At the end of the input, the last unterminated line is handed
  // over as well and false is returned; also false when reading fails.
  bool read(const Handler& handler);

 private:
  int fd_;
  std::string pending_;
  bool dropping_ = false;
};

}  // namespace fw::daemon
