#include "tracking/local_calendar.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace fw::daemon {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::string format_date(int year, unsigned month, unsigned day) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", year, month, day);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::tm local_tm(std::int64_t ms) {
  const auto secs = static_cast<std::time_t>(floor_div(ms, 1000));
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

}  // namespace

std::string SystemCalendar::date_of(std::int64_t ms) const {
  const std::tm tm = local_tm(ms);
  return format_date(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                     static_cast<unsigned>(tm.tm_mday));
}

std::int64_t SystemCalendar::start_of_day(std::int64_t ms) const {
  std::tm tm = local_tm(ms);
  tm.tm_hour = 0;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;  // let mktime find whether summer time applies at midnight
  const std::time_t midnight = std::mktime(&tm);
  return std::int64_t{midnight} * 1000;
}

std::string FixedOffsetCalendar::date_of(std::int64_t ms) const {
  using namespace std::chrono;
  const sys_days days{std::chrono::days(floor_div(ms + offset_ms_, 86400000))};
  const year_month_day date{days};
  return format_date(int(date.year()), unsigned(date.month()), unsigned(date.day()));
}

std::int64_t FixedOffsetCalendar::start_of_day(std::int64_t ms) const {
  return floor_div(ms + offset_ms_, 86400000) * 86400000 - offset_ms_;
}

}  // namespace fw::daemon
