#pragma once
// Local days: today's figures are those of the local calendar day, which
// ends at local midnight.

#include <cstdint>
#include <string>

namespace fw::daemon {

class LocalCalendar {
 public:
  virtual ~LocalCalendar() = default;
  // "YYYY-MM-DD" of the local day holding the instant; such texts sort in
  // calendar order.
  virtual std::string date_of(std::int64_t ms) const = 0;
  // The instant at which that local day began.
  virtual std::int64_t start_of_day(std::int64_t ms) const = 0;
};

// The process's time zone (TZ, else the system's).
class SystemCalendar final : public LocalCalendar {
 public:
  std::string date_of(std::int64_t ms) const override;
  std::int64_t start_of_day(std::int64_t ms) const override;
};

// A zone with a fixed distance from UTC; tests use it.
class FixedOffsetCalendar final : public LocalCalendar {
 public:
  explicit FixedOffsetCalendar(std::int64_t offset_minutes) : offset_ms_(offset_minutes * 60000) {}
  std::string date_of(std::int64_t ms) const override;
  std::int64_t start_of_day(std::int64_t ms) const override;

 private:
  std::int64_t offset_ms_;
};

}  // namespace fw::daemon
