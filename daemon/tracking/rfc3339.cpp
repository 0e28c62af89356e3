#include "tracking/rfc3339.hpp"

#include <chrono>

#include "util/time_format.hpp"

namespace fw::daemon {
namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  // Exactly `width` decimal digits.
  std::optional<int> digits(std::size_t width) {
    if (text_.size() - pos_ < width) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos_ += width;
    return value;
  }
  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  std::optional<char> peek() const {
    return pos_ < text_.size() ? std::optional<char>(text_[pos_]) : std::nullopt;
  }
  bool at_end() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Milliseconds of the fraction after the full stop; at least one digit.
std::optional<int> fraction_ms(Cursor& in) {
  int ms = 0;
  int count = 0;
  while (auto c = in.peek()) {
    if (*c < '0' || *c > '9') break;
    (void)in.digits(1);
    if (count < 3) ms = ms * 10 + (*c - '0');
    ++count;
  }
  if (count == 0) return std::nullopt;
  for (int i = count; i < 3; ++i) ms *= 10;
  return ms;
}

// Offset from UTC in minutes: "Z", "+hh:mm" or "-hh:mm".
std::optional<int> offset_minutes(Cursor& in) {
  if (in.take('Z') || in.take('z')) return 0;
  int sign = 0;
  if (in.take('+')) sign = 1;
  else if (in.take('-')) sign = -1;
  else return std::nullopt;
  auto hh = in.digits(2);
  if (!hh || !in.take(':')) return std::nullopt;
  auto mm = in.digits(2);
  if (!mm || *hh > 23 || *mm > 59) return std::nullopt;
  return sign * (*hh * 60 + *mm);
}

}  // namespace

std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text) {
  using namespace std::chrono;
  Cursor in(text);
  auto year = in.digits(4);
  if (!year || !in.take('-')) return std::nullopt;
  auto month = in.digits(2);
  if (!month || !in.take('-')) return std::nullopt;
  auto day = in.digits(2);
  if (!day || !(in.take('T') || in.take('t') || in.take(' '))) return std::nullopt;
  auto hour = in.digits(2);
  if (!hour || !in.take(':')) return std::nullopt;
  auto minute = in.digits(2);
  if (!minute || !in.take(':')) return std::nullopt;
  auto second = in.digits(2);
  if (!second) return std::nullopt;
  int ms = 0;
  if (in.take('.')) {
    auto f = fraction_ms(in);
    if (!f) return std::nullopt;
    ms = *f;
  }
  auto offset = offset_minutes(in);
  if (!offset || !in.at_end()) return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

  const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = sys_days(date).time_since_epoch().count();
  const std::int64_t secs = days * 86400 + *hour * 3600 + *minute * 60 + *second;
  const std::int64_t at = secs * 1000 + ms - std::int64_t{*offset} * 60000;
  if (!is_writable_instant(at)) return std::nullopt;
  return at;
}

std::string format_rfc3339_ms(std::int64_t ms) {
  using namespace std::chrono;
  return format_rfc3339_utc(system_clock::time_point(milliseconds(ms)));
}

}  // namespace fw::daemon
