#include "util/log.hpp"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

namespace fw {
namespace {

std::mutex sink_mutex;
std::shared_ptr<LogSink> current_sink;

void write_all_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // standard error is gone: nothing left to tell
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void log_line(std::string_view line) {
  std::shared_ptr<LogSink> sink;
  {
    std::lock_guard lock(sink_mutex);
    sink = current_sink;
  }
  if (sink) {
    (*sink)(line);
    return;
  }
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  write_all_stderr(text);
}

void set_log_sink(LogSink sink) {
  std::lock_guard lock(sink_mutex);
  current_sink = sink ? std::make_shared<LogSink>(std::move(sink)) : nullptr;
}

}  // namespace fw
