#include "util/time_format.hpp"

#include <cstdio>
#include <ctime>

namespace fw {

std::string format_rfc3339_utc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const std::int64_t since_epoch = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  // Floor to whole seconds so that instants before 1970 still split into a
  // second and a non-negative fraction. On the count: the floored second of
  // the clock's earliest instants has no nanosecond count of its own.
  std::int64_t secs = since_epoch / 1000000000;
  long long nanos = since_epoch % 1000000000;
  if (nanos < 0) {
    nanos += 1000000000;
    --secs;
  }

  const std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);

  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out(buf, static_cast<size_t>(n));
  if (nanos != 0) {
    if (nanos % 1000000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%03lld", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%06lld", nanos / 1000);
    } else {
      n = std::snprintf(buf, sizeof buf, ".%09lld", nanos);
    }
    out.append(buf, static_cast<size_t>(n));
  }
  out += "+00:00";
  return out;
}

std::uint64_t now_ms() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace fw
