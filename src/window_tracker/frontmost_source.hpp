#pragma once
// The platform port behind read_active_window: who is in front, and how long
// ago the user last gave any input. Implementations must be safe to call from
// two worker threads at once (the tracker loop and the get_active_window
// command may take snapshots at the same time).

#include <optional>
#include <string>
#include <vector>

namespace fw {

// Raw bytes as the platform hands them over; they need not be valid UTF-8.
struct FrontmostApplication {
  std::optional<std::string> localized_name;
  std::optional<std::string> bundle_id;
  // Further names the platform read for the same application (a window's
  // class, the desktop entry that claims the window): the development-tool
  // test looks at each of them as at the bundle identifier, and none of
  // them is reported.
  std::vector<std::string> other_identities = {};
};

class FrontmostSource {
 public:
  virtual ~FrontmostSource() = default;

  // None when no application is in front (or the platform cannot tell).
  virtual std::optional<FrontmostApplication> frontmost_application() = 0;

  // Seconds since the last input event of any kind; none when no idle
  // source answers.
  virtual std::optional<double> seconds_since_last_input() = 0;
};

}  // namespace fw
