#include "util/log.hpp"

#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>

#include "util/write_all.hpp"

namespace fw {
namespace {

std::mutex sink_mutex;
std::shared_ptr<LogSink> current_sink;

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
  // A failure is not reported: standard error is gone, nothing is left to tell.
  write_all(STDERR_FILENO, text);
}

void set_log_sink(LogSink sink) {
  std::lock_guard lock(sink_mutex);
  current_sink = sink ? std::make_shared<LogSink>(std::move(sink)) : nullptr;
}

}  // namespace fw
